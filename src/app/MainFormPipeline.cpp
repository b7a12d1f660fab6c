// The loading chain: WM_FEEDDOWNLOAD starts the download, the HTTP client's events store the body
// in the temporary file, WM_FEEDLOAD checks and repairs the text and loads it into the XML
// document, WM_FEEDPARSE reads it. DownloadBt stays disabled from the start of a download to the
// chain's end, good or failed, so a second chain never shares the first one's state.
#include "app/MainForm.h"

#include "app/PipelineRules.h"
#include "content/ContentForm.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "net/URI.h"
#include "support/BuiltinTexts.h"
#include "support/Globals.h"
#include "support/Scrambler.h"
#include "support/Support.h"

#include <climits>
#include <unistd.h>

namespace vesk {

namespace {

int ClampTag(int64_t Tag) { return Tag > INT_MAX ? INT_MAX : static_cast<int>(Tag); }

} // namespace

void TMainForm::DownloadBtClick() {
  const int Index = SiteListSelected();
  if (Index >= 0 && DownloadBt.get_sensitive())
    FMessages.Post(WM_FEEDDOWNLOAD, Index);
}

void TMainForm::SiteListDblClick() { DownloadBtClick(); }

void TMainForm::WMFeedDownload(intptr_t Index) {
  // Two clicks can post twice before the first message disables the button.
  if (FChainRunning)
    return;
  if (FContentForm && FContentForm->get_visible())
    FContentForm->Close();
  if (Index < 0 || Index >= SiteListCount())
    return;
  TFeed *Feed = (*FSiteStore->children()[static_cast<unsigned>(Index)])[FSiteColumns.Feed];
  if (!Feed)
    return;

  FFillingItems = true;
  FItemStore->clear();
  FFillingItems = false;
  ItemsLabel.set_text(SDownloading);
  FreeRssItems();
  FChainRunning = true;
  FTempFileName = NewTempFileName([] { ProcessMessages(); });
  DownloadBt.set_sensitive(false);

  HttpCli.RcvdStream = nullptr;
  if (Proxy.Enabled) {
    HttpCli.Proxy = Proxy.Address;
    HttpCli.ProxyPort = Proxy.Port;
    HttpCli.ProxyUsername = Proxy.Authenticate ? Proxy.Username : std::string();
    HttpCli.ProxyPassword = Proxy.Authenticate ? Proxy.Password : std::string();
  } else {
    HttpCli.Proxy.clear();
    HttpCli.ProxyPort.clear();
    HttpCli.ProxyUsername.clear();
    HttpCli.ProxyPassword.clear();
  }
  HttpCli.URL = EncodeFeedURL(Feed->Address);
  HttpCli.Agent = UnscrambleText(SUserAgent);
  // An empty URL (an address without "://" or host) is refused here, so it ends as a failed start.
  if (!HttpCli.GetASync()) {
    RestoreDownloadControls();
    EndChain();
    FDialogs.ShowInformation(SErrorDownloading);
  }
}

void TMainForm::HttpCliDocBegin(int64_t ContentLength) {
  FProgressTag = DownloadTag(ContentLength);
  ProgressBar.Tag = ClampTag(FProgressTag);
  if (FTempFile.Create(FTempFileName)) {
    HttpCli.RcvdStream = [this](const char *Data, size_t Len) { return FTempFile.Write(Data, Len); };
  } else {
    // The request goes on without a receive stream; the button waits for its end. A file under
    // the name now is someone else's: nothing of the chain reads or deletes it.
    FTempFileName = OwnDownloadFile(FTempFile, FTempFileName);
    ProgressBar.SetPosition(0);
    ItemsLabel.set_text("");
    FDialogs.ShowInformation(SErrorSaving);
  }
}

void TMainForm::HttpCliDocData(int64_t RcvdCount) {
  ShowProgress(RcvdCount);
  ItemsLabel.set_text(DownloadingText(RcvdCount));
}

void TMainForm::HttpCliDocEnd() {
  if (HttpCli.RcvdStream) {
    FTempFile.Close();
    HttpCli.RcvdStream = nullptr;
  }
}

void TMainForm::HttpCliCookie(const std::string &, bool &Accept) {
  // The client keeps it in its in-memory jar for later requests to the same host.
  Accept = true;
}

void TMainForm::HttpCliRequestDone(THttpRequest, uint16_t ErrCode) {
  if (HttpCli.RcvdStream || FTempFile.IsOpen()) {
    FTempFile.Close(); // the body was cut off
    HttpCli.RcvdStream = nullptr;
  }
  FTempFileName = OwnDownloadFile(FTempFile, FTempFileName);
  const TDownloadOutcome Outcome = DownloadOutcome(HttpCli.StatusCode(), ErrCode, FileSizeOf(FTempFileName));
  if (!Outcome.Message.empty())
    FDialogs.ShowInformation(Outcome.Message);
  if (Outcome.RestoreControls)
    RestoreDownloadControls();
  if (Outcome.Good) {
    FMessages.Post(WM_FEEDLOAD);
    return;
  }
  if (Outcome.DeleteFile && !FTempFileName.empty())
    ::unlink(FTempFileName.c_str());
  EndChain();
}

bool TMainForm::LoadDownloadedFile(const std::string &FileName) {
  if (FChainRunning)
    return false;
  FFillingItems = true;
  FItemStore->clear();
  FFillingItems = false;
  FreeRssItems();
  FChainRunning = true;
  DownloadBt.set_sensitive(false);
  FTempFileName = FileName;
  FMessages.Post(WM_FEEDLOAD);
  return true;
}

void TMainForm::WMFeedLoad() {
  ItemsLabel.set_text(SReading);
  ProcessMessages();
  FRssText = std::make_unique<TLineList>();
  int Result;
  try {
    Result = CheckRssFile(FTempFileName, *FRssText);
  } catch (...) {
    // An unreadable file: its error reaches the error box; nothing of it is kept.
    ReleaseDownload();
    EndChain();
    throw;
  }
  if (Result == rcOk) {
    FProgressTag = 4;
    ProgressBar.Tag = 4;
    // The document takes the lines over; FRssText stays held until the document closes.
    XMLDoc.SetText(std::move(*FRssText));
    XMLDoc.Activate();
    if (!XMLDoc.Active())
      XMLDocLoadFailed();
    return;
  }
  FDialogs.ShowPlain(Result == rcFileNotFound ? SErrorFileNotFound : SErrorNoRss);
  ReleaseDownload();
  EndChain();
}

void TMainForm::XMLDocAsyncLoad(int State) { ShowProgress(State); }

void TMainForm::XMLDocAfterOpen() {
  ProgressBar.SetPosition(0);
  FMessages.Post(WM_FEEDPARSE);
}

void TMainForm::XMLDocLoadFailed() {
  ProgressBar.SetPosition(0);
  FDialogs.ShowPlain(SErrorLoadXml);
  // Nothing of a failed load is kept: the text and the download file go now.
  XMLDoc.ClearText();
  ReleaseDownload();
  EndChain();
}

void TMainForm::XMLDocAfterClose() { ReleaseDownload(); }

void TMainForm::WMFeedParse() {
  TRssReadProgress Progress;
  Progress.SetTag = [this](int Tag) {
    FProgressTag = Tag;
    ProgressBar.Tag = Tag;
  };
  Progress.ShowProgress = [this](int Value) { ShowProgress(Value); };
  Progress.ResetPosition = [this] { ProgressBar.SetPosition(0); };
  TRssReadResult Result;
  try {
    Result = ReadRssDocument(XMLDoc, FRssHead, FRssItems, Progress);
  } catch (...) {
    EndChain();
    throw;
  }
  if (Result == rrOk) {
    FMessages.Post(WM_FEEDSHOW);
    return;
  }
  FDialogs.ShowPlain(RssRefusalText(Result));
  EndChain();
}

void TMainForm::ShowProgress(int64_t Value) {
  const int Position = ProgressPosition(Value, FProgressTag);
  if (Position >= 0)
    ProgressBar.SetPosition(Position);
}

void TMainForm::FreeRssItems() { FRssItems.reset(); }

void TMainForm::ReleaseDownload() {
  FRssText.reset();
  FTempFile.Close();
  if (!FTempFileName.empty())
    ::unlink(FTempFileName.c_str()); // a failure to delete is ignored
}

void TMainForm::RestoreDownloadControls() {
  ProgressBar.SetPosition(0);
  ItemsLabel.set_text("");
}

void TMainForm::EndChain() {
  FChainRunning = false;
  DownloadBt.set_sensitive(true);
}

} // namespace vesk
