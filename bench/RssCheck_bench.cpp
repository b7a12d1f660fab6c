// The pre-check and rebuild on synthetic feeds of 1k to 100k items (HTML, entities, numeric
// references, CDATA, raw "&" in links, elements over several lines, or the whole feed on one
// line), beside a bare libxml2 parse of the same bytes for scale; and DecodeCharRefs on texts
// of 10 KB to 10 MB.
#include "feedtext/RssCheck.h"

#include "TextSizes.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

// OneLine only empties NL, so both shapes carry the same elements and differ in the line breaks
// alone; the indenting spaces stay in the one-line form.
std::string MakeFeed(int Items, bool OneLine) {
  const std::string NL = OneLine ? "" : "\n";
  std::string S = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + NL +
                  "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">" + NL +
                  "<channel>" + NL + "<title>Bench &amp; Co</title>" + NL + "<link>http://example.com/?a=1&b=2</link>" +
                  NL + "<description>A feed for timing</description>" + NL + "<language>en-us</language>" + NL +
                  "<generator>gen</generator>" + NL +
                  "<image><url>http://example.com/logo.png</url><title>Logo</title><link>http://example.com/</link>" +
                  "</image>" + NL;
  for (int I = 0; I < Items; ++I) {
    const std::string Id = std::to_string(I);
    // The title mixes an HTML entity that plain XML does not define (&eacute;), a predefined one,
    // and decimal and hexadecimal references. The link below adds a raw "&".
    S += "<item>" + NL + "  <title>Item " + Id + " caf&eacute; &amp; cr&#232;me &#x20AC;</title>" + NL;
    S += "  <link>http://example.com/item?id=" + Id + "&ref=rss</link>" + NL;
    // Items alternate: item 0 gets escaped HTML whose text crosses a line break when NL is one,
    // item 1 gets the same kind of markup in CDATA.
    if (I % 2)
      S += "  <description><![CDATA[<p>Hello & <b>world</b> &#8220;" + Id + "&#8221;</p>]]></description>" + NL;
    else
      S += "  <description>&lt;p&gt;Paragraph with &lt;b&gt;bold&lt;/b&gt; text" + NL + "  spread over lines &#8220;" +
           Id + "&#8221;&lt;/p&gt;" + NL + "  </description>" + NL;
    S += "  <content:encoded><![CDATA[<p>Some <i>HTML</i> & more</p>]]></content:encoded>" + NL;
    S += "  <pubDate>Tue, 15 Dec 2026 02:00:00 GMT</pubDate>" + NL;
    S += "  <category domain=\"x\">News</category>" + NL;
    S += "  <guid isPermaLink=\"false\">id-" + Id + "</guid>" + NL + "</item>" + NL;
  }
  S += "</channel>" + NL + "</rss>" + NL;
  return S;
}

// One file per feed shape and size, written once and removed at exit.
class TFeedFiles {
public:
  // Runs when the static Files is destroyed after main returns, so the files outlast every
  // benchmark that reads them.
  ~TFeedFiles() {
    for (const auto &F : FFiles)
      std::remove(F.second.Path.c_str());
  }
  struct TFeed {
    std::string Path, Text;
  };
  // The first call for a key builds the text and writes the file; later calls, from either
  // benchmark, get the same entry. Adding to a std::map moves no existing element, so references
  // handed out earlier stay valid.
  const TFeed &Get(int Items, bool OneLine) {
    const auto Key = std::make_pair(Items, OneLine);
    auto Found = FFiles.find(Key);
    if (Found != FFiles.end())
      return Found->second;
    TFeed Feed;
    Feed.Text = MakeFeed(Items, OneLine);
    // The process id keeps two runs at once apart; the ending tells the shapes apart, as in
    // "-1000-n" for 1000 items over many lines and "-1000-1" for one line.
    Feed.Path = (std::filesystem::temp_directory_path() /
                 ("vesk-bench-" + std::to_string(getpid()) + "-" + std::to_string(Items) + (OneLine ? "-1" : "-n")))
                    .string();
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is handed out. It must come before the move below, which empties Feed.
    std::ofstream(Feed.Path, std::ios::binary) << Feed.Text;
    return FFiles.emplace(Key, std::move(Feed)).first->second;
  }

private:
  std::map<std::pair<int, bool>, TFeed> FFiles;
};

TFeedFiles Files;

// Times the path-based check, reading the file included, while the libxml2 run starts from text in
// memory. Get stays outside the loop, so building the feed is not timed.
void BM_CheckRssFile(benchmark::State &State, bool OneLine) {
  const auto &Feed = Files.Get(static_cast<int>(State.range(0)), OneLine);
  size_t Lines = 0;
  for (auto _ : State) {
    vesk::TLineList Dest;
    if (vesk::CheckRssFile(Feed.Path, Dest) != vesk::rcOk)
      State.SkipWithError("feed not accepted");
    Lines = Dest.size();
    benchmark::DoNotOptimize(Dest.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Feed.Text.size()));
  State.SetComplexityN(State.range(0));
  State.counters["lines"] = static_cast<double>(Lines);
  State.counters["MB"] = static_cast<double>(Feed.Text.size()) / 1e6;
}

void BM_XmlReadMemory(benchmark::State &State, bool OneLine) {
  const auto &Feed = Files.Get(static_cast<int>(State.range(0)), OneLine);
  // Recover mode so the stray "&" and HTML entities do not stop the parse early.
  const int Options = XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;
  for (auto _ : State) {
    // The document is freed at the end of each pass, so the time includes freeing the tree. The
    // length goes in as an int, which the largest feed here, some tens of megabytes, fits.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> Doc(
        xmlReadMemory(Feed.Text.data(), static_cast<int>(Feed.Text.size()), "feed.xml", nullptr, Options), &xmlFreeDoc);
    if (!Doc)
      State.SkipWithError("libxml2 gave no document");
    benchmark::DoNotOptimize(Doc.get());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Feed.Text.size()));
  State.SetComplexityN(State.range(0));
}

// The name MultiLine goes with OneLine = false. The range gives 1000, 10,000 and 100,000 items,
// and the fit uses the item count set by SetComplexityN.
BENCHMARK_CAPTURE(BM_CheckRssFile, MultiLine, false)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_XmlReadMemory, MultiLine, false)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_CheckRssFile, OneLine, true)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_XmlReadMemory, OneLine, true)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

std::string MakeRefText(size_t Size) {
  // "&#38;#65;" decodes once to "&#65;", which itself looks like a reference; a second pass would
  // make it "A".
  const std::string Chunk =
      "caf&#233; cr&#xE8;me &#x20AC;5 &#38;#65; plain &amp; text &#8220;q&#8221; <b>&#x1F600;</b>\n";
  std::string S;
  S.reserve(Size + Chunk.size());
  // Only whole chunks are added, so no reference is cut at the end. The chunk is 92 bytes, so
  // asking for 10,240 gives 112 chunks, 10,304 bytes; the reserve covers that overshoot.
  while (S.size() < Size)
    S += Chunk;
  return S;
}

void BM_DecodeCharRefs(benchmark::State &State) {
  const std::string Text = MakeRefText(static_cast<size_t>(State.range(0)));
  for (auto _ : State)
    benchmark::DoNotOptimize(vesk::DecodeCharRefs(Text));
  // Throughput counts the real text length, while the complexity fit below uses the size asked
  // for.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
  State.SetComplexityN(State.range(0));
}

BENCHMARK(BM_DecodeCharRefs)->Apply(TextSizes);

} // namespace

BENCHMARK_MAIN();
