/*
 * A feed whose name equals its address counts as unnamed, and that comparison decides both whether
 * a channel's title may become its name and whether the name follows a new address.
 */
#include "app/FeedNaming.h"

#include "feedtext/HtmlConvert.h"
#include "support/Support.h"

#include <exception>

namespace vesk {

int FeedAtAddress(const TFeedList &Feeds, const std::string &Address) {
  for (size_t P = 0; P < Feeds.size(); ++P)
    if (Feeds[P]->Address == Address)
      return static_cast<int>(P);
  return -1;
}

int ChannelNameFor(const TFeedList &Feeds, const std::string &Address, const std::string &ChannelTitle,
                   std::string &Name) {
  int Position = -1;
  // Both parts must match, so a named feed at this address is passed over for a later unnamed one.
  for (size_t P = 0; P < Feeds.size() && Position < 0; ++P)
    if (Feeds[P]->Address == Address && Feeds[P]->Name == Address)
      Position = static_cast<int>(P);
  if (Position < 0)
    return -1;
  std::string Title;
  try {
    Title = SingleLine(HtmlToText(ChannelTitle));
  } catch (const std::exception &) {
    return -1; // a title the list could not show either
  }
  if (Title.empty())
    return -1;
  for (const auto &Feed : Feeds)
    if (Feed->Name == Title)
      return -1;
  Name = Title;
  return Position;
}

void MoveFeedAddress(TFeed &Feed, const std::string &NewAddress) {
  // Compared before Address is overwritten; afterwards the old address could no longer be
  // recognised in the name.
  if (Feed.Name == Feed.Address)
    Feed.Name = NewAddress;
  Feed.Address = NewAddress;
}

} // namespace vesk
