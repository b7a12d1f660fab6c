// The offer to undo the newest deletion, standing until UndoSeconds have passed since it was made or
// since the user's last key or click in the window (Touch): Undo within that time gives the item
// back; the time's end, a newer deletion or the window's end makes it final. Plain code: the
// timer and what undoing and ending do are the host's, so a test runs the time out by hand.
#pragma once

#include <cstdint>
#include <functional>

namespace vesk {

constexpr int UndoSeconds = 30;

// The info bar's text and button, and the Items list's entry and its key.
constexpr const char *SItemDeleted = "Item deleted.";
constexpr const char *SUndo = "Undo";
constexpr const char *SDeleteItem = "Delete item";
// What screen readers hear for the bar's close button.
constexpr const char *SDismissUndo = "Dismiss";

// Starts a one-shot timer that runs Then after Milliseconds; gives back what stops it unrun.
using TStartTimer = std::function<std::function<void()>(int64_t Milliseconds, std::function<void()> Then)>;

class TUndoOffer {
public:
  struct THost {
    TStartTimer StartTimer;
    std::function<void(bool Shown)> Show; // the offer shown or taken away
  };
  explicit TUndoOffer(THost Host) : FHost(std::move(Host)) {}
  // Ends an offer still standing.
  ~TUndoOffer() { Finish(); }
  TUndoOffer(const TUndoOffer &) = delete;
  TUndoOffer &operator=(const TUndoOffer &) = delete;

  // A new deletion: the one before (if any) becomes final, and this one may be undone for a while.
  void Offer(std::function<void()> Undo, std::function<void()> Final);
  // The user pressed a key or clicked in the window: a standing offer's time starts again.
  void Touch();
  // Gives back the deletion offered; false when none stands.
  bool Undo();
  // Makes the deletion offered final now (the window closes).
  void Finish();
  bool Standing() const { return bool(FUndo); }

private:
  void Close();
  void StartTimer();
  void StopTimer();

  THost FHost;
  std::function<void()> FUndo, FFinal;
  std::function<void()> FStopTimer;
};

} // namespace vesk
