// The GTK side of the drop target: registers the widget, reads the drag's data as it enters,
// works out the effect on each move and raises the drop with the data read on entry.
#include "controls/DropURLTarget.h"

#include <glibmm/main.h>
#include <gtkmm/selectiondata.h>

namespace vesk {

struct TDropURLTarget::TGtkState {
  TDropURLTarget &Owner;
  Gtk::Widget &Widget;
  std::vector<sigc::connection> Connections;

  Glib::RefPtr<Gdk::DragContext> Context; // the drag in progress, seen on entry
  bool Accepted = false;                  // the drag offers a link format
  bool Reading = false;                   // data requests still out
  std::vector<std::string> Pending;       // targets still to read, in order
  TDragOffer Offer;
  bool DropWaiting = false; // dropped before the data arrived
  guint DropTime = 0;
  sigc::connection LeaveIdle;

  TGtkState(TDropURLTarget &owner, Gtk::Widget &widget) : Owner(owner), Widget(widget) {}

  Gdk::DragAction EffectAction(int Effect) const {
    if (Effect == deLink)
      return Gdk::ACTION_LINK;
    if (Effect == deCopy)
      return Gdk::ACTION_COPY;
    return Gdk::DragAction(0);
  }

  // "link" when the source allows linking. Most Linux drag sources offer copy only, so copy
  // stands in for link there; otherwise the feature would refuse every text drag.
  int WorkOutEffect() const {
    if (!Accepted || !Context)
      return deNone;
    Gdk::DragAction actions = Context->get_actions();
    if (actions & Gdk::ACTION_LINK)
      return deLink;
    if (actions & Gdk::ACTION_COPY)
      return deCopy;
    return deNone;
  }

  void Enter(const Glib::RefPtr<Gdk::DragContext> &context, guint time) {
    LeaveIdle.disconnect();
    Context = context;
    Owner.ClearLinkData();
    Offer = TDragOffer();
    DropWaiting = false;
    std::vector<std::string> targets = context->list_targets();
    Offer.Targets = targets;
    Accepted = TDropURLTarget::HasLinkFormat(targets);
    if (!Accepted)
      return;
    Pending = TDropURLTarget::WantedTargets(targets);
    Reading = !Pending.empty();
    RequestNext(time);
  }

  void RequestNext(guint time) {
    if (Pending.empty()) {
      Reading = false;
      Owner.ReadLinkData(Offer);
      if (DropWaiting) {
        FinishDrop(DropTime);
      } else if (Context) {
        // Tell the source at once whether a drop would be taken, without waiting for the next move.
        int effect = WorkOutEffect();
        Owner.OnDragOver.emit(effect);
        Context->drag_status(EffectAction(effect), time);
      }
      return;
    }
    Widget.drag_get_data(Context, Pending.front(), time);
  }

  bool Motion(const Glib::RefPtr<Gdk::DragContext> &context, int, int, guint time) {
    if (context != Context)
      Enter(context, time);
    LeaveIdle.disconnect();
    int effect = Reading ? deNone : WorkOutEffect();
    if (!Reading && Accepted)
      Owner.OnDragOver.emit(effect);
    context->drag_status(EffectAction(effect), time);
    return true;
  }

  void DataReceived(const Glib::RefPtr<Gdk::DragContext> &context, int, int, const Gtk::SelectionData &data, guint,
                    guint time) {
    if (context != Context || Pending.empty())
      return;
    std::string target = Pending.front();
    Pending.erase(Pending.begin());
    if (data.get_length() >= 0) {
      const guchar *bytes = data.get_data();
      Offer.Data[target] = bytes ? std::string(reinterpret_cast<const char *>(bytes), data.get_length()) : "";
    }
    RequestNext(time);
  }

  // GTK reports a leave right before every drop, so the clearing waits for the next idle turn.
  void Leave(const Glib::RefPtr<Gdk::DragContext> &, guint) {
    LeaveIdle.disconnect();
    LeaveIdle = Glib::signal_idle().connect([this] {
      if (!DropWaiting) {
        Owner.ClearLinkData();
        Context.reset();
        Accepted = false;
        Reading = false;
        Pending.clear();
      }
      return false;
    });
  }

  bool Drop(const Glib::RefPtr<Gdk::DragContext> &context, int, int, guint time) {
    LeaveIdle.disconnect();
    if (context != Context || !Accepted) {
      context->drag_finish(false, false, time);
      return true;
    }
    if (Reading) {
      DropWaiting = true;
      DropTime = time;
      return true;
    }
    FinishDrop(time);
    return true;
  }

  void FinishDrop(guint time) {
    DropWaiting = false;
    Glib::RefPtr<Gdk::DragContext> context = Context;
    int effect = WorkOutEffect();
    Owner.OnDrop.emit(effect);
    Owner.ClearLinkData();
    Context.reset();
    Accepted = false;
    if (context)
      context->drag_finish(effect != deNone, false, time);
  }
};

void TDropURLTarget::Attach(Gtk::Widget &Window) {
  Detach();
  FGtk = new TGtkState(*this, Window);
  std::vector<Gtk::TargetEntry> targets;
  for (const char *name : {"_NETSCAPE_URL", "text/x-moz-url", "text/x-moz-url-desc", "text/plain;charset=utf-8",
                           "UTF8_STRING", "text/plain", "text/uri-list"})
    targets.emplace_back(name, Gtk::TargetFlags(0), 0);
  Window.drag_dest_set(targets, Gtk::DestDefaults(0), Gdk::ACTION_COPY | Gdk::ACTION_LINK | Gdk::ACTION_MOVE);
  TGtkState *state = FGtk;
  state->Connections.push_back(Window.signal_drag_motion().connect(sigc::mem_fun(*state, &TGtkState::Motion), false));
  state->Connections.push_back(
      Window.signal_drag_data_received().connect(sigc::mem_fun(*state, &TGtkState::DataReceived), false));
  state->Connections.push_back(Window.signal_drag_leave().connect(sigc::mem_fun(*state, &TGtkState::Leave), false));
  state->Connections.push_back(Window.signal_drag_drop().connect(sigc::mem_fun(*state, &TGtkState::Drop), false));
}

void TDropURLTarget::Detach() {
  if (!FGtk)
    return;
  for (sigc::connection &c : FGtk->Connections)
    c.disconnect();
  FGtk->LeaveIdle.disconnect();
  FGtk->Widget.drag_dest_unset();
  delete FGtk;
  FGtk = nullptr;
}

} // namespace vesk
