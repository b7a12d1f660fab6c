/*
 * Takes a feed from an address or a file to a list of items, in steps that the host's message
 * queue keeps apart. Download sends the request and HttpCliRequestDone judges its end; WM_FEEDLOAD
 * then leads to Load, WM_FEEDPARSE to Parse, and WM_FEEDSHOW follows a good read. The steps share
 * the download file's name, the memory key FKey (empty when nothing is to be remembered) and the
 * flags saying which format was found. Failing paths release the file and call EndChain, which
 * frees the download button; a good read leaves the chain running when it posts WM_FEEDSHOW.
 */
#include "chain/FeedLoader.h"

#include "chain/PipelineRules.h"
#include "feedtext/AtomRdfReader.h"
#include "feedtext/ChainTexts.h"
#include "feedtext/FeedFile.h"
#include "feedtext/JsonFeedReader.h"
#include "feedtext/PageFeeds.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "net/URI.h"
#include "platform/Dialogs.h"
#include "support/BuiltinTexts.h"
#include "support/KeptCopy.h"
#include "support/Scrambler.h"
#include "support/Support.h"

#include <climits>
#include <ctime>
#include <unistd.h>

namespace vesk {

namespace {

// The host takes an int, so a length of 3000000000 is passed on as 2147483647; FProgressTag keeps
// the full value for working out positions.
int ClampTag(int64_t Tag) { return Tag > INT_MAX ? INT_MAX : static_cast<int>(Tag); }

// ", copy of 2026-12-14 10:00" (local time).
std::string CopyNote(int64_t KeptAt) {
  const std::time_t T = static_cast<std::time_t>(KeptAt);
  std::tm Local{};
  char Text[32] = "";
  if (localtime_r(&T, &Local))
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M", &Local);
  return std::string(", copy of ") + Text;
}

} // namespace

// The client is used again for later requests, so the fields are cleared when the proxy is off,
// and the name and password when it asks for none; otherwise the last request's values would still
// be sent.
void SetUpFeedRequest(THttpCli &Cli, const TProxy &Proxy, const std::string &Address) {
  if (Proxy.Enabled) {
    Cli.Proxy = Proxy.Address;
    Cli.ProxyPort = Proxy.Port;
    Cli.ProxyUsername = Proxy.Authenticate ? Proxy.Username : std::string();
    Cli.ProxyPassword = Proxy.Authenticate ? Proxy.Password : std::string();
  } else {
    Cli.Proxy.clear();
    Cli.ProxyPort.clear();
    Cli.ProxyUsername.clear();
    Cli.ProxyPassword.clear();
  }
  Cli.URL = EncodeFeedURL(Address);
  Cli.Agent = UnscrambleText(SUserAgent);
}

// Routes the client's and the document's events through the host's guard, when it has one. The
// inner handlers capture their arguments by reference, so the guard must run them before it
// returns and must not store them for later.
TFeedLoader::TFeedLoader(IDialogService &Dialogs, const TProxy &Proxy, const std::string &TempFolder, THost Host)
    : FDialogs(Dialogs), FProxy(Proxy), FTempFolder(TempFolder), FHost(std::move(Host)) {
  auto Guarded = [this](const std::function<void()> &Handler) {
    if (FHost.Guarded)
      FHost.Guarded(Handler);
    else
      Handler();
  };
  FHttpCli.OnDocBegin = [this, Guarded](int64_t Length) { Guarded([&] { HttpCliDocBegin(Length); }); };
  FHttpCli.OnDocData = [this, Guarded](int64_t Count) { Guarded([&] { HttpCliDocData(Count); }); };
  FHttpCli.OnDocEnd = [this, Guarded] { Guarded([&] { HttpCliDocEnd(); }); };
  FHttpCli.OnCookie = [this, Guarded](const std::string &Data, bool &Accept) {
    Guarded([&] { HttpCliCookie(Data, Accept); });
  };
  FHttpCli.OnRequestDone = [this, Guarded](THttpRequest Rq, uint16_t Err) {
    Guarded([&] { HttpCliRequestDone(Rq, Err); });
  };
  // A file loaded from disk has an empty FFeedAddress, so no stored login is looked up for it.
  FHttpCli.OnServerLogin = [this](TFeedLogin &Login) {
    return FPasswords && !FFeedAddress.empty() && FPasswords->Find(FFeedAddress, Login);
  };
  FXMLDoc.SignalAsyncLoad.connect([this, Guarded](int State) { Guarded([&] { XMLDocAsyncLoad(State); }); });
  FXMLDoc.SignalAfterOpen.connect([this, Guarded] { Guarded([&] { XMLDocAfterOpen(); }); });
  FXMLDoc.SignalLoadFailed.connect([this, Guarded] { Guarded([&] { XMLDocLoadFailed(); }); });
  FXMLDoc.SignalAfterClose.connect([this, Guarded] { Guarded([&] { XMLDocAfterClose(); }); });
}

TFeedLoader::~TFeedLoader() {
  FreeRssItems();
  DiscardDownload();
  TReaderMemory::DiscardCopy(FPending);
}

void TFeedLoader::DiscardDownload() {
  FTempFile.Close();
  if (!FTempFileName.empty() && ::access(FTempFileName.c_str(), F_OK) == 0)
    ::unlink(FTempFileName.c_str());
}

// Reads the settings once per chain, so a change made during a download doesn't mix two sets of
// formats. Both flags must be reset here: a leftover FJsonRead would make Parse take the items as
// read without looking at the document.
void TFeedLoader::StartReading(const std::string &Address) {
  const TReaderSettings Reader = FHost.ReaderSettings ? FHost.ReaderSettings() : TReaderSettings();
  FFormats = ParseFeedFormats(Reader.Formats);
  FDiscover = Reader.Discover;
  FFeedAddress = Address;
  FOtherFormat = false;
  FJsonRead = false;
}

void TFeedLoader::Download(const std::string &Address, bool JustFetched) {
  FHost.SetStatus(SDownloading);
  FreeRssItems();
  FChainRunning = true;
  StartReading(Address);
  FTempFileName = NewTempFileName(FTempFolder, FHost.ProcessMessages);
  FHost.EnableDownload(false);

  FHttpCli.RcvdStream = nullptr;
  SetUpFeedRequest(FHttpCli, FProxy, Address);
  // The key is the encoded URL, so it can be taken only after SetUpFeedRequest. Left empty, it
  // switches off validators, kept copies and recording for this chain.
  FKey = FMemory && FMemory->Available() ? FHttpCli.URL : std::string();
  FAskedPlain = false;
  FLoginsAsked = 0;
  FPlainAgreed = false;
  TReaderMemory::DiscardCopy(FPending);
  // A feed fetched a moment ago is listed from its kept copy without a request. Clearing the
  // controls also clears the status, so it is set again when there is no copy and the request goes
  // ahead.
  if (JustFetched && !FKey.empty()) {
    FValidators = FMemory->Validators(FKey);
    RestoreDownloadControls();
    if (ListKeptCopy(TReaderMemory::TListing::NotModified))
      return;
    FHost.SetStatus(SDownloading);
  }
  // An empty URL (an address without "://" or host) is refused here, so it ends as a failed start.
  if (!StartRequest(true)) {
    RestoreDownloadControls();
    EndChain();
    FDialogs.ShowInformation(SErrorDownloading);
  }
}

// FConditional records whether validators were really sent, because a 304 is taken as "not
// modified" only then. A feed without stored validators gives empty headers and so a plain
// request.
bool TFeedLoader::StartRequest(bool Conditional) {
  FValidators = FKey.empty() ? TValidators{} : FMemory->Validators(FKey);
  FHttpCli.RequestHeaders = Conditional ? ConditionalHeaders(FValidators) : THttpHeaders{};
  FConditional = !FHttpCli.RequestHeaders.Empty();
  return FHttpCli.GetASync();
}

void TFeedLoader::HttpCliDocBegin(int64_t ContentLength) {
  SetProgressTag(DownloadTag(ContentLength));
  if (FTempFile.Create(FTempFileName)) {
    FHttpCli.RcvdStream = [this](const char *Data, size_t Len) { return FTempFile.Write(Data, Len); };
  } else {
    // The request goes on without a receive stream; the button waits for its end. A file under
    // the name now is someone else's: nothing of the chain reads or deletes it.
    FTempFileName = OwnDownloadFile(FTempFile, FTempFileName);
    FHost.SetProgressPosition(0);
    FHost.SetStatus("");
    FDialogs.ShowInformation(SErrorSaving);
  }
}

void TFeedLoader::HttpCliDocData(int64_t RcvdCount) {
  ShowProgress(RcvdCount);
  FHost.SetStatus(DownloadingText(RcvdCount));
}

void TFeedLoader::HttpCliDocEnd() {
  // A stream still set means the file was opened in HttpCliDocBegin. Closing it here flushes the
  // body before HttpCliRequestDone measures the file.
  if (FHttpCli.RcvdStream) {
    FTempFile.Close();
    FHttpCli.RcvdStream = nullptr;
  }
}

void TFeedLoader::HttpCliCookie(const std::string &, bool &Accept) {
  // The client keeps it in its in-memory jar for later requests to the same host.
  Accept = true;
}

// Settles the file first, then goes through the cases in order: a login to retry, a 304, a good
// download, a failure. An empty FTempFileName after OwnDownloadFile means there is no file of
// ours, hence the tests before each unlink.
void TFeedLoader::HttpCliRequestDone(THttpRequest, uint16_t ErrCode) {
  if (FHttpCli.RcvdStream || FTempFile.IsOpen()) {
    FTempFile.Close(); // the body was cut off
    FHttpCli.RcvdStream = nullptr;
  }
  FTempFileName = OwnDownloadFile(FTempFile, FTempFileName);
  const int Status = FHttpCli.StatusCode();
  if (ErrCode == 0 && Status == 401 && RetryWithLogin())
    return;
  if (ErrCode == 0 && Status == 304 && FConditional) {
    // Not modified: the kept copy is the feed. The empty answer's file makes way for it.
    if (!FTempFileName.empty())
      ::unlink(FTempFileName.c_str());
    FValidators = ValidatorsAfter(Status, FHttpCli.ResponseHeaders(), FValidators);
    RestoreDownloadControls();
    if (ListKeptCopy(TReaderMemory::TListing::NotModified))
      return;
    // No kept copy to list: asked once more, without validators.
    if (!FAskedPlain) {
      FAskedPlain = true;
      if (FTempFileName.empty())
        FTempFileName = NewTempFileName(FTempFolder, FHost.ProcessMessages);
      FHost.SetStatus(SDownloading);
      if (StartRequest(false))
        return;
    }
    FDialogs.ShowInformation(DownloadOutcome(Status, ErrCode, -1).Message);
    EndChain();
    return;
  }
  const TDownloadOutcome Outcome = DownloadOutcome(Status, ErrCode, FileSizeOf(FTempFileName));
  if (!Outcome.Message.empty())
    FDialogs.ShowInformation(Outcome.Message);
  if (Outcome.RestoreControls)
    RestoreDownloadControls();
  if (Outcome.Good) {
    if (!FKey.empty()) {
      // Starts from empty validators, unlike the 304 case, so none of the older copy's can be
      // stored with the new body.
      FValidators = ValidatorsAfter(Status, FHttpCli.ResponseHeaders(), TValidators{});
      FHow = TReaderMemory::TListing::Downloaded;
      FPendingNote.clear();
      // The copy is set aside now because the chain deletes the download file later. It reaches
      // Record only once the feed has been read; a feed that proves unreadable has it dropped in
      // EndChain.
      FPending = FMemory->PrepareCopy(FTempFileName);
    }
    FHost.Post(WM_FEEDLOAD);
    return;
  }
  if (Outcome.DeleteFile && !FTempFileName.empty())
    ::unlink(FTempFileName.c_str());
  // After the failed download's box, the kept copy (when there is one) is listed.
  if (ListKeptCopy(TReaderMemory::TListing::KeptCopy))
    return;
  EndChain();
}

// Puts a copy of the remembered feed in the download's place and lets the normal chain read it.
// False means nothing was posted and the caller must carry on. How is kept for Record, and only
// KeptCopy adds the note with the copy's time.
bool TFeedLoader::ListKeptCopy(TReaderMemory::TListing How) {
  if (FKey.empty())
    return false;
  const std::string Kept = FMemory->KeptCopy(FKey);
  if (Kept.empty())
    return false;
  // The name is free again once a failed download's file is gone; a name someone else took is not.
  if (FTempFileName.empty())
    FTempFileName = NewTempFileName(FTempFolder, FHost.ProcessMessages);
  // The kept copy itself never becomes the download file, which the chain deletes at its end.
  if (!CopyToNewFile(Kept, FTempFileName))
    return false;
  FHow = How;
  FPendingNote = How == TReaderMemory::TListing::KeptCopy ? CopyNote(FMemory->KeptAt(FKey)) : std::string();
  FHost.Post(WM_FEEDLOAD);
  return true;
}

void TFeedLoader::DropPending() { TReaderMemory::DiscardCopy(FPending); }

// Enters the chain at Load with a file already on disk, and refuses while another chain runs. The
// file becomes the chain's own and is deleted by ReleaseDownload. The empty address and key mean
// no page search, no recording and no FeedRead call.
bool TFeedLoader::LoadDownloadedFile(const std::string &FileName) {
  if (FChainRunning)
    return false;
  FreeRssItems();
  FChainRunning = true;
  StartReading("");
  FHost.EnableDownload(false);
  FKey.clear();
  FTempFileName = FileName;
  FHost.Post(WM_FEEDLOAD);
  return true;
}

void TFeedLoader::Load() {
  FHost.SetStatus(SReading);
  FHost.ProcessMessages();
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
    SetProgressTag(4);
    // The document takes the lines over; FRssText stays held until the document closes.
    FXMLDoc.SetKeepBlanks(false);
    FXMLDoc.SetText(std::move(*FRssText));
    FXMLDoc.Activate();
    if (!FXMLDoc.Active())
      XMLDocLoadFailed();
    return;
  }
  // True means the other format has taken over, including any error box of its own, so nothing
  // more is shown here.
  if (Result == rcNoRssFormat && LoadOtherFormat())
    return;
  // Looks into the file, so it must come before ReleaseDownload deletes it.
  const TOtherFeedKind Off = Result == rcNoRssFormat ? FileFormatOff(FTempFileName, FFormats) : okNone;
  FDialogs.ShowPlain(Result == rcFileNotFound ? SErrorFileNotFound : SErrorNoRss);
  // The status line says why: the box's text, and the format the settings leave off.
  FHost.SetStatus(Result == rcFileNotFound ? SErrorFileNotFound
                  : Off != okNone          ? std::string(SErrorNoRss) + " " + FormatOffText(Off)
                                           : SErrorNoRss);
  ReleaseDownload();
  EndChain();
  // Called after EndChain, so the host is free to start a new download from it.
  if (Off != okNone && FHost.FormatOff)
    FHost.FormatOff(FFeedAddress, Off);
}

// Tries JSON, then the other XML formats, then a feed linked from a web page. False leaves the
// download file in place, as Load still needs it to explain the refusal.
bool TFeedLoader::LoadOtherFormat() {
  if (!FFormats.AnyBeyondRss() && !FDiscover)
    return false;
  std::string Bytes;
  if (!ReadFeedBytes(FTempFileName, Bytes))
    return false;
  if (FFormats.Json && LooksLikeJson(Bytes.data(), Bytes.size())) {
    ReadJsonDownload(Bytes);
    return true;
  }
  if (SniffOtherFeed(Bytes.data(), Bytes.size(), FFormats) != okNone) {
    FOtherFormat = true;
    SetProgressTag(4);
    FXMLDoc.SetKeepBlanks(true);
    FXMLDoc.SetXml(Bytes);
    // Swapping with an empty string gives the memory back at once, which clear() need not do.
    std::string().swap(Bytes);
    FXMLDoc.Activate();
    if (!FXMLDoc.Active())
      XMLDocLoadFailed();
    return true;
  }
  TPageFeed Feed;
  if (!FDiscover || FFeedAddress.empty() || !FindPageFeed(Bytes, FHttpCli.URL, FFormats, Feed) ||
      !FDialogs.Confirm(PageFeedQuestion(Feed)))
    return false;
  // The page's file is released and its chain ended before Download picks a new file name and
  // starts afresh. UsePageFeed also has to come first, because Download overwrites FFeedAddress.
  ReleaseDownload();
  EndChain();
  if (FHost.UsePageFeed)
    FHost.UsePageFeed(FFeedAddress, Feed.Address);
  Download(Feed.Address);
  return true;
}

// Fills the head and items directly, so the file can go at once. FJsonRead then tells Parse that
// there is no document to read, and the chain still passes through WM_FEEDPARSE like the other
// formats.
void TFeedLoader::ReadJsonDownload(std::string &Bytes) {
  // Read at once: a JSON feed has no document to load over idle turns.
  const std::string Base = FFeedAddress.empty() ? std::string() : FHttpCli.URL;
  const TJsonFeedResult Json = ReadJsonFeed(Bytes, Base, FRssHead, FRssItems);
  std::string().swap(Bytes);
  ReleaseDownload();
  if (!Json.Ok) {
    FDialogs.ShowPlain(Json.Message);
    EndChain();
    return;
  }
  FJsonRead = true;
  FHost.Post(WM_FEEDPARSE);
}

void TFeedLoader::XMLDocAsyncLoad(int State) { ShowProgress(State); }

void TFeedLoader::XMLDocAfterOpen() {
  FHost.SetProgressPosition(0);
  FHost.Post(WM_FEEDPARSE);
}

void TFeedLoader::XMLDocLoadFailed() {
  FHost.SetProgressPosition(0);
  FDialogs.ShowPlain(SErrorLoadXml);
  // Nothing of a failed load is kept: the text and the download file go now.
  FXMLDoc.ClearText();
  ReleaseDownload();
  EndChain();
}

// For a document that opened, the text and the file are held until this point, not dropped after
// parsing.
void TFeedLoader::XMLDocAfterClose() { ReleaseDownload(); }

TRssReadProgress TFeedLoader::ReadProgress() {
  TRssReadProgress Progress;
  Progress.SetTag = [this](int Tag) { SetProgressTag(Tag); };
  Progress.ShowProgress = [this](int Value) { ShowProgress(Value); };
  Progress.ResetPosition = [this] { FHost.SetProgressPosition(0); };
  return Progress;
}

// Common end of the three readers. FListedKey and FListingNote are set here and not earlier, so
// they describe items that were really read. Without a key nothing is recorded and FUnread gets
// one false per item: three items give three entries, so it can be indexed like the items.
void TFeedLoader::ReadingSucceeded() {
  FListedKey = FKey;
  FListingNote = FPendingNote;
  if (FRssItems && !FKey.empty())
    FMemory->Record(FKey, FHow, FValidators, FPending, FRssHead, *FRssItems, FUnread);
  else
    FUnread.assign(FRssItems ? FRssItems->size() : 0, false);
  if (FHost.FeedRead && !FFeedAddress.empty())
    FHost.FeedRead(FFeedAddress, FRssHead);
  FHost.Post(WM_FEEDSHOW);
}

void TFeedLoader::ParseOtherFormat() {
  TOtherReadResult Result;
  try {
    // Relative links left over are resolved against the address requested.
    const std::string Base = FFeedAddress.empty() ? std::string() : FHttpCli.URL;
    Result = ReadOtherFeedDocument(FXMLDoc, FFormats, Base, FRssHead, FRssItems, ReadProgress());
  } catch (...) {
    // The chain is ended before the error travels on, or the download button would stay disabled.
    EndChain();
    throw;
  }
  if (Result == orOk) {
    ReadingSucceeded();
    return;
  }
  FDialogs.ShowPlain(SErrorNoRss);
  EndChain();
}

void TFeedLoader::Parse() {
  if (FJsonRead) {
    ReadingSucceeded();
    return;
  }
  if (FOtherFormat) {
    ParseOtherFormat();
    return;
  }
  TRssReadResult Result;
  try {
    Result = ReadRssDocument(FXMLDoc, FRssHead, FRssItems, ReadProgress());
  } catch (...) {
    EndChain();
    throw;
  }
  if (Result == rrOk) {
    ReadingSucceeded();
    return;
  }
  FDialogs.ShowPlain(RssRefusalText(Result));
  EndChain();
}

void TFeedLoader::SetProgressTag(int64_t Tag) {
  FProgressTag = Tag;
  FHost.SetProgressTag(ClampTag(Tag));
}

void TFeedLoader::ShowProgress(int64_t Value) {
  const int Position = ProgressPosition(Value, FProgressTag);
  // A negative position means there is nothing to show, and the bar stays where it is.
  if (Position >= 0)
    FHost.SetProgressPosition(Position);
}

// The marks, key and note describe the items, so they are cleared together with them.
void TFeedLoader::FreeRssItems() {
  FRssItems.reset();
  FUnread.clear();
  FListedKey.clear();
  FListingNote.clear();
}

void TFeedLoader::ReleaseDownload() {
  FRssText.reset();
  FTempFile.Close();
  if (!FTempFileName.empty())
    ::unlink(FTempFileName.c_str()); // a failure to delete is ignored
}

void TFeedLoader::RestoreDownloadControls() {
  FHost.SetProgressPosition(0);
  FHost.SetStatus("");
}

// Deletes no download file and keeps the items; a caller that is finished with the file releases
// it itself beforehand.
void TFeedLoader::EndChain() {
  DropPending();
  FChainRunning = false;
  FHost.EnableDownload(true);
}

} // namespace vesk
