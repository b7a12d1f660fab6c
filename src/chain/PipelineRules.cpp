// The main window's plain rules.
#include "chain/PipelineRules.h"

#include "support/Support.h"

namespace vesk {

std::string DownloadingText(int64_t Received) { return std::string(SDownloading) + " " + SizeText(Received); }

std::string ItemsReadyText(size_t Count) { return std::to_string(Count) + " items ready"; }

std::string NameTakenText(const std::string &Name) { return "Feed \"" + Name + "\" already exists, cannot continue."; }

std::string DeleteQuestionText(const std::string &Name) { return "Feed \"" + Name + "\" will be deleted, continue?"; }

int FindFeedName(const std::vector<std::string> &Names, const std::string &Name) {
  for (size_t i = 0; i < Names.size(); ++i)
    if (Names[i] == Name)
      return static_cast<int>(i);
  return -1;
}

int RowAfterDelete(int Selected, int Count) {
  if (Selected < 0 || Selected >= Count)
    return -1;
  // Count is the size before the delete. Of 3 rows, deleting row 1 gives 1, where the old row 2
  // has moved up; deleting row 2 gives 1, the new last row.
  if (Selected < Count - 1)
    return Selected;
  return Selected - 1; // -1 when the only row went
}

// Only a negative length counts as unannounced; an announced 0 comes back as 0, so code dividing
// by the result must handle it.
int64_t DownloadTag(int64_t ContentLength) { return ContentLength >= 0 ? ContentLength : 1; }

TItemColumns ItemColumnsOf(const TRssItemList &Items) {
  TItemColumns C;
  for (const auto &Item : Items) {
    // The list holds pointers, and a null one is passed over.
    if (!Item)
      continue;
    if (!Item->PubDate.empty())
      C.HasDates = true;
    if (!Item->Category.empty())
      C.HasCategories = true;
  }
  // HasFeeds is still false here; a caller that wants the Feed column sets it before
  // ItemColumnSpecs.
  return C;
}

std::vector<TColumnSpec> ItemColumnSpecs(const TItemColumns &Columns) {
  // The order of the pushes is the column order.
  std::vector<TColumnSpec> Specs{{"Title", 210}};
  if (Columns.HasFeeds)
    Specs.push_back({"Feed", 120});
  if (Columns.HasDates)
    Specs.push_back({"Date", 200});
  if (Columns.HasCategories)
    Specs.push_back({"Category", 200});
  return Specs;
}

} // namespace vesk
