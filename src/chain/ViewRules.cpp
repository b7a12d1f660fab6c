/*
 * Turns library state into the hints, counts, dates and rows that the main window lists. The
 * functions keep no state between calls: what they decide on comes in as arguments, and only the
 * local date text also depends on the system's time zone. Empty text, nullopt or 0 stands for
 * nothing to show.
 */
#include "chain/ViewRules.h"

#include "feedtext/ItemDate.h"
#include "net/FeedPasswords.h"

#include <ctime>

namespace vesk {

std::string FeedRowHint(bool Paused, bool Discontinued, const std::string &LastError) {
  if (Paused)
    return SPausedState; // a failure of before the pause tells nothing of the feed now
  if (LastError == SNeedsPassword)
    return SNeedsPassword; // the last refresh met a password it does not have
  if (Discontinued)
    return "Discontinued: the server says this feed is gone. " + LastError;
  if (!LastError.empty())
    return "The last refresh failed: " + LastError;
  return {};
}

const char *ViewName(TLibraryView View) {
  switch (View) {
  case TLibraryView::AllUnread:
    return SViewAllUnread;
  case TLibraryView::Starred:
    return SViewStarred;
  case TLibraryView::Today:
    return SViewToday;
  }
  return "";
}

std::optional<TLibraryView> ViewOfRow(int Row) {
  if (Row < 0 || Row >= ViewRowCount)
    return std::nullopt;
  return ViewRowOrder[Row];
}

std::string ViewCountText(const TViewCounts &Counts, TLibraryView View) {
  // Whatever is neither AllUnread nor Starred falls through to Today's count, so a new view needs
  // its own branch here.
  const int Count = View == TLibraryView::AllUnread ? Counts.AllUnread
                    : View == TLibraryView::Starred ? Counts.Starred
                                                    : Counts.Today;
  return Count > 0 ? std::to_string(Count) : std::string();
}

std::string SearchFoundText(size_t Total, size_t Listed) {
  std::string Text = std::to_string(Total) + " items found";
  if (Listed < Total)
    Text += ", the newest " + std::to_string(Listed) + " listed";
  return Text;
}

std::string LocalDateText(int64_t Time) {
  const std::time_t T = static_cast<std::time_t>(Time);
  std::tm Local{};
  if (!localtime_r(&T, &Local))
    return {};
  char Text[32];
  // The form takes 16 characters and the terminator, well within 32; strftime returns 0 when a
  // result does not fit, which would give an empty text.
  const size_t Length = std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M", &Local);
  return std::string(Text, Length);
}

int64_t ListedTime(const std::string &PubDate) {
  int64_t Time = 0;
  // A missing date and an unreadable one both give 0, so they sort together.
  return !PubDate.empty() && ParseItemDate(PubDate, Time) ? Time : 0;
}

std::string ListedDateText(const std::string &PubDate, bool Local) {
  if (!Local)
    return PubDate;
  int64_t Time = 0;
  if (PubDate.empty() || !ParseItemDate(PubDate, Time))
    return PubDate;
  return LocalDateText(Time);
}

TItemColumns ItemColumnsOf(const std::vector<TLibraryItem> &Items) {
  TItemColumns C;
  C.HasFeeds = true;
  for (const TLibraryItem &Kept : Items) {
    if (!Kept.Item.PubDate.empty())
      C.HasDates = true;
    if (!Kept.Item.Category.empty())
      C.HasCategories = true;
  }
  return C;
}

TNextUnread NextUnread(const std::vector<bool> &Unread, int Selected, int UnreadAnywhere) {
  TNextUnread Next;
  // The search begins below the selection and does not wrap: with row 4 selected it starts at row
  // 5, with -1 at row 0. Unread rows above the selection are reached through ListAllUnread, as
  // they count in UnreadAnywhere.
  const size_t From = Selected < 0 ? 0 : static_cast<size_t>(Selected) + 1;
  for (size_t Row = From; Row < Unread.size(); ++Row)
    if (Unread[Row]) {
      Next.Kind = TNextUnread::ShowRow;
      Next.Row = static_cast<int>(Row);
      return Next;
    }
  Next.Kind = UnreadAnywhere > 0 ? TNextUnread::ListAllUnread : TNextUnread::NothingUnread;
  return Next;
}

std::vector<TFeedRow> FeedRows(const std::vector<std::string> &Keys,
                               const std::map<std::string, TItemOmission> &Omitted, bool ShowHidden) {
  std::vector<TFeedRow> Rows;
  Rows.reserve(Keys.size());
  // Item keeps the place in Keys, not the row number: with the second of three keys left out, the
  // rows hold items 0 and 2. ShowHidden brings back Muted items only; any other omission stays
  // out.
  for (size_t I = 0; I < Keys.size(); ++I) {
    const auto Left = Omitted.empty() ? Omitted.end() : Omitted.find(Keys[I]);
    if (Left == Omitted.end())
      Rows.push_back({I, false});
    else if (Left->second == TItemOmission::Muted && ShowHidden)
      Rows.push_back({I, true});
  }
  return Rows;
}

} // namespace vesk
