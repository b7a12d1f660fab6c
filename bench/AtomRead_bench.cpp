// The headless read of an Atom feed with Atom on (the file mapped, the sniff, the parse with blanks
// kept, the reading into records) beside libxml2's bare tree parse of the same feed, both from
// memory (xmlReadMemory, as the RSS benchmark) and from the file (xmlReadFile), on synthetic feeds
// of 1k, 10k and 100k entries. The goal: the whole read of 100k entries, the records' release
// included, within 1.3x the bare parse from memory, linear in the entry count. The parse from the
// file is shown beside it: libxml2 2.9 copies a whole memory buffer before parsing, so it reads a
// file in small pieces faster than the same bytes from memory.
#include "FeedFiles.h"
#include "feedtext/FeedFile.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

using namespace vesk;

namespace {

// A blog host's feed: per entry about 900 bytes, an escaped HTML content and a summary, two links,
// an id, dates, an author and a category.
std::string SyntheticAtom(int Entries) {
  std::string Feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\">\n"
                     "<title>Example Blog</title>\n<subtitle>Notes from the example team</subtitle>\n"
                     "<link rel=\"self\" href=\"https://blog.example.com/atom.xml\"/>\n"
                     "<link href=\"https://blog.example.com/\"/>\n<id>tag:blog.example.com,2026:feed</id>\n"
                     "<updated>2026-12-14T10:00:00Z</updated>\n<logo>https://blog.example.com/logo.png</logo>\n";
  for (int I = 0; I < Entries; ++I) {
    const std::string N = std::to_string(I);
    Feed += "<entry>\n<title>Post " + N +
            ": what we learned shipping the new release</title>\n"
            "<link rel=\"alternate\" type=\"text/html\" href=\"https://blog.example.com/2026/12/post-" +
            N +
            ".html\"/>\n<link rel=\"replies\" type=\"application/atom+xml\" href=\"https://blog.example.com/"
            "comments/" +
            N + ".xml\"/>\n<id>tag:blog.example.com,2026:post-" + N +
            "</id>\n<published>2026-12-13T09:00:00Z</published>\n<updated>2026-12-14T09:00:00Z</updated>\n"
            "<author><name>Example Team</name></author>\n<category term=\"Engineering\"/>\n"
            "<summary>A short look back at the release.</summary>\n"
            "<content type=\"html\">&lt;p&gt;We shipped the release on Monday after a month of testing. This post "
            "walks through what went well, what did not &amp;amp; what we will change next time, with numbers from "
            "the build farm and the crash reports.&lt;/p&gt;</content>\n</entry>\n";
  }
  Feed += "</feed>\n";
  return Feed;
}

TSyntheticFeeds Files("vesk-atomread-bench", SyntheticAtom);

void BM_AtomWholeRead(benchmark::State &State) {
  const int Entries = static_cast<int>(State.range(0));
  const std::string &Path = Files.Path(Entries);
  const TFeedReadOptions Options{ParseFeedFormats("rss,atom"), {}};
  ReadEveryIteration(State, Path, Options, Entries);
  State.SetComplexityN(Entries);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Files.Bytes(Entries).size()));
}

void BM_AtomBareParse(benchmark::State &State) {
  const int Entries = static_cast<int>(State.range(0));
  const std::string &Bytes = Files.Bytes(Entries);
  for (auto _ : State) {
    xmlDocPtr Doc =
        xmlReadMemory(Bytes.data(), static_cast<int>(Bytes.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!Doc)
      State.SkipWithError("parse failed");
    benchmark::DoNotOptimize(Doc);
    xmlFreeDoc(Doc);
  }
  State.SetComplexityN(Entries);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes.size()));
}

void BM_AtomBareParseFile(benchmark::State &State) {
  const int Entries = static_cast<int>(State.range(0));
  const std::string &Path = Files.Path(Entries);
  for (auto _ : State) {
    xmlDocPtr Doc = xmlReadFile(Path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!Doc)
      State.SkipWithError("parse failed");
    benchmark::DoNotOptimize(Doc);
    xmlFreeDoc(Doc);
  }
  State.SetComplexityN(Entries);
}

} // namespace

BENCHMARK(BM_AtomWholeRead)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_AtomBareParse)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AtomBareParseFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
