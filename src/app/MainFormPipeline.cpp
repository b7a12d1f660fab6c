// The loading chain's messages: the download button and a double-click on a feed post
// WM_FEEDDOWNLOAD; each stage's handler hands its work to the window's TFeedLoader. On a view's
// row they list the view from the store instead, with no download.
#include "app/MainForm.h"

#include "chain/PipelineRules.h"
#include "content/ContentForm.h"

namespace vesk {

void TMainForm::DownloadBtClick() {
  const int Index = SiteListSelected();
  if (Index < 0 || !DownloadBt.get_sensitive())
    return;
  if (const std::optional<TLibraryView> View = ViewOfRow(Index))
    ShowView(*View);
  else
    FMessages.Post(WM_FEEDDOWNLOAD, Index);
}

void TMainForm::SiteListDblClick() { DownloadBtClick(); }

void TMainForm::WMFeedDownload(intptr_t Index) {
  // Two clicks can post twice before the first message disables the button.
  if (FLoader->ChainRunning())
    return;
  if (FContentForm && FContentForm->get_visible())
    FContentForm->Close();
  if (Index < 0 || Index >= SiteListCount())
    return;
  TFeed *Feed = (*FSiteStore->children()[static_cast<unsigned>(Index)])[FSiteColumns.Feed];
  if (!Feed)
    return;
  if (FRefresher->Refreshing(Feed->Address)) {
    // The feed is being fetched in the background: the visible chain follows that fetch instead
    // of asking the server twice at once.
    DownloadBt.set_sensitive(false);
    const std::string Address = Feed->Address;
    FRefresher->WhenFetched(Address, [this, Index, Address] {
      const TFeedSchedule *S = FRefresher->Schedule(Address);
      FJustFetched = S && S->LastError.empty() ? Address : std::string();
      DownloadBt.set_sensitive(true);
      FMessages.Post(WM_FEEDDOWNLOAD, Index);
    });
    return;
  }

  ClearItemList();
  const bool JustFetched = !FJustFetched.empty() && FJustFetched == Feed->Address;
  FJustFetched.clear();
  FLoader->Download(Feed->Address, JustFetched);
}

bool TMainForm::LoadDownloadedFile(const std::string &FileName) {
  if (FLoader->ChainRunning())
    return false;
  ClearItemList();
  return FLoader->LoadDownloadedFile(FileName);
}

void TMainForm::WMFeedLoad() { FLoader->Load(); }

void TMainForm::WMFeedParse() { FLoader->Parse(); }

} // namespace vesk
