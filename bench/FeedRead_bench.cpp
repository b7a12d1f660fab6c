// The whole headless read of a feed (pre-check, XML load, reading into records) on synthetic
// feeds of 1k, 10k and 100k items, beside libxml2's bare xmlReadMemory of the same file's bytes.
// The goal is the whole read within 2x the bare parse, linear in the item count.
#include "FeedFiles.h"
#include "feedtext/FeedFile.h"
#include "feedtext/RssCheck.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

using namespace vesk;

namespace {

// A feed shaped like a busy news site's: per item about 640 bytes, with an escaped HTML summary,
// an ampersand in the link, a guid and a creator (the latter two dropped by the pre-check).
std::string SyntheticFeed(int Items) {
  std::string Feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
                     "<title>Example News</title>\n<link>https://news.example.com/</link>\n"
                     "<description>Top stories from Example News</description>\n<language>en-us</language>\n"
                     "<lastBuildDate>Mon, 14 Dec 2026 10:00:00 GMT</lastBuildDate>\n"
                     "<image>\n<url>https://news.example.com/logo.png</url>\n<title>Example News</title>\n"
                     "<link>https://news.example.com/</link>\n</image>\n";
  for (int I = 0; I < Items; ++I) {
    const std::string N = std::to_string(I);
    Feed += "<item>\n<title>Story " + N +
            ": markets rally as the central bank holds its rates steady</title>\n"
            "<link>https://news.example.com/2026/12/14/story-" +
            N +
            ".html?utm_source=rss&amp;utm_medium=feed</link>\n"
            "<description>&lt;p&gt;Shares rose on Monday after the central bank left its main rate unchanged for a "
            "third meeting in a row, citing a steady labour market and easing prices. Analysts said the decision "
            "was widely expected &amp;amp; that attention now turns to the next inflation figures.&lt;/p&gt;"
            "</description>\n"
            "<pubDate>Mon, 14 Dec 2026 10:00:00 GMT</pubDate>\n<category>Business</category>\n"
            "<guid isPermaLink=\"true\">https://news.example.com/2026/12/14/story-" +
            N +
            ".html</guid>\n"
            "<dc:creator>Newsroom</dc:creator>\n</item>\n";
  }
  Feed += "</channel>\n</rss>\n";
  return Feed;
}

TSyntheticFeeds Files("vesk-feedread-bench", SyntheticFeed);

void BM_WholeRead(benchmark::State &State) {
  const int Items = static_cast<int>(State.range(0));
  const std::string &Path = Files.Path(Items);
  for (auto _ : State) {
    TRssHead Head;
    std::unique_ptr<TRssItemList> Records;
    const TFeedFileResult Result = ReadFeedFile(Path, Head, Records);
    if (Result.Outcome != ffOk)
      State.SkipWithError(Result.Message.c_str());
    else if (static_cast<int>(Records->size()) != Items)
      State.SkipWithError("reading failed");
    benchmark::DoNotOptimize(Records);
  }
  State.SetComplexityN(Items);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Files.Bytes(Items).size()));
}

void BM_BareParse(benchmark::State &State) {
  const int Items = static_cast<int>(State.range(0));
  const std::string &Bytes = Files.Bytes(Items);
  for (auto _ : State) {
    xmlDocPtr Doc = xmlReadMemory(Bytes.data(), static_cast<int>(Bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!Doc)
      State.SkipWithError("parse failed");
    benchmark::DoNotOptimize(Doc);
    xmlFreeDoc(Doc);
  }
  State.SetComplexityN(Items);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes.size()));
}

// Parts of the whole read, to see where its time goes.
void BM_PreCheckOnly(benchmark::State &State) {
  const int Items = static_cast<int>(State.range(0));
  const std::string &Path = Files.Path(Items);
  for (auto _ : State) {
    TLineList Lines;
    CheckRssFile(Path, Lines);
    benchmark::DoNotOptimize(Lines);
  }
  State.SetComplexityN(Items);
}

} // namespace

BENCHMARK(BM_WholeRead)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_BareParse)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PreCheckOnly)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
