// Links dragged onto the main window: the drop target reads the dragged data as the drag enters,
// the cursor shows at once whether a drop would be taken, and a drop appends a feed. Links handed
// over from outside are added by the same rules.
#include "app/MainForm.h"

#include "app/FeedList.h"
#include "chain/PipelineRules.h"
#include "controls/DropURLTarget.h"
#include "feedtext/FeedLinks.h"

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
  AddLinkFeed(Url, FDropURLTarget->LinkTitle);
}

void TMainForm::AddLinks(const std::vector<std::string> &Links) {
  present();
  PageControl.set_current_page(PageControl.page_num(SitesTab));
  for (const std::string &Link : Links)
    Guarded([&] {
      const TFeedLink Feed = ResolveFeedLink(Link, ParseFeedFormats(FReader.Formats));
      if (!Feed.Accepted)
        FDialogs.ShowInformation(Feed.Refusal);
      else
        AddLinkFeed(Feed.Url, Feed.Title);
    });
}

void TMainForm::AddLinkFeed(const std::string &Url, const std::string &Title) {
  // A link titled with itself keeps no password in its name.
  const TAddressLogin Titled = SplitAddressLogin(Title);
  const std::string Name = Title.empty() ? std::string("no name") : Titled.HasPassword ? Titled.Address : Title;
  if (FindFeedName(SiteNames(), Name) >= 0) {
    FDialogs.ShowInformation(NameTakenText(Name));
    return;
  }
  PageControl.set_current_page(PageControl.page_num(SitesTab));
  // Dragged text may hold line breaks, which the settings file refuses: such a feed is not kept.
  ChangeFeeds([&](TFeedList &Feeds) { Feeds.push_back(std::make_unique<TFeed>(TFeed{Name, Url})); });
}

} // namespace vesk
