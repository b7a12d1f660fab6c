// The loading chain: WM_FEEDDOWNLOAD starts the download, the HTTP client's events store the body
// in the temporary file, WM_FEEDLOAD checks and repairs the text and loads it into the XML
// document, WM_FEEDPARSE reads it into the records that WM_FEEDSHOW lists. TFeedLoader owns the
// chain's state (the HTTP client, the download file, the XML document, the rebuilt lines, the
// records, the progress tag and the running state) and reaches the window through THost; the
// window's message handlers call its stages. The download button stays disabled from the start
// of a download to the chain's end, good or failed, so a second chain never shares the first
// one's state.
#pragma once

#include "library/ReaderMemory.h"
#include "feedtext/AtomRdfReader.h"
#include "feedtext/FeedFormats.h"
#include "feedtext/RssReader.h"
#include "feedtext/RssRecords.h"
#include "net/Download.h"
#include "net/FeedPasswords.h"
#include "net/Validators.h"
#include "platform/HttpCli.h"
#include "platform/XmlDocument.h"
#include "support/LineList.h"
#include "support/ReaderSettings.h"
#include "support/SettingsRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class IDialogService;

// What every feed request carries: the proxy in force (none when the settings say so), the URL
// made from Address, the built-in agent.
void SetUpFeedRequest(THttpCli &Cli, const TProxy &Proxy, const std::string &Address);

class TFeedLoader {
public:
  // What the window does for the chain.
  struct THost {
    std::function<void(unsigned Message)> Post;             // posts a stage's message to the window
    std::function<void(const std::string &Text)> SetStatus; // the status line (ItemsLabel)
    std::function<void(int Tag)> SetProgressTag;            // the progress bar's Tag
    std::function<void(int Position)> SetProgressPosition;
    std::function<void(bool Enabled)> EnableDownload; // DownloadBt
    std::function<void()> ProcessMessages;            // lets pending repaints run
    // Runs an event handler of the HTTP client or the document; an exception escaping it
    // reaches the error box.
    std::function<void(const std::function<void()> &Handler)> Guarded;
    // The [Reader] preferences, asked at the start of each chain; when empty, RSS only.
    std::function<TReaderSettings()> ReaderSettings;
    // The user took the feed a downloaded page names: the feed at OldAddress is to have NewAddress
    // (saved as an edit is); the chain then downloads NewAddress.
    std::function<void(const std::string &OldAddress, const std::string &NewAddress)> UsePageFeed;
    // The feed at Address was refused only because the settings leave its format off (after the
    // box, with the chain ended).
    std::function<void(const std::string &Address, TOtherFeedKind Kind)> FormatOff;
    // A good reading of the feed at Address, before its items are listed.
    std::function<void(const std::string &Address, const TRssHead &Head)> FeedRead;
    // The feed's server wants a login: the dialog asks the user; false when cancelled.
    std::function<bool(TLoginQuestion &Question)> AskLogin;
  };

  // Proxy and TempFolder are read at each download; they and Dialogs must outlive this object.
  TFeedLoader(IDialogService &Dialogs, const TProxy &Proxy, const std::string &TempFolder, THost Host);
  ~TFeedLoader(); // a download file left behind goes

  TFeedLoader(const TFeedLoader &) = delete;
  TFeedLoader &operator=(const TFeedLoader &) = delete;

  // The reader's memory the chain consults and records in; null (the default): none. Not owned.
  void SetMemory(TReaderMemory *Memory) { FMemory = Memory; }
  // The feeds' logins, given to a server that asks and kept after the dialog; null (the default):
  // a 401 stands as it came. Not owned.
  void SetPasswords(TFeedPasswords *Passwords) { FPasswords = Passwords; }

  // WM_FEEDDOWNLOAD's part once the window has found the feed: starts the download of Address.
  // With a memory, a feed that has validators is asked conditionally; a 304 lists the kept copy,
  // and a failed download lists it after its box.
  // JustFetched: a background fetch of this feed has just ended well, so its kept copy is listed as
  // after a 304 and the server is not asked again (asked only when there is no copy to list).
  void Download(const std::string &Address, bool JustFetched = false);
  // Starts the chain at its load stage with a file already downloaded (tools and benchmarks);
  // the file is deleted at the end as a download's would be. False while a chain runs.
  bool LoadDownloadedFile(const std::string &FileName);
  // WM_FEEDLOAD: the pre-check and the start of the XML load.
  void Load();
  // WM_FEEDPARSE: the reading into the records.
  void Parse();
  // The chain's end, good or failed: the download button comes back.
  void EndChain();

  // The progress bar's position for Value of the stage's Tag; SetProgressTag sets that Tag.
  void ShowProgress(int64_t Value);
  void SetProgressTag(int64_t Tag);
  void FreeRssItems();
  void ReleaseDownload();
  // Closes the download file and deletes it when it is still there (the window's end).
  void DiscardDownload();

  const TRssItemList *RssItems() const { return FRssItems.get(); }
  // Per item of RssItems: unread (false for all without a memory).
  const std::vector<bool> &Unread() const { return FUnread; }
  // The memory key of the feed whose items are listed; empty when they came from a plain file.
  const std::string &ListedKey() const { return FListedKey; }
  // What the status line adds after the count: the kept copy's date when it was listed after a
  // failed download; else empty.
  const std::string &ListingNote() const { return FListingNote; }
  const TRssHead &RssHead() const { return FRssHead; }
  const std::string &TempFileName() const { return FTempFileName; }
  bool RssTextHeld() const { return FRssText != nullptr; }
  bool ChainRunning() const { return FChainRunning; }
  int64_t ProgressTag() const { return FProgressTag; }
  // The chain's HTTP client, for settings such as its time limit.
  THttpCli &HttpCli() { return FHttpCli; }

private:
  void HttpCliDocBegin(int64_t ContentLength);
  void HttpCliDocData(int64_t RcvdCount);
  void HttpCliDocEnd();
  void HttpCliCookie(const std::string &Data, bool &Accept);
  void HttpCliRequestDone(THttpRequest RqType, uint16_t ErrCode);
  void XMLDocAsyncLoad(int State);
  void XMLDocAfterOpen();
  void XMLDocAfterClose();
  void XMLDocLoadFailed();
  void RestoreDownloadControls();
  // Starts the request for FAddress; Conditional sends the kept validators. False when it can't start.
  bool StartRequest(bool Conditional);
  // Makes the download file a copy of the kept copy and posts WM_FEEDLOAD; false when there is no
  // kept copy or the copy can't be made.
  bool ListKeptCopy(TReaderMemory::TListing How);
  // The chain ends without a listing: a prepared kept copy goes.
  void DropPending();
  // The chain's start: the formats and discovery in force for it, and the feed's address.
  void StartReading(const std::string &Address);
  // A download the pre-check refused as no RSS: its read as a JSON feed or load as Atom or RDF, or
  // the question about the feed a page names, when the settings ask for them. False when the design's box is to follow.
  bool LoadOtherFormat();
  void ParseOtherFormat();
  // A download that starts as JSON, with JSON Feed read: read into the records now, then
  // WM_FEEDPARSE lists it; a fault shows its sentence and ends the chain.
  void ReadJsonDownload(std::string &Bytes);
  TRssReadProgress ReadProgress();
  void ReadingSucceeded();
  // A 401 of the feed's own server: asks as the rules say (plain http first, then the login, at most
  // twice per download the user started) and starts the request again. False when the answer stands.
  bool RetryWithLogin();

  IDialogService &FDialogs;
  const TProxy &FProxy;
  const std::string &FTempFolder;
  THost FHost;

  std::unique_ptr<TLineList> FRssText; // absent between downloads
  TRssHead FRssHead;
  std::unique_ptr<TRssItemList> FRssItems; // absent until a reading finds a channel
  std::string FTempFileName;
  TTempFile FTempFile;        // the receive stream while a body is stored
  int64_t FProgressTag = 0;   // the stage's denominator (64-bit: downloads past 21 MB)
  bool FChainRunning = false; // from WMFeedDownload to the chain's last stage
  // The memory's part of the chain in progress.
  TReaderMemory *FMemory = nullptr;
  std::string FKey; // the feed's memory key; empty: nothing is recorded
  TReaderMemory::TListing FHow = TReaderMemory::TListing::Downloaded;
  TValidators FValidators;   // to keep with this listing
  bool FConditional = false; // the request sent validators
  bool FAskedPlain = false;  // a 304 without a kept copy was asked again
  std::string FPending;      // a good download's copy waiting for the listing
  std::string FPendingNote;  // the status line's note for this listing
  std::vector<bool> FUnread;
  std::string FListedKey, FListingNote;
  TFeedFormats FFormats;      // read at each chain's start
  bool FDiscover = false;
  std::string FFeedAddress;  // the feed being read (empty for a file handed over)
  bool FOtherFormat = false; // the document loaded is Atom or RDF
  TFeedPasswords *FPasswords = nullptr;
  int FLoginsAsked = 0;      // login dialogs shown since the user started this download
  bool FPlainAgreed = false; // ...and the yes to a password over plain http given meanwhile
  bool FJsonRead = false;    // the records hold a JSON feed read, waiting for WM_FEEDPARSE
  // Last, so they go first: no event of theirs reaches a state already gone.
  THttpCli FHttpCli;
  TXmlDocument FXMLDoc;
};

} // namespace vesk
