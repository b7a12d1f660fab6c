// The first run's feed list as users get it, written out here rather than taken from the program's
// own table, so a mistyped name or address in the program shows.
#pragma once

#include "app/FeedList.h"

#include <vector>

namespace vesk::test {

inline const std::vector<TFeed> &WrittenDefaultFeeds() {
  static const std::vector<TFeed> Feeds = {
      {"BBC Edition", "https://feeds.bbci.co.uk/news/rss.xml?edition=int"},
      {"CNN World", "http://rss.cnn.com/rss/edition_world.rss"},
      {"CNN Americas", "http://rss.cnn.com/rss/edition_americas.rss"},
      {"Yahoo World", "https://news.yahoo.com/rss/world"},
      {"Yahoo Technology", "https://news.yahoo.com/rss/tech"},
      {"Microsoft spanish", "https://news.microsoft.com/es-xl/feed/"},
      {"Infobae Mundo", "https://www.infobae.com/arc/outboundfeeds/rss/category/america/mundo/"},
      {"Debian News", "https://www.debian.org/News/news"},
  };
  return Feeds;
}

} // namespace vesk::test
