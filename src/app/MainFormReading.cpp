// What a reading changes in the feed list: the feed a web page names replaces the page's address,
// and a feed named by its address takes its channel's title. Each change is saved as an edit.
#include "app/MainForm.h"

#include "app/FeedNaming.h"

namespace vesk {

void TMainForm::UsePageFeed(const std::string &OldAddress, const std::string &NewAddress) {
  const int Position = FeedAtAddress(*FFeeds, OldAddress);
  if (Position < 0)
    return;
  const int Selected = SiteListSelected();
  ChangeFeeds([&](TFeedList &Feeds) { vesk::MoveFeedAddress(*Feeds[static_cast<size_t>(Position)], NewAddress); });
  if (Selected >= 0)
    SelectSiteRow(Selected);
}

void TMainForm::NameAfterChannel(const std::string &Address, const TRssHead &Head) {
  std::string Name;
  const int Position = ChannelNameFor(*FFeeds, Address, Head.Title, Name);
  if (Position < 0)
    return;
  const int Selected = SiteListSelected();
  // A refused save keeps the old name and says so; the reading goes on.
  Guarded([&] { ChangeFeeds([&](TFeedList &Feeds) { Feeds[static_cast<size_t>(Position)]->Name = Name; }); });
  if (Selected >= 0)
    SelectSiteRow(Selected);
}

} // namespace vesk
