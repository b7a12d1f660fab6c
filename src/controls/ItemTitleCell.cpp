// GTK's text renderer extended by four properties. Its accessible is GTK's text cell with the state
// added: the tree view sets each row's cell data on the real renderer before it asks the cell to
// update its cache, so the cell reads the state there as it reads the text.
#include "controls/ItemTitleCell.h"

#include <gtk/gtk-a11y.h>

#include <string>

extern "C" {

// GObject hands out instances filled with zeros, so a new renderer starts with its three flags off
// and State null. Parent has to stay the first field, because the code casts the same pointer
// between GObject, GtkCellRenderer and this struct.
typedef struct {
  GtkCellRendererText Parent;
  gboolean Unread;
  gboolean Starred;
  gboolean Hidden;
  gchar *State; // owned
} VeskItemTitleCell;
typedef struct {
  GtkCellRendererTextClass Parent;
} VeskItemTitleCellClass;

typedef struct {
  // First field for the same reason as in the renderer. The two strings below start null, which
  // the code reads as "no state told yet".
  GtkTextCellAccessible Parent;
  gchar *State; // the state told now ("" for none); owned
  gchar *Name;  // the composed name while there is a state; owned
} VeskItemTitleCellAccessible;
typedef struct {
  GtkTextCellAccessibleClass Parent;
} VeskItemTitleCellAccessibleClass;

// The two macros generate the get_type functions and the parent_class pointers that the overrides
// below chain up through.
G_DEFINE_TYPE(VeskItemTitleCellAccessible, vesk_item_title_cell_accessible, GTK_TYPE_TEXT_CELL_ACCESSIBLE)
G_DEFINE_TYPE(VeskItemTitleCell, vesk_item_title_cell, GTK_TYPE_CELL_RENDERER_TEXT)

enum { PropUnread = 1, PropState, PropStarred, PropHidden };

static void vesk_item_title_cell_set_property(GObject *Object, guint Id, const GValue *Value, GParamSpec *Spec) {
  auto *Self = reinterpret_cast<VeskItemTitleCell *>(Object);
  if (Id == PropState) {
    // g_free takes null, so the first set works too. The value is copied, and setting null clears
    // the text, which hands the wording back to the unread and starred flags.
    g_free(Self->State);
    Self->State = g_value_dup_string(Value);
    return;
  }
  if (Id == PropStarred) {
    Self->Starred = g_value_get_boolean(Value);
    return;
  }
  if (Id == PropHidden) {
    // Dimmed as the theme draws what is not in use, in a dark theme too.
    Self->Hidden = g_value_get_boolean(Value);
    // The flag drives GTK's own "sensitive" property, so a value set there from outside lasts only
    // until "hidden" is set again.
    g_object_set(Object, "sensitive", !Self->Hidden, nullptr);
    return;
  }
  // The other properties have returned by now. A new one needs its own branch above, or it ends in
  // this warning.
  if (Id != PropUnread) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(Object, Id, Spec);
    return;
  }
  Self->Unread = g_value_get_boolean(Value);
  // One renderer draws row after row, so normal weight is set as explicitly as bold; otherwise a
  // read row drawn after an unread one would stay bold.
  g_object_set(Object, "weight", Self->Unread ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, "weight-set", TRUE, nullptr);
}

static void vesk_item_title_cell_get_property(GObject *Object, guint Id, GValue *Value, GParamSpec *Spec) {
  auto *Self = reinterpret_cast<VeskItemTitleCell *>(Object);
  if (Id == PropUnread)
    g_value_set_boolean(Value, Self->Unread);
  else if (Id == PropStarred)
    g_value_set_boolean(Value, Self->Starred);
  else if (Id == PropHidden)
    g_value_set_boolean(Value, Self->Hidden);
  else if (Id == PropState)
    g_value_set_string(Value, Self->State);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(Object, Id, Spec);
}

static void vesk_item_title_cell_finalize(GObject *Object) {
  // Only the own string is freed here; the chain up must come last, as it releases the rest of the
  // instance.
  g_free(reinterpret_cast<VeskItemTitleCell *>(Object)->State);
  G_OBJECT_CLASS(vesk_item_title_cell_parent_class)->finalize(Object);
}

static void vesk_item_title_cell_class_init(VeskItemTitleCellClass *Class) {
  GObjectClass *Object = G_OBJECT_CLASS(Class);
  Object->finalize = vesk_item_title_cell_finalize;
  Object->set_property = vesk_item_title_cell_set_property;
  Object->get_property = vesk_item_title_cell_get_property;
  g_object_class_install_property(
      Object, PropUnread,
      g_param_spec_boolean("unread", "Unread", "The item has not been read", FALSE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      Object, PropState,
      g_param_spec_string("state", "State",
                          "What screen readers hear after the text; empty: unread, starred or nothing", nullptr,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      Object, PropStarred,
      g_param_spec_boolean("starred", "Starred", "The item is kept starred", FALSE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      Object, PropHidden,
      g_param_spec_boolean("hidden", "Hidden", "The item is hidden by the words that hide items", FALSE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  // Ties the accessible type to the renderer. Without it the cells would be GTK's plain text cells
  // and the state would never be told.
  gtk_cell_renderer_class_set_accessible_type(GTK_CELL_RENDERER_CLASS(Class),
                                              vesk_item_title_cell_accessible_get_type());
}

static void vesk_item_title_cell_init(VeskItemTitleCell *) {}

// Lets GTK refresh the text first, then composes the state from the renderer's current properties
// and tells it only if it differs from the last one.
static void vesk_item_title_cell_accessible_update_cache(GtkCellAccessible *Cell, gboolean Emit) {
  GTK_CELL_ACCESSIBLE_CLASS(vesk_item_title_cell_accessible_parent_class)->update_cache(Cell, Emit);
  auto *Self = reinterpret_cast<VeskItemTitleCellAccessible *>(Cell);
  GtkCellRenderer *Renderer = nullptr;
  // g_object_get returns a new reference and, for "state" below, a new string; both are released
  // in this function.
  g_object_get(Cell, "renderer", &Renderer, nullptr);
  gboolean Unread = FALSE, Starred = FALSE, Hidden = FALSE;
  gchar *Given = nullptr;
  if (Renderer) {
    g_object_get(Renderer, "unread", &Unread, "starred", &Starred, "hidden", &Hidden, "state", &Given, nullptr);
    g_object_unref(Renderer);
  }
  // A given text replaces the unread and starred words, but "hidden" is still added. Unread,
  // starred and hidden without a given text make "unread, starred, hidden"; with the given text
  // "new" they make "new, hidden".
  std::string State = Given && *Given ? Given : Unread ? vesk::SUnreadState : "";
  if (Starred && !(Given && *Given))
    State += State.empty() ? vesk::SStarredState : std::string(", ") + vesk::SStarredState;
  if (Hidden)
    State += State.empty() ? vesk::SHiddenState : std::string(", ") + vesk::SHiddenState;
  g_free(Given);
  // Null counts as empty, so a cell that never had a state stays quiet on its first update.
  if (State == (Self->State ? Self->State : ""))
    return;
  g_free(Self->State);
  Self->State = g_strdup(State.c_str());
  // An empty state is set as well, which removes the description when an item is read.
  atk_object_set_description(ATK_OBJECT(Cell), Self->State);
  if (Emit)
    g_object_notify(G_OBJECT(Cell), "accessible-name");
}

static const gchar *vesk_item_title_cell_accessible_get_name(AtkObject *Object) {
  auto *Self = reinterpret_cast<VeskItemTitleCellAccessible *>(Object);
  const gchar *Text = ATK_OBJECT_CLASS(vesk_item_title_cell_accessible_parent_class)->get_name(Object);
  if (!Self->State || !*Self->State)
    return Text;
  // The caller gets a pointer it does not own, so the composed name is kept in the object. It
  // stays valid until the next call composes a new one.
  g_free(Self->Name);
  Self->Name = g_strconcat(Text ? Text : "", ", ", Self->State, nullptr);
  return Self->Name;
}

static void vesk_item_title_cell_accessible_finalize(GObject *Object) {
  g_free(reinterpret_cast<VeskItemTitleCellAccessible *>(Object)->Name);
  g_free(reinterpret_cast<VeskItemTitleCellAccessible *>(Object)->State);
  G_OBJECT_CLASS(vesk_item_title_cell_accessible_parent_class)->finalize(Object);
}

static void vesk_item_title_cell_accessible_class_init(VeskItemTitleCellAccessibleClass *Class) {
  G_OBJECT_CLASS(Class)->finalize = vesk_item_title_cell_accessible_finalize;
  ATK_OBJECT_CLASS(Class)->get_name = vesk_item_title_cell_accessible_get_name;
  GTK_CELL_ACCESSIBLE_CLASS(Class)->update_cache = vesk_item_title_cell_accessible_update_cache;
}

static void vesk_item_title_cell_accessible_init(VeskItemTitleCellAccessible *) {}

} // extern "C"

namespace vesk {

// Whoever packs the renderer into a cell layout passes on the floating reference; a caller that
// keeps it elsewhere has to sink it.
GtkCellRenderer *NewItemTitleCell() {
  return GTK_CELL_RENDERER(g_object_new(vesk_item_title_cell_get_type(), nullptr));
}

} // namespace vesk
