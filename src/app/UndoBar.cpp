// The Undo bar: its label and button, and the offer it shows, on a Glib timer unless a test's.
#include "app/UndoBar.h"

#include "controls/Accessible.h"

namespace vesk {

namespace {

// A Glib timer in the main loop.
std::function<void()> StartGlibTimer(int64_t Milliseconds, std::function<void()> Then) {
  // Returning false from the handler makes the timer fire once. The function handed back cancels
  // it; after the timer has fired, disconnecting does nothing.
  sigc::connection Timer = Glib::signal_timeout().connect(
      [Then] {
        Then();
        return false;
      },
      static_cast<unsigned>(Milliseconds));
  return [Timer]() mutable { Timer.disconnect(); };
}

} // namespace

TUndoBar::TUndoBar(std::function<void(const std::function<void()> &)> Guard)
    : FGuard(std::move(Guard)), FTimer(StartGlibTimer) {
  FLabel.set_text(SItemDeleted);
  FLabel.set_xalign(0);
  if (auto *Area = dynamic_cast<Gtk::Container *>(get_content_area()))
    Area->add(FLabel);
  add_button(SUndo, Gtk::RESPONSE_ACCEPT);
  FDismiss.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  FDismiss.set_relief(Gtk::RELIEF_NONE);
  FDismiss.set_tooltip_text(SDismissUndo);
  SetAccessibleName(FDismiss, SDismissUndo);
  // The bar appears through show(), which leaves its children as they are, so this button and the
  // label are shown by themselves.
  FDismiss.show();
  add_action_widget(FDismiss, Gtk::RESPONSE_CLOSE);
  set_message_type(Gtk::MESSAGE_INFO);
  signal_response().connect([this](int Response) {
    if (Response == Gtk::RESPONSE_ACCEPT)
      FGuard([this] { Undo(); });
    else if (Response == Gtk::RESPONSE_CLOSE)
      FGuard([this] { Finish(); });
  });
  SetAccessibleName(*this, SItemDeleted);
  // Shown only while an undo is offered.
  set_no_show_all(true);
  FLabel.show();

  TUndoOffer::THost Host;
  // FTimer is looked up when an offer starts its timer, so a SetTimer call after construction
  // counts from the next start. The time running out goes through FGuard, as the buttons do.
  Host.StartTimer = [this](int64_t Milliseconds, std::function<void()> Then) {
    return FTimer(Milliseconds, [this, Then] { FGuard(Then); });
  };
  Host.Show = [this](bool Shown) {
    if (Shown)
      show();
    else
      hide();
  };
  // FOffer is the last member declared and so the first destroyed, while the FTimer and FGuard its
  // host functions use still exist.
  FOffer = std::make_unique<TUndoOffer>(std::move(Host));
}

void TUndoBar::Offer(std::function<void()> Undo, std::function<void()> Finish) {
  FOffer->Offer(std::move(Undo), std::move(Finish));
}

void TUndoBar::Undo() { FOffer->Undo(); }

void TUndoBar::Touch() { FOffer->Touch(); }

void TUndoBar::Finish() { FOffer->Finish(); }

} // namespace vesk
