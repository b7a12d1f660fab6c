// Links dragged onto the main window: the drop target reads the dragged data as the drag enters,
// the cursor shows at once whether a drop would be taken, and a drop appends a feed.
#include "app/MainForm.h"

#include "app/FeedList.h"
#include "app/PipelineRules.h"
#include "controls/DropURLTarget.h"

namespace vesk {

void TMainForm::DropURLTargetDragOver(int &Effect) {
  if (FDropURLTarget->LinkURL.empty())
    Effect = deNone;
}

void TMainForm::DropURLTargetDrop(int &) {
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
  // Dragged text may hold line breaks, which the settings file refuses: such a feed is not kept.
  ChangeFeeds([&](TFeedList &Feeds) { Feeds.push_back(std::make_unique<TFeed>(TFeed{Name, Url})); });
}

} // namespace vesk
