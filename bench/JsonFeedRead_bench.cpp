// The headless read of a JSON feed with JSON Feed on (the file mapped, the size and depth checks,
// the parse, the reading into records) beside the same items as RSS 2.0 read as the window reads
// RSS (the pre-check, the rebuild, the XML load, the reading). The goal: the JSON feed of 1,000
// items (about 1 MB) read within 1.2x the time of the RSS 2.0 feed.
#include "FeedFiles.h"
#include "feedtext/FeedFile.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vesk;

namespace {

// One item's values, the same in both formats: about 1 KB each.
struct TItemText {
  std::string Id, Title, Link, Date, Category, Html;
};

TItemText ItemText(int I) {
  const std::string N = std::to_string(I);
  return {"https://news.example.com/2026/12/story-" + N,
          "Story " + N + ": the council votes on the new harbour plan",
          "https://news.example.com/2026/12/story-" + N + ".html",
          "2026-12-14T09:00:00Z",
          "Local",
          "<p>The council met on Monday evening to vote on the harbour plan. After three hours of debate the "
          "members agreed to a second reading in January, with the changes the fishing association asked for "
          "and a new survey of the eastern quay.</p><p>The mayor said the plan would bring work to the town for "
          "the next ten years; the opposition asked for the costs in full before the second reading. "
          "Residents can read the plan at the town hall and send comments until the end of the year.</p>"
          "<p>The harbour master asked for a decision before the spring, when the boats come back and the "
          "work on the quay would stop them landing their catch for a season.</p>"
          "<p>Story number " + N + " of the day's news.</p>"};
}

std::string Escaped(const std::string &Text) {
  std::string Out;
  for (char C : Text)
    Out += C == '<' ? "&lt;" : C == '>' ? "&gt;" : C == '&' ? "&amp;" : std::string(1, C);
  return Out;
}

std::string Rss(int Items) {
  std::string Feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>\n"
                     "<title>Example News</title>\n<link>https://news.example.com/</link>\n"
                     "<description>The town's news</description>\n<language>en</language>\n";
  for (int I = 0; I < Items; ++I) {
    const TItemText T = ItemText(I);
    Feed += "<item>\n<title>" + T.Title + "</title>\n<link>" + T.Link + "</link>\n<guid>" + T.Id +
            "</guid>\n<pubDate>" + T.Date + "</pubDate>\n<category>" + T.Category + "</category>\n<description>" +
            Escaped(T.Html) + "</description>\n</item>\n";
  }
  return Feed + "</channel></rss>\n";
}

std::string Json(int Items) {
  std::string Feed = "{\"version\": \"https://jsonfeed.org/version/1.1\", \"title\": \"Example News\",\n"
                     "\"home_page_url\": \"https://news.example.com/\", \"description\": \"The town's news\",\n"
                     "\"language\": \"en\", \"items\": [\n";
  for (int I = 0; I < Items; ++I) {
    const TItemText T = ItemText(I);
    Feed += std::string(I ? ",\n" : "") + "{\"id\": \"" + T.Id + "\", \"title\": \"" + T.Title + "\", \"url\": \"" +
            T.Link + "\", \"date_published\": \"" + T.Date + "\", \"tags\": [\"" + T.Category +
            "\"], \"content_html\": \"" + T.Html + "\"}";
  }
  return Feed + "\n]}\n";
}

TSyntheticFeeds RssFiles("vesk-jsonfeed-bench-rss", Rss);
TSyntheticFeeds JsonFiles("vesk-jsonfeed-bench-json", Json);

void Read(benchmark::State &State, TSyntheticFeeds &Files) {
  const int Items = static_cast<int>(State.range(0));
  const std::string &Path = Files.Path(Items);
  const TFeedReadOptions Options{ParseFeedFormats("rss,json"), {}};
  ReadEveryIteration(State, Path, Options, Items);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Files.Bytes(Items).size()));
}

void BM_JsonFeedRead(benchmark::State &State) { Read(State, JsonFiles); }
void BM_SameItemsAsRss(benchmark::State &State) { Read(State, RssFiles); }

} // namespace

BENCHMARK(BM_JsonFeedRead)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameItemsAsRss)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
