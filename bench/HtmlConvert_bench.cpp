// HtmlToText on texts of 10 KB to 10 MB full of tags, named entities, numeric references,
// runs of blanks and line breaks.
#include "feedtext/HtmlConvert.h"

#include "TextSizes.h"

#include <benchmark/benchmark.h>

namespace {

std::string MakeHtml(size_t Size) {
  const std::string Chunk = "<p class=\"x\">Caf&eacute; &amp; cr&egrave;me &#233;&#x20AC; <b>bold</b>  \t\ttext "
                            "&lt;tag&gt; &#38;#65; &nbsp;&nbsp;<a href=\"u?a=1&b=2\">link</a> &unknown; 5 < 6</p>\r\n";
  std::string S;
  S.reserve(Size + Chunk.size());
  while (S.size() < Size)
    S += Chunk;
  return S;
}

void BM_HtmlToText(benchmark::State &State) {
  const std::string Text = MakeHtml(static_cast<size_t>(State.range(0)));
  for (auto _ : State)
    benchmark::DoNotOptimize(vesk::HtmlToText(Text));
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
  State.SetComplexityN(State.range(0));
}

BENCHMARK(BM_HtmlToText)->Apply(TextSizes);

// A worst case for restarting decoders: every decoded "&" forms the next reference.
void BM_HtmlToTextChain(benchmark::State &State) {
  std::string Text = "&#38;";
  while (Text.size() < static_cast<size_t>(State.range(0)))
    Text += "#38;";
  Text += "#65;";
  for (auto _ : State)
    benchmark::DoNotOptimize(vesk::HtmlToText(Text));
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
  State.SetComplexityN(State.range(0));
}

BENCHMARK(BM_HtmlToTextChain)->Apply(TextSizes);

} // namespace

BENCHMARK_MAIN();
