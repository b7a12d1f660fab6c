// What the window does with a feed read: the item titles as the list shows them, and the pages.
#pragma once

#include "feedtext/HtmlConvert.h"
#include "feedtext/PageBuilder.h"
#include "feedtext/RssRecords.h"
#include "support/Errors.h"

namespace vesk::fuzz {

inline void ShowFeed(const TRssHead &Head, const TRssItemList &Items) {
  BuildChannelPage(Head);
  for (const auto &Item : Items) {
    try {
      HtmlToText(Item->Title);
    } catch (const EConvertError &) {
    }
    BuildItemPage(*Item, Head);
  }
}

} // namespace vesk::fuzz
