// What the background tells the windows, as events: a feed's items or count changed (a fetch
// recorded it), a feed's state changed (failed, discontinued, paused), the feed list changed
// (feeds added or removed). The program owns one hub; the refresher's and sync's reports are
// emitted on it, and the lists and the status line listen, each for itself.
#pragma once

#include <sigc++/signal.h>

#include <string>

namespace vesk {

struct TReaderEvents {
  sigc::signal<void, const std::string & /*Address*/> FeedChanged;
  sigc::signal<void, const std::string & /*Address*/> FeedStateChanged;
  sigc::signal<void> FeedsChanged;
};

} // namespace vesk
