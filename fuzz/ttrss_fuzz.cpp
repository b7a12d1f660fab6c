// Tiny Tiny RSS answers of any bytes through the sync client: the first byte picks the call, the
// rest is every answer the server gives (after a good login for calls that need one). The client
// must return a fault value with a sentence (never throw, never show the password) and stop
// within its page and retry bounds.
#include "FuzzSupport.h"
#include "sync/TtrssClient.h"

namespace {

const char *const Password = "fuzz-Secret-77";

class TFuzzPost : public vesk::TJsonPost {
public:
  TFuzzPost(std::string Answer, bool GoodLogin) : FAnswer(std::move(Answer)), FGoodLogin(GoodLogin) {}
  vesk::TJsonPostAnswer Post(const std::string &Body) override {
    ++Requests;
    if (FGoodLogin && Body.find("\"op\":\"login\"") != std::string::npos)
      return {vesk::TJsonPostFault::None, 200, R"({"seq":0,"status":0,"content":{"session_id":"s","api_level":15}})"};
    return {vesk::TJsonPostFault::None, 200, FAnswer};
  }
  std::size_t Requests = 0;

private:
  std::string FAnswer;
  bool FGoodLogin;
};

void CheckFault(const vesk::TSyncError &E) {
  if (!E) {
    VESK_FUZZ_CHECK(E.Text.empty());
    return;
  }
  VESK_FUZZ_CHECK(!E.Text.empty() && E.Text.back() == '.');
  VESK_FUZZ_CHECK(E.Text.find(Password) == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  if (Size == 0)
    return 0;
  const int Call = Data[0] % 8;
  TFuzzPost Post(fuzz::Text(Data + 1, Size - 1), Call != 0);
  TTtrssClient Client(Post, "fuzz", Password);
  std::size_t MaxRequests = 3; // a call, one new login, one retry
  switch (Call) {
  case 0:
    CheckFault(Client.Login());
    MaxRequests = 1;
    break;
  case 1: {
    std::vector<TSyncFeed> Feeds;
    const TSyncError E = Client.GetFeeds(Feeds);
    CheckFault(E);
    if (E)
      VESK_FUZZ_CHECK(Feeds.empty());
    for (const TSyncFeed &F : Feeds)
      VESK_FUZZ_CHECK(F.Id >= 0 && !F.Url.empty());
    break;
  }
  case 2: {
    THeadlineQuery Query;
    Query.MaxHeadlines = 450;
    std::vector<TSyncHeadline> Headlines;
    const TSyncError E = Client.GetHeadlines(Query, Headlines);
    CheckFault(E);
    if (E)
      VESK_FUZZ_CHECK(Headlines.empty());
    VESK_FUZZ_CHECK(Headlines.size() <= Query.MaxHeadlines);
    for (const TSyncHeadline &H : Headlines)
      VESK_FUZZ_CHECK(H.Id >= 0);
    MaxRequests = 3 * 3; // three pages reach the limit
    break;
  }
  case 3: {
    long long Id = -1;
    const TSyncError E = Client.SubscribeToFeed("http://example.com/feed", Id);
    CheckFault(E);
    VESK_FUZZ_CHECK(E ? Id == 0 : Id > 0);
    break;
  }
  case 4:
    CheckFault(Client.UpdateArticles({1, 2, 3}, TSyncMark::Unread, false));
    break;
  case 5:
    CheckFault(Client.UnsubscribeFeed(4));
    break;
  case 6: {
    bool LoggedIn = false;
    CheckFault(Client.Login());
    CheckFault(Client.IsLoggedIn(LoggedIn));
    CheckFault(Client.Logout());
    VESK_FUZZ_CHECK(!Client.HasSession());
    break;
  }
  default:
    CheckFault(Client.UpdateFeed(4));
    break;
  }
  VESK_FUZZ_CHECK(Post.Requests <= MaxRequests + 1); // and the first login
  return 0;
}
