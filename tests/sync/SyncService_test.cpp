// The sync service over the stand-in server: the first sync brings the server's feeds and items,
// a later one with nothing new asks a constant few requests, subscriptions go both ways, the queue
// goes first in batches of 200 and none twice, a mark made here is never undone by a pull, and
// every fault (malformed answers at each step, a busy server, a wrong password) leaves the store
// as it was and says so in one sentence.
#include "sync/SyncService.h"

#include "refresh/RefreshStore.h"
#include "sync/SyncSchedule.h"
#include "sync/SyncTestKit.h"

#include <glib.h>

#include <chrono>
#include <set>
#include <thread>

namespace vesk {
namespace {

using nlohmann::json;
using test::Sites;
using test::TFakeTtrss;
using test::TSyncReader;

const std::string FeedA = "http://news.example/a.xml";
const std::string FeedB = "http://news.example/b.xml";

std::string Sha1(const std::string &Text) {
  gchar *Hex = g_compute_checksum_for_string(G_CHECKSUM_SHA1, Text.c_str(), -1);
  std::string S = Hex;
  g_free(Hex);
  return S;
}
// The guid tt-rss keeps for an item whose own guid (or link) is Own.
std::string ServerGuid(const std::string &Own) {
  return json{{"ver", 2}, {"uid", "1"}, {"hash", "SHA1:" + Sha1(Own)}}.dump();
}

void ExpectSentence(const TSyncError &E) {
  ASSERT_TRUE(E) << "a fault was expected";
  EXPECT_FALSE(E.Text.empty());
  EXPECT_EQ(E.Text.back(), '.') << E.Text;
  EXPECT_EQ(E.Text.find("secret"), std::string::npos) << E.Text;
}

struct SyncService : ::testing::Test {
  TFakeTtrss Server;
  TSyncReader Reader{Server};
  long long A = 0;
  std::vector<long long> Articles;

  // The server holds feed A with three articles; the reader has synced it once.
  void Synced() {
    A = Server.AddFeed(FeedA, "Feed A");
    for (const char *T : {"one", "two", "three"})
      Articles.push_back(Server.AddArticle(A, T, std::string("http://news.example/") + T, ServerGuid(T), 1700000000));
    Server.Articles[Articles[1]].Unread = false;
    Server.Articles[Articles[2]].Starred = true;
    const TSyncOutcome O = Reader.Service->Sync({});
    ASSERT_FALSE(O.Error) << O.Error.Text;
    ASSERT_EQ(O.FeedsToAdd.size(), 1u);
    EXPECT_EQ(O.FeedsToAdd[0].Address, FeedA);
    EXPECT_EQ(O.FeedsToAdd[0].Name, "Feed A");
    EXPECT_EQ(O.ItemsAdded, 3u);
  }
  // The library item of a server article.
  TItemRef RefOf(long long Article) {
    return {TReaderMemory::FeedKey(FeedA),
            Reader.Value("SELECT key FROM item WHERE server_id = " + std::to_string(Article))};
  }
  TLibraryItem ItemOf(long long Article) {
    const std::optional<TLibraryItem> I = Reader.Library->Item(RefOf(Article));
    EXPECT_TRUE(I.has_value());
    return I.value_or(TLibraryItem{});
  }
};

TEST_F(SyncService, TheFirstSyncBringsTheServersFeedsItemsAndMarks) {
  Synced();
  const TLibraryItem One = ItemOf(Articles[0]);
  EXPECT_EQ(One.Item.Title, "one");
  EXPECT_EQ(One.Item.Link, "http://news.example/one");
  EXPECT_EQ(One.Item.Description, "<p>one</p>");
  EXPECT_EQ(One.Item.PubDate, "Tue, 14 Nov 2023 22:13:20 +0000");
  EXPECT_FALSE(One.Read);
  EXPECT_TRUE(ItemOf(Articles[1]).Read);
  EXPECT_TRUE(ItemOf(Articles[2]).Starred);
  EXPECT_EQ(Reader.Store().UnreadCount(TReaderMemory::FeedKey(FeedA)), 2);
  EXPECT_EQ(ServerFeedKeys(Reader.Store()), std::vector<std::string>{TReaderMemory::FeedKey(FeedA)});
  EXPECT_EQ(PendingMarks(Reader.Store()), 0u) << "the server's own marks are not queued back";

  // Not yet in the Sites list: offered again, never unsubscribed.
  TSyncOutcome O = Reader.Service->Sync({});
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.FeedsToAdd.size(), 1u);
  EXPECT_EQ(Server.Count("unsubscribeFeed"), 0u);
}

TEST_F(SyncService, WordsThatHideItemsAndItemsDeletedHereHoldForWhatTheServerBrings) {
  ASSERT_TRUE(Reader.Library->SetMutedEntries({{"one", ""}}));
  Synced();
  EXPECT_EQ(Reader.Number("SELECT hidden FROM item WHERE title = 'one'"), 1);
  EXPECT_EQ(Reader.Store().UnreadCount(TReaderMemory::FeedKey(FeedA)), 1) << "only \"three\" counts";
  EXPECT_EQ(Reader.Library->Counts()->AllUnread, 1);

  // "three", starred on the server, deleted here: the server's star never brings it back.
  ASSERT_TRUE(Reader.Library->Delete(RefOf(Articles[2])).has_value());
  ASSERT_TRUE(Reader.Library->FinishDeletion(RefOf(Articles[2])));
  Server.Articles[Articles[2]].Unread = true;
  const TSyncOutcome O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(Reader.Library->Counts()->Starred, 0);
  EXPECT_EQ(Reader.Library->Counts()->AllUnread, 0);
  EXPECT_EQ(PendingMarks(Reader.Store()), 0u) << "a deletion here is no mark for the server";
  EXPECT_TRUE(Server.Articles[Articles[2]].Starred);
}

TEST_F(SyncService, ASyncWithNothingNewAsksAConstantFew) {
  Synced();
  for (int I = 0; I < 450; ++I)
    Server.AddArticle(A, "more " + std::to_string(I), "http://news.example/m" + std::to_string(I), "", 1700000100 + I);
  TSyncOutcome O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.ItemsAdded, 450u);
  EXPECT_EQ(Reader.Store().UnreadCount(TReaderMemory::FeedKey(FeedA)), 452);
  for (int Round = 0; Round < 2; ++Round) {
    const std::size_t Before = Server.Requests.size();
    O = Reader.Service->Sync(Sites({FeedA}));
    ASSERT_FALSE(O.Error) << O.Error.Text;
    EXPECT_EQ(O.Requests, 3u) << "feeds, new headlines, starred ids";
    EXPECT_EQ(Server.Requests.size() - Before, O.Requests);
    EXPECT_TRUE(O.FeedsChanged.empty());
  }
  // Read on the server: the feed's unread ids are asked, one request per 200.
  for (auto &[Id, Article] : Server.Articles)
    Article.Unread = Id % 2 == 0;
  O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.Requests, 3u + 2u);
  EXPECT_EQ(O.FeedsChanged, std::vector<std::string>{TReaderMemory::FeedKey(FeedA)});
  long long ServerUnread = 0;
  for (const auto &[Id, Article] : Server.Articles)
    ServerUnread += Article.Unread;
  EXPECT_EQ(Reader.Store().UnreadCount(TReaderMemory::FeedKey(FeedA)), ServerUnread);
  EXPECT_FALSE(ItemOf(Articles[0]).Read == Server.Articles[Articles[0]].Unread);
}

// One item read and another marked unread elsewhere, in one feed: its count stays, so only the
// reconciliation of every id (Refresh all, or an hour after the last) brings them, at one request
// per 200 unread ids.
TEST_F(SyncService, MarksSwappedElsewhereArriveWithTheWholeReconciliation) {
  Synced();
  for (int I = 0; I < 250; ++I)
    Server.AddArticle(A, "more " + std::to_string(I), "http://news.example/m" + std::to_string(I), "", 1700000100 + I);
  ASSERT_FALSE(Reader.Service->Sync(Sites({FeedA})).Error);
  Server.Articles[Articles[0]].Unread = false; // read elsewhere
  Server.Articles[Articles[1]].Unread = true;  // marked unread elsewhere
  TSyncOutcome O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.Requests, 3u) << "the counts agree: a background sync stays at its few requests";
  EXPECT_FALSE(ItemOf(Articles[0]).Read);
  O = Reader.Service->Sync(Sites({FeedA}), true);
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.Requests, 3u + 2u) << "251 unread ids: two requests";
  EXPECT_TRUE(ItemOf(Articles[0]).Read);
  EXPECT_FALSE(ItemOf(Articles[1]).Read);
  // Swapped back elsewhere: the next background sync within the hour leaves it, the one after it brings it.
  Server.Articles[Articles[0]].Unread = true;
  Server.Articles[Articles[1]].Unread = false;
  Reader.Now += ReconcileSeconds - 1;
  O = Reader.Service->Sync(Sites({FeedA}));
  EXPECT_EQ(O.Requests, 3u);
  EXPECT_TRUE(ItemOf(Articles[0]).Read);
  Reader.Now += 1;
  O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.Requests, 3u + 2u);
  EXPECT_FALSE(ItemOf(Articles[0]).Read);
  EXPECT_TRUE(ItemOf(Articles[1]).Read);
}

TEST_F(SyncService, SubscriptionsGoBothWaysAndItemsFetchedHereAreMatched) {
  Synced();
  // Feed B was read here from its publisher: "x" read, "y" starred.
  ASSERT_TRUE(Reader.Record(FeedB, {"x", "y", "z"}));
  ASSERT_TRUE(Reader.Library->SetRead(TSyncReader::Ref(FeedB, "x"), true));
  ASSERT_TRUE(Reader.Library->SetStarred(TSyncReader::Ref(FeedB, "y"), true));
  std::map<std::string, long long> ServerIds;
  Server.OnUpdateFeed = [&](long long Feed) {
    for (const char *T : {"x", "y", "z", "new"})
      ServerIds[T] = Server.AddArticle(Feed, T, std::string("http://example.com/") + T,
                                       ServerGuid(std::string(T) + "-guid"), 1700000500);
  };
  TSyncOutcome O = Reader.Service->Sync(Sites({FeedA, FeedB}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  ASSERT_EQ(Server.Feeds.size(), 2u);
  const long long B = Server.Feeds.rbegin()->first;
  EXPECT_EQ(Server.Feeds[B].Url, FeedB);
  EXPECT_EQ(O.ItemsAdded, 1u) << "x, y and z were matched, not added again";
  EXPECT_EQ(Reader.Number("SELECT count(*) FROM item WHERE feed_id = (SELECT id FROM feed WHERE server_feed_id = " +
                          std::to_string(B) + ")"),
            4);
  // What only this side knew went to the server in the same sync.
  EXPECT_FALSE(Server.Articles[ServerIds["x"]].Unread);
  EXPECT_TRUE(Server.Articles[ServerIds["y"]].Starred);
  EXPECT_TRUE(Server.Articles[ServerIds["z"]].Unread);
  EXPECT_EQ(PendingMarks(Reader.Store()), 0u);

  // Deleted here: unsubscribed there; unsubscribed elsewhere: removed here.
  Server.Feeds.erase(A);
  ASSERT_TRUE(Reader.Service->QueueUnsubscribe(FeedB));
  O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.FeedsToRemove, std::vector<std::string>{FeedA});
  EXPECT_TRUE(Server.Feeds.empty());
  EXPECT_EQ(Server.Count("unsubscribeFeed"), 1u);
  O = Reader.Service->Sync({});
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_TRUE(ServerFeedKeys(Reader.Store()).empty());
  EXPECT_EQ(Server.Count("subscribeToFeed"), 1u);
}

// A server that lists no feed any more (reset, or another account) takes nothing from the Sites
// list, gets none of it, and its new article ids never touch what the reader holds; the user's
// removal then goes as any other.
TEST_F(SyncService, AServerThatListsNoFeedTakesNothingAway) {
  Synced();
  Server.AddFeed(FeedB, "Feed B");
  ASSERT_FALSE(Reader.Service->Sync(Sites({FeedA, FeedB})).Error);
  ASSERT_TRUE(ItemOf(Articles[2]).Starred);
  const TItemRef Starred = RefOf(Articles[2]);
  Server.Reset();
  const std::size_t Subscribed = Server.Count("subscribeToFeed");
  TSyncOutcome O = Reader.Service->Sync(Sites({FeedA, FeedB}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_TRUE(O.FeedsToRemove.empty());
  EXPECT_EQ(O.FeedsKept, (std::vector<std::string>{FeedA, FeedB}));
  EXPECT_EQ(KeptFeedKeys(Reader.Store()).size(), 2u);
  EXPECT_EQ(Server.Count("subscribeToFeed"), Subscribed) << "nothing goes to the server unasked";
  EXPECT_TRUE(ServerFeedKeys(Reader.Store()).empty()) << "the publishers are fetched again";
  // The server numbers afresh: its first article, starred or not, is not the reader's.
  const long long C = Server.AddFeed("http://news.example/c.xml", "Feed C");
  const long long New = Server.AddArticle(C, "fresh", "http://news.example/fresh", ServerGuid("fresh"), 1700000900);
  ASSERT_LE(New, Articles[2]);
  O = Reader.Service->Sync(Sites({FeedA, FeedB}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_TRUE(O.FeedsToRemove.empty()) << "kept feeds stay kept once the server lists others";
  EXPECT_EQ(O.FeedsKept.size(), 2u);
  EXPECT_EQ(O.ItemsAdded, 1u);
  const std::optional<TLibraryItem> Still = Reader.Library->Item(Starred);
  ASSERT_TRUE(Still);
  EXPECT_TRUE(Still->Starred) << "the star made before the reset stays";
  // The user removes them: gone here and forgotten, nothing asked of the server.
  ASSERT_TRUE(Reader.Service->QueueUnsubscribe(FeedA));
  ASSERT_TRUE(Reader.Service->QueueUnsubscribe(FeedB));
  O = Reader.Service->Sync({{"http://news.example/c.xml", "Feed C"}});
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_TRUE(KeptFeedKeys(Reader.Store()).empty());
  EXPECT_EQ(Server.Count("unsubscribeFeed"), 0u);
}

// A feed paused here takes no items from the server either, and asks nothing more of it; resumed,
// it is pulled whole, so nothing that came meanwhile is missed.
TEST_F(SyncService, APausedFeedTakesNoItemsFromSyncAndResumesWhole) {
  Synced();
  ASSERT_TRUE(Reader.Store().SetPaused(TReaderMemory::FeedKey(FeedA), true));
  const long long Meanwhile = Server.AddArticle(A, "meanwhile", "http://news.example/meanwhile", "", 1700000200);
  TSyncOutcome O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.ItemsAdded, 0u);
  EXPECT_EQ(O.Requests, 3u) << "its count differs, yet no unread ids are asked";
  O = Reader.Service->Sync(Sites({FeedA}));
  EXPECT_EQ(O.ItemsAdded, 0u);
  ASSERT_TRUE(Reader.Store().SetPaused(TReaderMemory::FeedKey(FeedA), false));
  O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.ItemsAdded, 1u);
  EXPECT_EQ(Reader.Number("SELECT count(*) FROM item WHERE server_id = " + std::to_string(Meanwhile)), 1);
}

TEST_F(SyncService, TheQueueGoesFirstInBatchesAndNoneTwice) {
  Synced();
  for (int I = 0; I < 447; ++I)
    Server.AddArticle(A, "more " + std::to_string(I), "http://news.example/m" + std::to_string(I), "", 1700000100 + I);
  ASSERT_FALSE(Reader.Service->Sync(Sites({FeedA})).Error);
  // Everything read here; the pull that follows finds the server agreeing.
  ASSERT_TRUE(Reader.Library->MarkAllRead());
  ASSERT_TRUE(Reader.Library->SetStarred(RefOf(Articles[0]), true));
  EXPECT_EQ(PendingMarks(Reader.Store()), 450u - 1u + 1u); // "two" was read already
  // A mark changed while its batch is on the way stays queued with its new value.
  bool Changed = false;
  Server.Intercept = [&](const json &R) -> std::optional<TJsonPostAnswer> {
    if (R.value("op", "") == "updateArticle" && !Changed) {
      Changed = true;
      EXPECT_TRUE(Reader.Library->SetRead(RefOf(Articles[0]), false));
    }
    return std::nullopt;
  };
  const TSyncOutcome O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  std::map<std::pair<int, int>, std::vector<long long>> Sent;
  std::vector<std::size_t> Sizes;
  for (const auto &[What, Ids] : Server.Updates) {
    Sizes.push_back(Ids.size());
    Sent[What].insert(Sent[What].end(), Ids.begin(), Ids.end());
  }
  // Starred, three batches of read, then (after the pull, which left it alone) the mark changed
  // meanwhile.
  EXPECT_EQ(Sizes, (std::vector<std::size_t>{1, 200, 200, 49, 1}));
  for (const auto &[What, Ids] : Sent)
    EXPECT_EQ(std::set<long long>(Ids.begin(), Ids.end()).size(), Ids.size()) << "an id sent twice";
  EXPECT_EQ(Server.Updates.back().first, (std::pair<int, int>{2, 1}));
  EXPECT_EQ(Server.Updates.back().second, std::vector<long long>{Articles[0]});
  EXPECT_EQ(O.MarksSent, 451u);
  EXPECT_EQ(PendingMarks(Reader.Store()), 0u);
  EXPECT_FALSE(ItemOf(Articles[0]).Read) << "a pull never undoes a queued mark";
  EXPECT_TRUE(Server.Articles[Articles[0]].Unread);
  EXPECT_TRUE(Server.Articles[Articles[0]].Starred);
}

TEST_F(SyncService, AFailedSendKeepsTheQueueAndADeadlineStopsNewRequests) {
  Synced();
  for (int I = 0; I < 500; ++I)
    Server.AddArticle(A, "more " + std::to_string(I), "http://news.example/m" + std::to_string(I), "", 1700000100 + I);
  ASSERT_FALSE(Reader.Service->Sync(Sites({FeedA})).Error);
  ASSERT_TRUE(Reader.Library->MarkAllRead());
  const std::size_t Queued = PendingMarks(Reader.Store());
  ASSERT_EQ(Queued, 502u);
  Server.Intercept = [](const json &R) -> std::optional<TJsonPostAnswer> {
    if (R.value("op", "") == "updateArticle")
      return TJsonPostAnswer{TJsonPostFault::None, 500, "oops"};
    return std::nullopt;
  };
  const std::string Before = Reader.Dump();
  const TSyncOutcome O = Reader.Service->Sync(Sites({FeedA}));
  ExpectSentence(O.Error);
  EXPECT_EQ(O.Error.Fault, TSyncFault::HttpStatus);
  EXPECT_EQ(Reader.Dump(), Before);
  EXPECT_EQ(Server.Count("getFeeds"), 2u) << "no pull after a failed send";

  // Each batch takes a while: the deadline passes after the first.
  Server.Intercept = [](const json &R) -> std::optional<TJsonPostAnswer> {
    if (R.value("op", "") == "updateArticle")
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return std::nullopt;
  };
  std::size_t Sent = 0;
  ASSERT_FALSE(Reader.Service->SendQueue(0.1, Sent));
  EXPECT_EQ(Sent, 200u);
  EXPECT_EQ(PendingMarks(Reader.Store()), Queued - 200);
  ASSERT_FALSE(Reader.Service->SendQueue(0, Sent));
  EXPECT_EQ(PendingMarks(Reader.Store()), 0u);
}

// Answers for the step a request belongs to.
std::string StepOf(const json &R) {
  const std::string Op = R.value("op", "");
  if (Op != "getHeadlines")
    return Op;
  if (R.value("view_mode", "") == "unread")
    return "unread ids";
  return R.value("feed_id", 0LL) == -1 ? "starred ids" : "headlines";
}

TEST_F(SyncService, AMalformedAnswerAtAnyStepChangesNothing) {
  Synced();
  const std::string Deep = std::string(5000, '[') + std::string(5000, ']');
  const std::string Env = "{\"seq\":0,\"status\":0,\"content\":";
  const std::vector<std::pair<const char *, TJsonPostAnswer>> Bodies = {
      {"not json", {TJsonPostFault::None, 200, "<html>maintenance</html>"}},
      {"wrong type", {TJsonPostFault::None, 200, Env + "{\"a\":1}}"}},
      {"fields missing", {TJsonPostFault::None, 200, Env + "[{\"feed_url\":\"http://x/\",\"title\":\"x\"}]}"}},
      {"id not numeric", {TJsonPostFault::None, 200, Env + "[{\"id\":\"12a\",\"feed_url\":\"http://x/\",\"unread\":true,\"marked\":false}]}"}},
      {"id a fraction", {TJsonPostFault::None, 200, Env + "[{\"id\":1.5,\"feed_url\":\"http://x/\",\"unread\":true,\"marked\":false}]}"}},
      {"deep", {TJsonPostFault::None, 200, Env + Deep + "}"}},
      {"huge", {TJsonPostFault::None, 200, Env + "\"" + std::string(33u << 20, 'x') + "\"}"}},
      {"server error", {TJsonPostFault::None, 500, "Internal Server Error"}},
      {"cut off", {TJsonPostFault::None, 200, Env + "[{\"id\":1"}},
  };
  int Round = 0;
  for (const char *Step : {"updateArticle", "getFeeds", "subscribeToFeed", "headlines", "starred ids", "unread ids"}) {
    for (const auto &[Name, Body] : Bodies) {
      SCOPED_TRACE(std::string(Step) + ": " + Name);
      // Every step has work: a mark queued here, a feed added here, news and marks on the server.
      // (The queue goes first: only the send's own step has a mark to send, so nothing is sent
      // before a later step's fault.)
      const long long Fresh = Server.AddArticle(A, "fresh", "http://news.example/fresh" + std::to_string(++Round), "",
                                                1700001000);
      Server.Articles[Articles[0]].Unread = !Server.Articles[Articles[0]].Unread;
      if (std::string(Step) == "updateArticle") {
        ASSERT_TRUE(Reader.Library->SetStarred(RefOf(Articles[1]), !ItemOf(Articles[1]).Starred));
      }
      const std::string Before = Reader.Dump();
      bool Met = false;
      Server.Intercept = [&, Step = std::string(Step), Answer = Body](const json &R) -> std::optional<TJsonPostAnswer> {
        if (StepOf(R) != Step)
          return std::nullopt;
        Met = true;
        return Answer;
      };
      const TSyncOutcome O = Reader.Service->Sync(Sites({FeedA, FeedB}));
      ExpectSentence(O.Error);
      EXPECT_TRUE(Met) << "the step was not reached";
      EXPECT_EQ(Reader.Dump(), Before) << O.Error.Text << Server.Requests.back().dump();
      Server.Intercept = nullptr;
      // The next good sync takes everything in, and the store stays the server's match.
      ASSERT_FALSE(Reader.Service->Sync(Sites({FeedA})).Error);
      EXPECT_NE(Reader.Number("SELECT count(*) FROM item WHERE server_id = " + std::to_string(Fresh)), 0);
      EXPECT_EQ(ItemOf(Articles[0]).Read, !Server.Articles[Articles[0]].Unread);
      EXPECT_EQ(ItemOf(Articles[1]).Starred, Server.Articles[Articles[1]].Starred);
      for (auto It = Server.Feeds.begin(); It != Server.Feeds.end();)
        It = It->second.Url == FeedB ? Server.Feeds.erase(It) : std::next(It);
      ASSERT_TRUE(QueueSubscription(Reader.Store(), FeedB, false));
      ASSERT_FALSE(Reader.Service->Sync(Sites({FeedA})).Error);
    }
  }
}

TEST_F(SyncService, ABusyServerRestsItsHostAndNoRequestGoesThereMeanwhile) {
  Synced();
  Server.Intercept = [](const json &R) -> std::optional<TJsonPostAnswer> {
    if (R.value("op", "") == "getFeeds")
      return TJsonPostAnswer{TJsonPostFault::None, 503, "busy", "120"};
    return std::nullopt;
  };
  TSyncOutcome O = Reader.Service->Sync(Sites({FeedA}));
  ExpectSentence(O.Error);
  EXPECT_NE(O.Error.Text.find("2 minutes"), std::string::npos) << O.Error.Text;
  EXPECT_EQ(Reader.Number("SELECT cool_until FROM host WHERE name = 'sync.example'"), Reader.Now + 120);
  Server.Intercept = nullptr;
  const std::size_t Before = Server.Requests.size();
  ASSERT_TRUE(Reader.Library->SetRead(RefOf(Articles[0]), true));
  ExpectSentence(Reader.Service->Sync(Sites({FeedA})).Error);
  ExpectSentence(Reader.Service->SendQueue());
  ExpectSentence(Reader.Service->Check());
  EXPECT_EQ(Server.Requests.size(), Before) << "nothing goes to a resting host";
  // The rest is kept in the store: a restarted reader waits as well.
  Reader.Reopen();
  ExpectSentence(Reader.Service->Sync(Sites({FeedA})).Error);
  EXPECT_EQ(Server.Requests.size(), Before);
  Reader.Now += 121;
  O = Reader.Service->Sync(Sites({FeedA}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_FALSE(Server.Articles[Articles[0]].Unread);
}

// The refresh and sync keep their hosts' rests in one table from two connections: the refresh
// saving the cool-downs it read before sync stored its server's rest keeps that rest, and the
// later of two rests of one host stands.
TEST_F(SyncService, TheRefreshSavingItsCoolDownsKeepsTheRestSyncStored) {
  Synced();
  TReaderMemory RefreshSide;
  ASSERT_TRUE(RefreshSide.OpenAnother(Reader.Memory->StorePath(), ""));
  TStoreRefreshStore Refresh(RefreshSide);
  THostCoolDowns Read = Refresh.CoolDowns(); // the refresh's start: nothing rests yet
  ASSERT_TRUE(Read.All().empty());
  Server.Intercept = [](const json &) -> std::optional<TJsonPostAnswer> {
    return TJsonPostAnswer{TJsonPostFault::None, 503, "busy", "600"};
  };
  ExpectSentence(Reader.Service->Sync(Sites({FeedA})).Error);
  Server.Intercept = nullptr;
  Read.CoolDown("feeds.example", Reader.Now + 60);
  Read.CoolDown("sync.example", Reader.Now + 30); // an earlier rest of the same host
  Refresh.SaveCoolDowns(Read);
  EXPECT_EQ(Reader.Number("SELECT cool_until FROM host WHERE name = 'sync.example'"), Reader.Now + 600);
  EXPECT_EQ(Reader.Number("SELECT cool_until FROM host WHERE name = 'feeds.example'"), Reader.Now + 60);
  const std::size_t Before = Server.Requests.size();
  ExpectSentence(Reader.Service->Sync(Sites({FeedA})).Error);
  EXPECT_EQ(Server.Requests.size(), Before) << "the server still rests";
  EXPECT_TRUE(Refresh.CoolDowns().Cooling("sync.example", Reader.Now + 599));
}

TEST_F(SyncService, LoginFaultsAndNoAccountChangeNothing) {
  Synced();
  ASSERT_TRUE(Reader.Library->SetRead(RefOf(Articles[0]), true));
  struct TCase {
    const char *Name;
    TSyncAccount Account;
    bool ApiOff, Down;
    TSyncFault Fault;
  };
  const TCase Cases[] = {
      {"wrong password", {"http://sync.example/", "reader", "wrong"}, false, false, TSyncFault::LoginRefused},
      {"api off", {"http://sync.example/", "reader", "secret"}, true, false, TSyncFault::ApiDisabled},
      {"down", {"http://sync.example/", "reader", "secret"}, false, true, TSyncFault::Unreachable},
      {"no account", {"", "", ""}, false, false, TSyncFault::NoAccount},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    Server.Down = C.Down;
    Server.Intercept = [&](const json &R) -> std::optional<TJsonPostAnswer> {
      if (C.ApiOff && R.value("op", "") == "login")
        return TFakeTtrss::Error("API_DISABLED");
      return std::nullopt;
    };
    const std::string Before = Reader.Dump();
    TSyncService Service(Reader.Store(), Server, C.Account);
    Service.Clock = [&] { return Reader.Now; };
    const TSyncOutcome O = Service.Sync(Sites({FeedA}));
    ExpectSentence(O.Error);
    EXPECT_EQ(O.Error.Fault, C.Fault);
    EXPECT_EQ(Service.Check().Fault, C.Fault);
    EXPECT_EQ(Reader.Dump(), Before);
  }
  Server.Down = false;
  Server.Intercept = nullptr;
  const TSyncError Ok = Reader.Service->Check();
  EXPECT_FALSE(Ok) << Ok.Text;
  EXPECT_EQ(Ok.Text, "Logged in to http://sync.example/ as reader.");
}

} // namespace
} // namespace vesk
