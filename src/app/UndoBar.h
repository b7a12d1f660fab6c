// The bar above the Items list after an item is deleted: "Item deleted." with an "Undo" button and a
// named close button that makes the deletion final, shown
// while the newest deletion's undo is offered (TUndoOffer decides for how long).
#pragma once

#include <gtkmm.h>

#include "chain/UndoOffer.h"

#include <functional>
#include <memory>

namespace vesk {

class TUndoBar : public Gtk::InfoBar {
public:
  // Guard runs the offer's and the button's work (an exception reaches the error box).
  explicit TUndoBar(std::function<void(const std::function<void()> &)> Guard);

  // Offers Undo until the time runs out, a newer deletion comes or Finish; Finish runs once the
  // undo can no longer be asked for.
  void Offer(std::function<void()> Undo, std::function<void()> Finish);
  void Undo();
  // The user is still at work in the window: the offer's time starts again.
  void Touch();
  // A deletion still offered back stands (the window closes).
  void Finish();
  bool Offered() const { return FOffer && FOffer->Standing(); }
  // The offer's timer (replaced in tests, which run the time out by hand).
  void SetTimer(TStartTimer Start) { FTimer = std::move(Start); }

private:
  std::function<void(const std::function<void()> &)> FGuard;
  Gtk::Label FLabel;
  Gtk::Button FDismiss; // a close button of its own, so it has a name and is reached with Tab
  TStartTimer FTimer;
  std::unique_ptr<TUndoOffer> FOffer;
};

} // namespace vesk
