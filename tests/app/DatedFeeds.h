// Small RSS documents for the window tests of the library's rooms: a channel of dated items, each
// with a guid made from its title, served from the loopback host.
#pragma once

#include <string>

namespace vesk::test {

// One item, its guid "id-<Title>" and its date the Day-th of December 2026.
inline std::string DatedItem(const std::string &Title, int Day, const std::string &Text) {
  return "<item><title>" + Title + "</title><guid>id-" + Title + "</guid><pubDate>" + std::to_string(Day) +
         " Dec 2026 10:00:00 GMT</pubDate><description>" + Text + "</description></item>\n";
}

inline std::string DatedRss(const std::string &Channel, const std::string &Items) {
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>" + Channel +
         "</title><link>http://127.0.0.1/</link><description>The " + Channel + " channel</description>\n" + Items +
         "</channel></rss>\n";
}

} // namespace vesk::test
