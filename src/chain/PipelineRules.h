// The main window's plain rules, kept apart from the widgets so they can be checked without a
// display: the item list's columns, the status and question texts, the feed name rule, the row
// to select after a delete, and the download stage's progress denominator.
#pragma once

#include "feedtext/ChainTexts.h"
#include "feedtext/RssRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// Posted messages of the loading chain.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_FEEDDOWNLOAD = WM_USER + 1;
constexpr unsigned WM_FEEDLOAD = WM_USER + 2;
constexpr unsigned WM_FEEDPARSE = WM_USER + 3;
constexpr unsigned WM_FEEDSHOW = WM_USER + 4;

// Texts of the feed editing (the chain's are in feedtext/ChainTexts.h).
constexpr const char *SCaptionNewFeed = "Creating new RSS feed";
constexpr const char *SCaptionEditFeed = "Editing RSS feed";
constexpr const char *SPromptName = "Enter feed name";
constexpr const char *SPromptAddress = "Enter feed address";
constexpr const char *SDefaultAddress = "http://";
constexpr const char *SSelectFeed = "Please select a feed from the list.";

// "downloading... 12.34KB"
std::string DownloadingText(int64_t Received);
// "12 items ready"
std::string ItemsReadyText(size_t Count);
// "Feed "X" already exists, cannot continue."
std::string NameTakenText(const std::string &Name);
// "Feed "X" will be deleted, continue?"
std::string DeleteQuestionText(const std::string &Name);

// The index of the first name equal to Name (same bytes, same length), or -1.
int FindFeedName(const std::vector<std::string> &Names, const std::string &Name);

// The row to select after deleting row Selected of a list of Count rows: the same position
// unless it was the last row, else the one before it; -1 when nothing is left.
int RowAfterDelete(int Selected, int Count);

// The download stage's denominator: the announced length, or 1 when none was announced.
int64_t DownloadTag(int64_t ContentLength);

// Which optional columns the item list gets.
struct TItemColumns {
  bool HasFeeds = false; // kept items of several feeds (a view, a search)
  bool HasDates = false;
  bool HasCategories = false;
};
TItemColumns ItemColumnsOf(const TRssItemList &Items);

// The column titles and widths in their order: Title 210, then Feed 120, then Date 200, then
// Category 200.
struct TColumnSpec {
  std::string Title;
  int Width;
};
std::vector<TColumnSpec> ItemColumnSpecs(const TItemColumns &Columns);

} // namespace vesk
