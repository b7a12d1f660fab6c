// The background refresh against loopback servers on five hosts (127.0.0.1 to 127.0.0.5), recording
// into a real store (SQLite file and kept copies in a temporary folder) as the reader does:
// one Refresh all of 100 feeds of about 1 MB each, reporting the longest main-loop turn
// (max_turn_ms: the main loop's own work in one turn, its waiting for events left out), and one
// Refresh all of 500 feeds that all answer 304 to their conditional requests (after a round that
// kept their copies), in wall time and in the process's CPU time (the servers' threads included). On a loaded machine a turn's wall time includes time the system gave to
// others, so the main thread's own CPU time per turn is reported too (max_turn_cpu_ms).
#include "refresh/RefreshStore.h"
#include "common/LoopbackHttp.h"

#include <benchmark/benchmark.h>

#include <glib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vesk;

std::string BigFeed(int Items) {
  std::string S = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
                  "<title>Bench channel</title><link>http://127.0.0.1/</link><description>Items</description>\n";
  for (int i = 0; i < Items; ++i) {
    const std::string N = std::to_string(i);
    S += "<item><title>Story &lt;b&gt;number&lt;/b&gt; " + N + "</title><link>http://127.0.0.1/story/" + N +
         "</link><description>&lt;p&gt;The body of story " + N +
         ", long enough to look like a real summary of a news item.&lt;/p&gt;</description>"
         "<pubDate>Tue, 15 Dec 2026 03:00:00 GMT</pubDate><category>Section</category></item>\n";
  }
  return S + "</channel></rss>\n";
}

// Time the main loop spends waiting in poll, so a turn's own work can be told from its waiting.
double PollMilliseconds = 0;
GPollFunc SystemPoll = nullptr;
gint TimedPoll(GPollFD *Fds, guint Count, gint Timeout) {
  const auto Start = std::chrono::steady_clock::now();
  const gint R = SystemPoll(Fds, Count, Timeout);
  PollMilliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  return R;
}

double ThreadCpuMilliseconds() {
  timespec T{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) / 1e6;
}

struct TBench {
  std::vector<std::unique_ptr<test::TLoopbackServer>> Servers;
  std::vector<std::string> Addresses;
  TProxy Proxy;
  std::string Folder, Temp;
  TReaderMemory Memory;
  std::unique_ptr<TStoreRefreshStore> Store;
  std::unique_ptr<TRefresher> Refresher;

  TBench(int Feeds, const test::TLoopbackServer::TRoute &Route) {
    Proxy.Autodetect = false;
    gchar *Made = g_dir_make_tmp("vesk-refresh-bench-XXXXXX", nullptr);
    Folder = Made ? Made : "";
    g_free(Made);
    Temp = Folder + "/";
    if (Memory.Open(Folder + "/reader.db", Folder + "/feeds") != TStoreOpen::Opened ||
        g_mkdir_with_parents(Memory.KeptFolder().c_str(), 0700) != 0)
      throw std::runtime_error("no store in " + Folder);
    Store = std::make_unique<TStoreRefreshStore>(Memory);
    for (int H = 1; H <= 5; ++H)
      Servers.push_back(std::make_unique<test::TLoopbackServer>("127.0.0." + std::to_string(H)));
    for (int F = 0; F < Feeds; ++F) {
      auto &Server = *Servers[static_cast<size_t>(F % 5)];
      const std::string Path = "/f" + std::to_string(F);
      Server.Route(Path, Route);
      Addresses.push_back(Server.Url(Path));
    }
    TRefresher::THost Host;
    Host.Addresses = [this] { return Addresses; };
    Host.Now = [] { return static_cast<TUnixTime>(g_get_real_time() / G_USEC_PER_SEC); };
    Host.Random = [] { return g_random_double(); };
    Refresher = std::make_unique<TRefresher>(*Store, Proxy, Temp, std::move(Host));
    Refresher->SetInterval(0);
  }

  double MaxTurn = 0, MaxTurnCpu = 0;

  // The client's connections close from the main loop; the servers wait for them before they go.
  ~TBench() {
    Refresher.reset();
    Store.reset();
    const gint64 End = g_get_monotonic_time() + 500 * 1000;
    while (g_get_monotonic_time() < End)
      if (!g_main_context_iteration(nullptr, FALSE))
        g_usleep(2000);
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }

  // One Refresh all to its end, keeping the longest turn's own work in milliseconds.
  void RefreshAll() {
    Refresher->RefreshAll();
    while (Refresher->RoundRunning()) {
      const double PollBefore = PollMilliseconds;
      const auto Start = std::chrono::steady_clock::now();
      const double CpuStart = ThreadCpuMilliseconds();
      g_main_context_iteration(nullptr, TRUE);
      const double Turn = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count() -
                          (PollMilliseconds - PollBefore);
      MaxTurn = std::max(MaxTurn, Turn);
      MaxTurnCpu = std::max(MaxTurnCpu, ThreadCpuMilliseconds() - CpuStart);
    }
  }
  void Report(benchmark::State &State) const {
    State.counters["max_turn_ms"] = MaxTurn;
    State.counters["max_turn_cpu_ms"] = MaxTurnCpu;
  }
};

void BM_RefreshAll100FeedsOf1MB(benchmark::State &State) {
  static const std::string Body = BigFeed(3000);
  TBench Bench(100, test::TLoopbackServer::Fixed(200, "OK", Body));
  for (auto _ : State)
    Bench.RefreshAll();
  State.counters["feed_bytes"] = static_cast<double>(Body.size());
  Bench.Report(State);
}
BENCHMARK(BM_RefreshAll100FeedsOf1MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_RefreshAll500FeedsAll304(benchmark::State &State) {
  static const std::string Body = BigFeed(20);
  TBench Bench(500, [](int Fd, const test::THttpRequest &R) {
    if (R.HasHeader("If-None-Match: \"v\""))
      test::TLoopbackServer::Reply(Fd, 304, "Not Modified", "", "ETag: \"v\"\r\n", false);
    else
      test::TLoopbackServer::Reply(Fd, 200, "OK", Body, "ETag: \"v\"\r\n");
  });
  Bench.RefreshAll(); // keeps every copy, so the rounds measured ask conditionally
  Bench.MaxTurn = Bench.MaxTurnCpu = 0;
  for (auto _ : State)
    Bench.RefreshAll();
  Bench.Report(State);
}
BENCHMARK(BM_RefreshAll500FeedsAll304)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  SystemPoll = g_main_context_get_poll_func(nullptr);
  g_main_context_set_poll_func(nullptr, TimedPoll);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
