// Feeds that change after a download: a feed that had only its address for a name takes its
// channel's title, and a feed whose address was a web page takes the feed the page names.
#pragma once

#include "app/FeedList.h"

#include <string>

namespace vesk {

// The position of the first feed at Address; -1 when none.
int FeedAtAddress(const TFeedList &Feeds, const std::string &Address);

// The new name of the feed at Address after a good reading of a channel titled ChannelTitle (as
// the record holds it, HTML): the title as plain text on one line, when that feed's name is its own
// address (a feed added without a title) and no other feed has that name. Gives the feed's
// position, or -1 when nothing changes (a typed name, an empty or unconvertible title, a name taken).
int ChannelNameFor(const TFeedList &Feeds, const std::string &Address, const std::string &ChannelTitle,
                   std::string &Name);

// The feed at Position moved to NewAddress; a name that was its old address follows the address,
// so it still counts as no name of its own.
void MoveFeedAddress(TFeed &Feed, const std::string &NewAddress);

} // namespace vesk
