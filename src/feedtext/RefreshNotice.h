// The desktop notification of a refresh round as plain text: the title says how many new items
// arrived, the body names up to five feeds ("and N more"). Feed names lose their markup and are
// cut to 64 characters; a feed's first fetch brings nothing new to announce.
#pragma once

#include <string>
#include <vector>

namespace vesk {

constexpr size_t NoticeFeedNames = 5;
constexpr size_t NoticeNameChars = 64;

struct TRoundFeed {
  std::string Name;
  int NewItems = 0;        // unread items the fetch added
  bool FirstFetch = false; // the feed had never been fetched: its items are not news
};

struct TRefreshNotice {
  bool Show = false; // false: nothing to announce this round
  std::string Title;
  std::string Body;
};

TRefreshNotice RefreshNoticeText(const std::vector<TRoundFeed> &Feeds);

// A feed name as a notification shows it: markup and control characters gone, white space
// joined, at most NoticeNameChars characters (a cut one ends in "…").
std::string NoticeName(const std::string &Name);

} // namespace vesk
