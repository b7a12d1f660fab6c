// The library as the main window shows it, in plain rules a test checks without a display: the
// view rows above the feeds and their counts, the texts of views, search and stars, the item
// list's columns for kept items, and the row Next unread goes to.
#pragma once

#include "chain/PipelineRules.h"
#include "library/Library.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

// The view rows' names, in their order above the feeds.
constexpr const char *SViewAllUnread = "All unread";
constexpr const char *SViewStarred = "Starred";
constexpr const char *SViewToday = "Today";
constexpr TLibraryView ViewRowOrder[] = {TLibraryView::AllUnread, TLibraryView::Starred, TLibraryView::Today};
constexpr int ViewRowCount = 3;

// The search entry's name and the context menus' entries.
constexpr const char *SSearchItems = "Search items";
constexpr const char *SStar = "Star";
constexpr const char *SUnstar = "Unstar";
constexpr const char *SMarkAsUnread = "Mark as unread";
constexpr const char *SNextUnread = "Next unread";
// The Items list's check entry that lists a feed's hidden items too, dimmed.
constexpr const char *SShowHiddenItems = "Show hidden items";

// The question before "Mark all as read" on "All unread", and the status line when Next unread
// finds nothing unread anywhere.
constexpr const char *SMarkEverythingQuestion = "Every unread item of every feed will be marked as read, continue?";
constexpr const char *SNothingUnread = "No unread items.";

// The Sites list's entries that pause a feed's refresh and resume it, and the state a paused feed's
// row tells screen readers.
constexpr const char *SPauseUpdates = "Pause updates";
constexpr const char *SResumeUpdates = "Resume updates";
constexpr const char *SPausedState = "paused";

// A feed row's hint (its tooltip, and what screen readers hear after its name): "paused" while the
// feed is paused; else "needs a password" when its last refresh met a password it lacks; else that
// it is discontinued, or its last refresh's failure; empty when well.
std::string FeedRowHint(bool Paused, bool Discontinued, const std::string &LastError);

const char *ViewName(TLibraryView View);
// The view shown in row Row of the Sites list; none for a feed's row.
std::optional<TLibraryView> ViewOfRow(int Row);
// A view's number in its "New" cell (for Starred: how many are starred); empty at zero, as a feed's.
std::string ViewCountText(const TViewCounts &Counts, TLibraryView View);

// The status line after a search: "12 items found"; when more match than are listed,
// "1234 items found, the newest 500 listed".
std::string SearchFoundText(size_t Total, size_t Listed);

// An item's date in the Items list's one local form ("2026-12-18 10:05", the local time zone's),
// and the moment the Date column sorts by (0: none). A date that reads as none stays as written.
std::string LocalDateText(int64_t Time);
int64_t ListedTime(const std::string &PubDate);
// The Date cell: the local form where Local (the library's lists, and a feed's own with Dates=local),
// else the text as the feed wrote it.
std::string ListedDateText(const std::string &PubDate, bool Local);

// Which optional columns the item list gets for kept items (always a "Feed" column).
TItemColumns ItemColumnsOf(const std::vector<TLibraryItem> &Items);

// What Next unread does in the list shown (Unread: each row's state; Selected: the selected row,
// -1 for none; UnreadAnywhere: the "All unread" count): show the first unread row after the
// selected one; when none is left there, list "All unread" and show its first item; with nothing
// unread anywhere, say so.
struct TNextUnread {
  enum TKind { ShowRow, ListAllUnread, NothingUnread } Kind = NothingUnread;
  int Row = -1; // for ShowRow
};
TNextUnread NextUnread(const std::vector<bool> &Unread, int Selected, int UnreadAnywhere);

// A feed's rows in its Items list: its items in order (Keys: each one's identity) less those the
// store leaves out (Omitted); an item hidden by the words that hide items is listed, marked
// Hidden, while ShowHidden is on.
struct TFeedRow {
  size_t Item; // the item's place in the feed
  bool Hidden;
  bool operator==(const TFeedRow &O) const { return Item == O.Item && Hidden == O.Hidden; }
};
std::vector<TFeedRow> FeedRows(const std::vector<std::string> &Keys,
                               const std::map<std::string, TItemOmission> &Omitted, bool ShowHidden);

} // namespace vesk
