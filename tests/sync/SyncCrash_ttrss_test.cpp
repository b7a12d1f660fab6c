// A sync killed at any point against the real Tiny Tiny RSS server (CTest label "ttrss"): a child
// process (this program run again) syncs a copy of one store and is killed before each request,
// after each answer, and at each row change of the store's transactions. The store it leaves is
// the store before the sync or the one after it, never one between, and the next sync brings it
// to the one after, with the marks made here on the server.
#include "platform/JsonPostSoup.h"
#include "sync/SyncService.h"
#include "sync/TtrssClient.h"

#include "sync/SyncTestKit.h"
#include "sync/TtrssServerTest.h"

#include <glib.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace vesk {
namespace {

constexpr int64_t Now = 1790000000;

// Where the child is killed.
enum class TKill { None = 0, BeforeRequest = 1, AfterAnswer = 2, AtChange = 3 };

std::string EnvOr(const char *Name) {
  const char *V = std::getenv(Name);
  return V ? V : "";
}

// The carrier of the child: counts requests and kills the process at the one asked.
class TKillingPost : public TJsonPost {
public:
  TKillingPost(TJsonPost &Inner, TKill Kill, int At) : FInner(Inner), FKill(Kill), FAt(At) {}
  int Requests = 0;
  TJsonPostAnswer Post(const std::string &Body) override {
    ++Requests;
    if (FKill == TKill::BeforeRequest && Requests == FAt)
      std::raise(SIGKILL);
    TJsonPostAnswer Answer = FInner.Post(Body);
    if (FKill == TKill::AfterAnswer && Requests == FAt)
      std::raise(SIGKILL);
    return Answer;
  }

private:
  TJsonPost &FInner;
  TKill FKill;
  int FAt;
};

int Changes = 0, KillAtChange = 0;
void Changed(void *, int, const char *, const char *, sqlite3_int64) {
  if (++Changes == KillAtChange)
    std::raise(SIGKILL);
}

// The child: one sync of the store named in the environment, killed where asked. Prints the
// requests and row changes it made when it lives to the end.
int CrashChild() {
  const std::string Store = EnvOr("VESK_CRASH_STORE");
  if (Store.empty())
    return 0;
  const TKill Kill = static_cast<TKill>(std::atoi(EnvOr("VESK_CRASH_KILL").c_str()));
  const int At = std::atoi(EnvOr("VESK_CRASH_AT").c_str());
  TReaderMemory Memory;
  if (Memory.Open(Store, "") != TStoreOpen::Opened)
    _exit(3);
  Memory.Clock = [] { return Now; };
  if (Kill == TKill::AtChange)
    KillAtChange = At;
  sqlite3_update_hook(Memory.Store()->Handle(), Changed, nullptr);
  TJsonPostSoup Soup(EnvOr("VESK_TTRSS_URL"));
  TKillingPost Post(Soup, Kill, At);
  TSyncService Service(*Memory.Store(), Post, {EnvOr("VESK_TTRSS_URL"), "admin", "admin-pass-1"});
  Service.Clock = [] { return Now; };
  const TSyncOutcome O = Service.Sync(test::Sites({EnvOr("VESK_CRASH_FEED")}));
  std::printf("%d %d\n", Post.Requests, Changes);
  std::fflush(stdout);
  _exit(O.Error ? 2 : 0);
}

// Before main: a child never runs the tests.
const int ChildRan = CrashChild();

class SyncCrash : public test::TTtrssServerTest {
protected:
  test::TTempDir Dir;
  std::string Serve(const std::string &Name, const std::vector<std::string> &Titles) {
    std::string Rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed " + Name +
                      "</title><link>http://example.com/</link><description>d</description>";
    for (const std::string &T : Titles)
      Rss += "<item><title>" + T + "</title><link>http://example.com/" + T + "</link><guid>" + T +
             "-guid</guid><pubDate>Tue, 01 Dec 2026 10:00:00 +0000</pubDate></item>";
    Rss += "</channel></rss>";
    test::WriteFileBytes(Feeds + "/" + Name, Rss);
    return FeedUrl + Name;
  }
  struct TRun {
    bool Killed = false;
    int Status = -1;
    int Requests = 0, Changes = 0;
  };
  TRun Child(const std::string &Store, const std::string &Feed, TKill Kill, int At) {
    gchar *Link = g_file_read_link("/proc/self/exe", nullptr);
    const std::string Self = Link ? Link : "";
    g_free(Link);
    gchar **Env = g_get_environ();
    Env = g_environ_setenv(Env, "VESK_CRASH_STORE", Store.c_str(), TRUE);
    Env = g_environ_setenv(Env, "VESK_CRASH_FEED", Feed.c_str(), TRUE);
    Env = g_environ_setenv(Env, "VESK_CRASH_KILL", std::to_string(static_cast<int>(Kill)).c_str(), TRUE);
    Env = g_environ_setenv(Env, "VESK_CRASH_AT", std::to_string(At).c_str(), TRUE);
    const char *Argv[] = {Self.c_str(), nullptr};
    gchar *Out = nullptr;
    gint Status = -1;
    TRun Run;
    const bool Spawned = g_spawn_sync(nullptr, const_cast<gchar **>(Argv), Env, G_SPAWN_DEFAULT, nullptr, nullptr,
                                      &Out, nullptr, &Status, nullptr);
    g_strfreev(Env);
    EXPECT_TRUE(Spawned);
    Run.Killed = WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL;
    Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    if (Out)
      std::sscanf(Out, "%d %d", &Run.Requests, &Run.Changes);
    g_free(Out);
    return Run;
  }
  static std::string DumpOf(const std::string &Path) {
    TReaderMemory M;
    EXPECT_EQ(M.Open(Path, ""), TStoreOpen::Opened);
    return M.Available() ? test::SyncDump(*M.Store()) : std::string();
  }
  static void Copy(const std::string &From, const std::string &To) {
    for (const char *Suffix : {"", "-wal", "-shm", "-journal"})
      ::unlink((To + Suffix).c_str());
    gchar *Bytes = nullptr;
    gsize Size = 0;
    ASSERT_TRUE(g_file_get_contents(From.c_str(), &Bytes, &Size, nullptr));
    ASSERT_TRUE(g_file_set_contents(To.c_str(), Bytes, static_cast<gssize>(Size), nullptr));
    g_free(Bytes);
  }
};

TEST_F(SyncCrash, AKilledSyncLeavesTheStoreBeforeOrAfterAndTheNextCompletesIt) {
  ASSERT_EQ(ChildRan, 0);
  const std::string Feed = Serve("crash.xml", {"c1", "c2", "c3", "c4"});
  TJsonPostSoup Post(Url);
  std::string Base;
  std::map<std::string, long long> Ids;
  {
    test::TSyncReader Reader(Post, "admin", "admin-pass-1", Url);
    Reader.Now = Now;
    const TSyncOutcome O = Reader.Service->Sync(test::Sites({Feed}));
    ASSERT_FALSE(O.Error) << O.Error.Text;
    ASSERT_EQ(O.ItemsAdded, 4u);
    const std::string Key = TReaderMemory::FeedKey(Feed);
    for (const char *T : {"c1", "c2", "c3", "c4"})
      Ids[T] = Reader.Number(std::string("SELECT server_id FROM item WHERE title = '") + T + "'");
    // Marks made here, waiting in the queue: c1 read, c2 starred.
    ASSERT_TRUE(Reader.Library->SetRead({Key, Reader.Value("SELECT key FROM item WHERE title = 'c1'")}, true));
    ASSERT_TRUE(Reader.Library->SetStarred({Key, Reader.Value("SELECT key FROM item WHERE title = 'c2'")}, true));
    Reader.Service.reset();
    Reader.Library.reset();
    Reader.Memory.reset(); // the last connection: the file holds everything
    Base = Dir.File("base.db");
    Copy(Reader.Dir.File("reader.db"), Base);
  }
  // The server as each run finds it: c3 read and c4 starred elsewhere, c1 unread, c2 not starred.
  const auto ServerAsBefore = [&] {
    Sql("UPDATE ttrss_user_entries SET unread = (ref_id <> " + std::to_string(Ids["c3"]) + "), marked = (ref_id = " +
        std::to_string(Ids["c4"]) + ") WHERE ref_id IN (" + std::to_string(Ids["c1"]) + "," +
        std::to_string(Ids["c2"]) + "," + std::to_string(Ids["c3"]) + "," + std::to_string(Ids["c4"]) + ")");
  };
  const std::string Work = Dir.File("work.db");
  const std::string Before = DumpOf(Base);

  // The whole sync, unkilled: the store after, and how many requests and changes it takes.
  ServerAsBefore();
  Copy(Base, Work);
  const TRun Whole = Child(Work, Feed, TKill::None, 0);
  ASSERT_EQ(Whole.Status, 0);
  ASSERT_GT(Whole.Requests, 3);
  ASSERT_GT(Whole.Changes, 2);
  const std::string After = DumpOf(Work);
  ASSERT_NE(After, Before);
  {
    TReaderMemory M;
    ASSERT_EQ(M.Open(Work, ""), TStoreOpen::Opened);
    TStatement Q(M.Store()->Handle(), "SELECT group_concat(title || read || starred, ' ') FROM "
                                      "(SELECT title, read, starred FROM item ORDER BY title)");
    ASSERT_TRUE(Q.Step());
    EXPECT_EQ(Q.Text(0), "c110 c201 c310 c401") << "both sides' marks, nothing queued";
  }

  std::vector<std::pair<TKill, int>> Points;
  for (int N = 1; N <= Whole.Requests; ++N) {
    Points.push_back({TKill::BeforeRequest, N});
    Points.push_back({TKill::AfterAnswer, N});
  }
  for (int N = 1; N <= Whole.Changes; ++N)
    Points.push_back({TKill::AtChange, N});
  for (const auto &[Kill, At] : Points) {
    SCOPED_TRACE((Kill == TKill::AtChange ? "row change " : Kill == TKill::BeforeRequest ? "before request "
                                                                                         : "after answer ") +
                 std::to_string(At));
    ServerAsBefore();
    Copy(Base, Work);
    const TRun Run = Child(Work, Feed, Kill, At);
    ASSERT_TRUE(Run.Killed) << "exit status " << Run.Status;
    const std::string Left = DumpOf(Work);
    EXPECT_TRUE(Left == Before || Left == After) << Left;
    const TRun Next = Child(Work, Feed, TKill::None, 0);
    ASSERT_EQ(Next.Status, 0);
    EXPECT_EQ(DumpOf(Work), After);
    const std::set<long long> Unread = ServerIds("unread"), Starred = ServerIds("marked");
    EXPECT_EQ(Unread.count(Ids["c1"]), 0u);
    EXPECT_EQ(Starred.count(Ids["c2"]), 1u);
    EXPECT_EQ(Starred.count(Ids["c4"]), 1u);
  }
}

} // namespace
} // namespace vesk
