// OPML files brought to the main window (a drop, a hand-over, the Sites menu's import): their
// feeds join the list in one save, and a box says what came of it; the Sites menu's export writes
// the list to a file the user chooses.
#include "app/MainForm.h"

#include "app/FeedListOpml.h"

namespace vesk {

namespace {

const TFileFilter &OpmlFileFilter() {
  static const TFileFilter Filter{"OPML files", {"*.opml", "*.OPML", "*.xml", "*.XML"}};
  return Filter;
}

} // namespace

void TMainForm::ImportOpmlFile(const std::string &File) {
  Guarded([&] {
    present();
    // Refusals (unreadable, too large, no OPML, no feed) reach the error box with nothing changed.
    const TOpmlMerge Merge = PlanOpmlImport(File, *FFeeds);
    if (!Merge.Added.empty()) {
      // A failed save leaves the list, the rows and the file as they were.
      if (!ApplyOpmlImport(*FFeeds, Merge, FSettingsPath, *FPasswords))
        FDialogs.ShowInformation(SLoginNotKept);
      FillSiteList();
      if (FRefresher)
        FRefresher->FeedsAdded();
    }
    PageControl.set_current_page(PageControl.page_num(SitesTab));
    FDialogs.ShowInformation(OpmlSummaryText(Merge));
  });
}

void TMainForm::ImportSubscriptionsClick() {
  std::string File;
  if (FDialogs.ChooseFile(TFileChoice::Open, SImportSubscriptions, OpmlFileFilter(), File))
    ImportOpmlFile(File);
}

void TMainForm::ExportSubscriptionsClick() {
  std::string File = SExportFileName;
  // A file that can't be written reaches the error box; nothing else changes.
  if (FDialogs.ChooseFile(TFileChoice::Save, SExportSubscriptions, OpmlFileFilter(), File))
    ExportOpmlFile(*FFeeds, File);
}

} // namespace vesk
