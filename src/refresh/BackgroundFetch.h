// One feed fetched in the background: a cookieless HTTP client (the chain's proxy, agent and size
// cap) stores the body in a temporary file, then the pre-check, load and read run on a worker
// thread, and the result comes back on the main loop. Nothing of the window is touched.
//
// Order: Start, then exactly one Done on the main loop (never from inside Start), unless the
// object is destroyed first; then nothing follows, and a reading still running on its worker
// finishes there and its file is deleted.
#pragma once

#include "feedtext/FeedFormats.h"
#include "feedtext/RssRecords.h"
#include "net/Download.h"
#include "net/FeedPasswords.h"
#include "net/FeedSchedule.h"
#include "platform/HttpCli.h"
#include "support/SettingsRecords.h"

#include <functional>
#include <memory>
#include <string>

namespace vesk {

struct TFetchedFeed {
  TFetchResult Result;
  THttpHeaders ResponseHeaders; // the final answer's, as received
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items; // the items of a good 200; absent otherwise
  // The downloaded body, while Done runs (a handler may move it away to keep it); deleted after.
  std::string BodyFile;
};

class TBackgroundFetch {
public:
  using TDone = std::function<void(TFetchedFeed &Fetched)>;

  // Proxy and TempFolder must outlive this object.
  TBackgroundFetch(const TProxy &Proxy, const std::string &TempFolder);
  ~TBackgroundFetch();
  TBackgroundFetch(const TBackgroundFetch &) = delete;
  TBackgroundFetch &operator=(const TBackgroundFetch &) = delete;

  // Starts fetching Address with the extra header lines given, to be read as RSS or, where the
  // pre-check refuses it, as one of Formats; false (and no Done) while a fetch runs or the address
  // can't be asked for.
  bool Start(const std::string &Address, const THttpHeaders &Headers, const TFeedFormats &Formats, TDone Done);
  bool Busy() const { return FBusy; }
  // The client, for its settings (time limit).
  THttpCli &HttpCli() { return FHttpCli; }
  // The kept logins given to a server that asks (never asking the user); null: none. Not owned.
  void SetPasswords(TFeedPasswords *Passwords) { FPasswords = Passwords; }

private:
  struct TShared; // what the worker's answer needs to find this object, if it still lives
  void RequestDone(uint16_t ErrCode);
  void Deliver(std::unique_ptr<TFetchedFeed> Fetched);

  const TProxy &FProxy;
  const std::string &FTempFolder;
  TDone FDone;
  TFeedFormats FFormats; // the running fetch's
  std::string FAddress;  // the running fetch's
  TFeedPasswords *FPasswords = nullptr;
  bool FBusy = false;
  std::unique_ptr<TFetchedFeed> FFetched;
  std::shared_ptr<TShared> FShared;
  TTempFile FFile; // the body while it arrives
  THttpCli FHttpCli;
};

} // namespace vesk
