// Links dragged onto the main window: the drop target reads the dragged data as the drag enters,
// the cursor shows at once whether a drop would be taken, and a drop appends a feed.
#include "app/MainForm.h"

#include "app/FeedList.h"
#include "app/PipelineRules.h"
#include "controls/DropURLTarget.h"
#include "support/Globals.h"

namespace vesk {

void TMainForm::DropURLTargetDragOver(int &Effect) {
  if (FDropURLTarget->LinkURL.empty() && FDropURLTarget->OpmlFile.empty())
    Effect = deNone;
}

void TMainForm::DropURLTargetDrop(int &) {
  if (!FDropURLTarget->OpmlFile.empty()) {
    // A subscription list, not a link. Imported on the next turn of the loop, so the drop is
    // finished before the summary box waits for the user.
    Glib::signal_idle().connect_once(
        sigc::bind(sigc::mem_fun(*this, &TMainForm::ImportOpmlFile), FDropURLTarget->OpmlFile));
    return;
  }
  const std::string Url = FDropURLTarget->LinkURL;
  if (Url.empty())
    return;
  present();
  const std::string Name = FDropURLTarget->LinkTitle.empty() ? std::string("no name") : FDropURLTarget->LinkTitle;
  if (FindFeedName(SiteNames(), Name) >= 0) {
    FDialogs.ShowInformation(NameTakenText(Name));
    return;
  }
  PageControl.set_current_page(PageControl.page_num(SitesTab));
  FFeeds->push_back(std::make_unique<TFeed>(TFeed{Name, Url}));
  try {
    SaveFeedList(*FFeeds, SettingsPath);
  } catch (...) {
    // Dragged text may hold line breaks, which the settings file refuses; keeping such a feed
    // in memory would make every later save of the list fail, so the list stays as the file has it.
    FFeeds->pop_back();
    throw;
  }
  FillSiteList();
}

} // namespace vesk
