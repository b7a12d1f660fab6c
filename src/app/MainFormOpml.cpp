// OPML files brought to the main window: their feeds join the list in one save, and a box
// says what came of it.
#include "app/MainForm.h"

#include "app/FeedListOpml.h"

namespace vesk {

void TMainForm::ImportOpmlFile(const std::string &File) {
  Guarded([&] {
    present();
    // Refusals (unreadable, too large, no OPML, no feed) reach the error box with nothing changed.
    const TOpmlMerge Merge = PlanOpmlImport(File, *FFeeds);
    if (!Merge.Added.empty()) {
      // A failed save leaves the list, the rows and the file as they were.
      ApplyOpmlImport(*FFeeds, Merge, FSettingsPath);
      FillSiteList();
    }
    PageControl.set_current_page(PageControl.page_num(SitesTab));
    FDialogs.ShowInformation(OpmlSummaryText(Merge));
  });
}

} // namespace vesk
