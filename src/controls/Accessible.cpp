// Accessible objects of the drawn controls: subclasses of GTK's widget accessible that add the
// push button's action or the progress bar's value, found by the widget's class.
#include "controls/Accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <glibmm/main.h>
#include <gtkmm/scrollbar.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

const char *const PressKey = "vesk-accessible-press";
const char *const ValueKey = "vesk-accessible-value";
const char *const ClickName = "click";

// The cast from the untyped pointer is unchecked, so T must be exactly the type SetData stored
// under Key. Gives null for a missing widget or a key never set.
template <class T> T *DataOf(GtkWidget *Widget, const char *Key) {
  return Widget ? static_cast<T *>(g_object_get_data(G_OBJECT(Widget), Key)) : nullptr;
}

// Puts a heap copy of Value on the widget, which owns it: GObject runs the deleter when the key is
// set again or the widget is finalised.
template <class T> void SetData(Gtk::Widget &Widget, const char *Key, T Value) {
  g_object_set_data_full(G_OBJECT(Widget.gobj()), Key, new T(std::move(Value)),
                         [](gpointer P) { delete static_cast<T *>(P); });
}

// ---- The push button: a widget accessible with one action. ----

gboolean PushDoAction(AtkAction *Action, gint I) {
  GtkWidget *Widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(Action));
  auto *Press = DataOf<std::function<void()>>(Widget, PressKey);
  // The order matters: Press is null when the widget is gone, so the GTK calls after it never see
  // a null widget. Sensitivity takes the parents into account, so a button in a disabled box
  // refuses the action too.
  if (I != 0 || !Press || !*Press || !gtk_widget_is_sensitive(Widget) || !gtk_widget_get_visible(Widget))
    return FALSE;
  (*Press)();
  return TRUE;
}

gint PushNActions(AtkAction *) { return 1; }

const gchar *PushActionName(AtkAction *, gint I) { return I == 0 ? ClickName : nullptr; }

const gchar *PushActionDescription(AtkAction *, gint I) { return I == 0 ? "Clicks the button" : nullptr; }

void PushActionInit(gpointer Iface, gpointer) {
  auto *A = static_cast<AtkActionIface *>(Iface);
  A->do_action = PushDoAction;
  A->get_n_actions = PushNActions;
  A->get_name = PushActionName;
  A->get_localized_name = PushActionName;
  A->get_description = PushActionDescription;
}

// ---- The progress bar: a widget accessible with a value. ----

TAccessibleRange RangeOf(AtkValue *Value) {
  GtkWidget *Widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(Value));
  auto *Source = DataOf<std::function<TAccessibleRange()>>(Widget, ValueKey);
  // Without a source the bar reports the defaults, 0 to 100 with value 0.
  return Source && *Source ? (*Source)() : TAccessibleRange{};
}

void SetDouble(GValue *Out, double D) {
  // g_value_init accepts only a zeroed GValue, and the caller's may hold anything, so it is wiped
  // first.
  memset(Out, 0, sizeof *Out);
  g_value_init(Out, G_TYPE_DOUBLE);
  g_value_set_double(Out, D);
}

void ValueCurrent(AtkValue *V, GValue *Out) { SetDouble(Out, RangeOf(V).Value); }
void ValueMinimum(AtkValue *V, GValue *Out) { SetDouble(Out, RangeOf(V).Min); }
void ValueMaximum(AtkValue *V, GValue *Out) { SetDouble(Out, RangeOf(V).Max); }
void ValueIncrement(AtkValue *, GValue *Out) { SetDouble(Out, 1); }

// Either out pointer may be null and is then skipped. A null text tells the caller that the number
// has no wording of its own.
void ValueAndText(AtkValue *V, gdouble *Value, gchar **Text) {
  if (Value)
    *Value = RangeOf(V).Value;
  if (Text)
    *Text = nullptr;
}

AtkRange *ValueRange(AtkValue *V) {
  const TAccessibleRange R = RangeOf(V);
  // The new range belongs to the caller, who frees it.
  return atk_range_new(R.Min, R.Max, nullptr);
}

gdouble ValueStep(AtkValue *) { return 1; }

void ValueInit(gpointer Iface, gpointer) {
  auto *V = static_cast<AtkValueIface *>(Iface);
  V->get_current_value = ValueCurrent;
  V->get_minimum_value = ValueMinimum;
  V->get_maximum_value = ValueMaximum;
  V->get_minimum_increment = ValueIncrement;
  V->get_value_and_text = ValueAndText;
  V->get_range = ValueRange;
  V->get_increment = ValueStep;
  // Read-only: set_current_value and set_value stay unset.
}

// A widget accessible named Name that also implements Iface.
GType AccessibleWith(const char *Name, GType Iface, GInterfaceInitFunc Init) {
  GTypeQuery Parent;
  // The subclass adds no fields of its own, so it takes the class and instance sizes of GTK's type
  // as the running library reports them.
  g_type_query(GTK_TYPE_WIDGET_ACCESSIBLE, &Parent);
  GType Type = g_type_register_static_simple(GTK_TYPE_WIDGET_ACCESSIBLE, Name, Parent.class_size, nullptr,
                                             Parent.instance_size, nullptr, GTypeFlags(0));
  const GInterfaceInfo Info{Init, nullptr, nullptr};
  g_type_add_interface_static(Type, Iface, &Info);
  return Type;
}

GType PushAccessibleType() {
  // A type name can be registered only once per process, so the static keeps the first result for
  // every later call.
  static GType Type = AccessibleWith("VeskPushAccessible", ATK_TYPE_ACTION, PushActionInit);
  return Type;
}

GType ProgressAccessibleType() {
  static GType Type = AccessibleWith("VeskProgressAccessible", ATK_TYPE_VALUE, ValueInit);
  return Type;
}

// Runs while the widget's GTK class is being set up, which is when GTK lets the accessible type
// and role be chosen; they then hold for all widgets of that class.
void PushClassInit(void *Class, void *) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(Class), PushAccessibleType());
  gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(Class), ATK_ROLE_PUSH_BUTTON);
}

void ProgressClassInit(void *Class, void *) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(Class), ProgressAccessibleType());
  gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(Class), ATK_ROLE_PROGRESS_BAR);
}

} // namespace

TAccessiblePush::TAccessiblePush() : Glib::ExtraClassInit(PushClassInit) {}

TAccessibleProgress::TAccessibleProgress() : Glib::ExtraClassInit(ProgressClassInit) {}

void SetPressAction(Gtk::Widget &Widget, std::function<void()> Press) { SetData(Widget, PressKey, std::move(Press)); }

void SetValueSource(Gtk::Widget &Widget, std::function<TAccessibleRange()> Source) {
  SetData(Widget, ValueKey, std::move(Source));
}

void NotifyValueChanged(Gtk::Widget &Widget, double Value) {
  AtkObject *Object = AccessibleOf(Widget);
  // The check is also false for null, so a widget whose accessible has no value interface is
  // passed over quietly.
  if (!ATK_IS_VALUE(Object))
    return;
  // Sends both the older property notification and the newer signal, so listeners to either one
  // hear of the change.
  g_object_notify(G_OBJECT(Object), "accessible-value");
  g_signal_emit_by_name(Object, "value-changed", Value, static_cast<const gchar *>(nullptr));
}

AtkObject *AccessibleOf(Gtk::Widget &Widget) { return gtk_widget_get_accessible(Widget.gobj()); }

void SetAccessibleName(Gtk::Widget &Widget, const std::string &Name) {
  atk_object_set_name(AccessibleOf(Widget), Name.c_str());
}

void SetAccessibleRole(Gtk::Widget &Widget, AtkRole Role) { atk_object_set_role(AccessibleOf(Widget), Role); }

void NameScrollBars(Gtk::ScrolledWindow &Scroll, const std::string &What) {
  // Either scroll bar may be absent, in which case only the other is named.
  if (Gtk::Scrollbar *Bar = Scroll.get_hscrollbar())
    SetAccessibleName(*Bar, What + " horizontal");
  if (Gtk::Scrollbar *Bar = Scroll.get_vscrollbar())
    SetAccessibleName(*Bar, What + " vertical");
}

void Announce(AtkObject *Object, const std::string &Text) {
  // "notification" (with its politeness) where ATK has it, else the older "announcement".
  static const guint Notification = g_signal_lookup("notification", ATK_TYPE_OBJECT);
  // A lookup gives 0 when the ATK in use lacks the signal, so the choice is made at run time; with
  // neither signal, nothing is emitted.
  static const guint Announcement = g_signal_lookup("announcement", ATK_TYPE_OBJECT);
  constexpr gint LivePolite = 1;
  if (Notification)
    g_signal_emit(Object, Notification, 0, Text.c_str(), LivePolite);
  else if (Announcement)
    g_signal_emit(Object, Announcement, 0, Text.c_str());
}

bool IsEnterKey(const GdkEventKey *Event) {
  // Only Ctrl and Alt rule the key out; Shift+Enter, or Enter with Num Lock on, still counts.
  if (!Event || (Event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
    return false;
  return Event->keyval == GDK_KEY_Return || Event->keyval == GDK_KEY_KP_Enter || Event->keyval == GDK_KEY_ISO_Enter;
}

bool IsPressKey(const GdkEventKey *Event) {
  if (IsEnterKey(Event))
    return true;
  return Event && !(Event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) &&
         (Event->keyval == GDK_KEY_space || Event->keyval == GDK_KEY_KP_Space);
}

void DrawFocusMark(const Cairo::RefPtr<Cairo::Context> &Cr, int Width, int Height) {
  // A smaller control would give the rectangle below a negative side.
  if (Width < 5 || Height < 5)
    return;
  Cr->save();
  Cr->set_line_width(1);
  Cr->set_dash(std::vector<double>{1, 1}, 0);
  Cr->set_source_rgb(1, 1, 1);
  // The half coordinates centre the one-pixel line on whole pixels, which keeps the dots sharp. A
  // 20 by 10 control gets a ring from (2.5, 2.5) to (17.5, 7.5).
  Cr->rectangle(2.5, 2.5, Width - 5, Height - 5);
  Cr->stroke();
  Cr->restore();
}

// Keeps a reference to Label, so the label must outlive this object, whose destructor still uses
// the connection to it.
TStatusAnnouncer::TStatusAnnouncer(Gtk::Label &Label, const std::string &Name) : FLabel(Label) {
  AtkObject *Object = AccessibleOf(FLabel);
  atk_object_set_role(Object, ATK_ROLE_STATUSBAR);
  atk_object_set_name(Object, Name.c_str());
  FWatch = FLabel.property_label().signal_changed().connect(sigc::mem_fun(*this, &TStatusAnnouncer::Changed));
}

TStatusAnnouncer::~TStatusAnnouncer() {
  FWatch.disconnect();
  // The waiting timer holds a bare pointer to this object and would fire into freed memory if it
  // were left connected.
  FPending.disconnect();
}

void TStatusAnnouncer::Changed() {
  if (FPending.connected())
    return; // the waiting announcement reads the text as it is then
  const auto Now = std::chrono::steady_clock::now();
  // The first text goes out at once, later ones only after a full Pause. With an announcement at 0
  // ms, a change at 300 ms starts a 700 ms timer, one at 600 ms finds it waiting, and at about
  // 1000 ms the text of the second change is read.
  if (!FAnnounced || Now - FLast >= Pause) {
    AnnounceNow();
    return;
  }
  // The cast drops fractions, so a wait of 0.4 ms becomes 0; the max below raises it to 1 ms.
  const auto Wait = std::chrono::duration_cast<std::chrono::milliseconds>(FLast + Pause - Now);
  FPending = Glib::signal_timeout().connect(
      [this] {
        AnnounceNow();
        // False makes the timer fire only once. FPending then counts as disconnected, and the next
        // change can be handled afresh.
        return false;
      },
      static_cast<unsigned>(std::max<long long>(Wait.count(), 1)));
}

void TStatusAnnouncer::AnnounceNow() {
  const std::string Text = FLabel.get_text();
  if (Text.empty())
    return; // a cleared status says nothing
  // Set only when something is really announced, so clearing the label does not hold back the text
  // that follows it.
  FAnnounced = true;
  FLast = std::chrono::steady_clock::now();
  Announce(AccessibleOf(FLabel), Text);
}

} // namespace vesk
