// From a downloaded 10,000-item feed file to a filled item list on the real main window, against
// the headless read of the same file (check and rebuild, parse, read into records). The window
// run also reports the longest time the main loop went without a turn (max_stall_ms), which says
// how well the window keeps answering input while the feed loads.
#include "app/MainForm.h"
#include "feedtext/FeedXml.h"
#include "feedtext/FeedFile.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "common/ScriptedDialogs.h"

#include "WindowBenchMain.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace vesk;

std::string BigFeed(int Items) {
  std::string S = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
                  "<title>Bench channel</title><link>http://127.0.0.1/</link><description>Ten thousand items"
                  "</description><language>en-us</language>\n";
  for (int i = 0; i < Items; ++i) {
    const std::string N = std::to_string(i);
    S += "<item><title>Story &lt;b&gt;number&lt;/b&gt; " + N + " &amp;amp; more</title><link>http://127.0.0.1/story/" +
         N + "</link><description>&lt;p&gt;The body of story " + N +
         ", long enough to look like a real summary of a news item.&lt;/p&gt;</description>"
         "<pubDate>Tue, 15 Dec 2026 03:00:00 GMT</pubDate><category>Section " +
         std::to_string(i % 7) + "</category></item>\n";
  }
  return S + "</channel></rss>\n";
}

const std::string &FeedText() {
  static const std::string Text = BigFeed(10000);
  return Text;
}

// The system temporary folder, with a trailing "/".
std::string TempFolder() { return std::string(g_get_tmp_dir()) + "/"; }

std::string WriteFeed(const std::string &Folder) {
  static int Count = 0;
  const std::string Name = Folder + "bench-" + std::to_string(::getpid()) + "-" + std::to_string(++Count) + ".dat";
  std::ofstream(Name, std::ios::binary) << FeedText();
  return Name;
}

void BM_HeadlessRead(benchmark::State &State) {
  const std::string File = WriteFeed(TempFolder());
  size_t Items = 0;
  for (auto _ : State) {
    TRssHead Head;
    std::unique_ptr<TRssItemList> List;
    ReadFeedFile(File, Head, List);
    Items = List ? List->size() : 0;
  }
  ::unlink(File.c_str());
  State.counters["items"] = static_cast<double>(Items);
}
BENCHMARK(BM_HeadlessRead)->Unit(benchmark::kMillisecond);

void BM_WindowLoadToItemList(benchmark::State &State) {
  test::TScriptedDialogs Dialogs;
  TMainForm Form(Dialogs);
  Form.show();
  Form.Refresher().SetInterval(0); // no background fetch of the feeds the window lists
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  double MaxStall = 0;
  for (auto _ : State) {
    State.PauseTiming();
    const std::string File = WriteFeed(TempFolder());
    State.ResumeTiming();
    Form.LoadDownloadedFile(File);
    auto Last = std::chrono::steady_clock::now();
    while (Form.Loader().ChainRunning()) {
      g_main_context_iteration(nullptr, TRUE);
      const auto Now = std::chrono::steady_clock::now();
      MaxStall = std::max(MaxStall, std::chrono::duration<double, std::milli>(Now - Last).count());
      Last = Now;
    }
  }
  State.counters["items"] = Form.Items().Count();
  State.counters["max_stall_ms"] = MaxStall;
  if (!Dialogs.Shown.empty())
    State.SkipWithError(Dialogs.Shown.front().Text.c_str());
}
BENCHMARK(BM_WindowLoadToItemList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return vesk::bench::RunWindowBenchmarks(argc, argv, __FILE__); }
