// vesk-feeddump: the reader's headless chain (pre-check, XML load, reading) on a feed file, for
// feed authors and for us. Prints the records as JSON, the rebuilt text, or a page as built.
//
//   vesk-feeddump FILE                 the header and items as one JSON object
//   vesk-feeddump --rebuilt FILE       the pre-check's lines as handed to the parser (LF ends each)
//   vesk-feeddump --page channel FILE  the channel page
//   vesk-feeddump --page item N FILE   the page of item N (from 1)
//   vesk-feeddump --page about         the about page
//   --formats LIST before any of these reads the file as the [Reader] Formats setting LIST would
//   ("rss,atom,rdf": Atom and RSS 1.0/0.90 too; "json": JSON Feed); relative links stay as written.
//
// Exit codes: 0 done; 1 "Error, file not found."; 2 "Error, no RSS format."; 3 a load or reading
// failure; 4 a title that the item list could not convert; 64 a wrong command line. The user's
// message goes to stderr.
#include "feedtext/ChainTexts.h"
#include "feedtext/FeedFile.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/PageBuilder.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "support/BuiltinTexts.h"
#include "support/Errors.h"
#include "support/SettingsRecords.h"
#include "support/Scrambler.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace vesk;

namespace {

enum : int { exOk = 0, exFileNotFound = 1, exNoRssFormat = 2, exLoadOrRead = 3, exListTitle = 4, exUsage = 64 };

struct TFailure {
  int Code;
  std::string Message;
};

const char *const SUsage = "usage: vesk-feeddump [--formats LIST] [--rebuilt] FILE\n"
                           "       vesk-feeddump [--formats LIST] --page channel FILE\n"
                           "       vesk-feeddump [--formats LIST] --page item N FILE\n"
                           "       vesk-feeddump --page about\n"
                           "  --formats LIST  the feed formats read besides RSS, as the reader's Formats\n"
                           "                  setting: a comma list of rss, atom, rdf, json (default rss)\n";

int Usage() {
  std::cerr << SUsage;
  return exUsage;
}

// The --formats setting of this run.
TFeedReadOptions ReadOptions;

int Fail(const TFailure &Failure) {
  std::cerr << Failure.Message << "\n";
  return Failure.Code;
}

// The pre-check; throws TFailure for its refusals.
TLineList PreCheck(const std::string &FileName) {
  TLineList Lines;
  int Result;
  try {
    Result = CheckRssFile(FileName, Lines);
  } catch (const EFileError &E) {
    throw TFailure{exFileNotFound, E.what()};
  }
  if (Result == rcFileNotFound)
    throw TFailure{exFileNotFound, SErrorFileNotFound};
  if (Result == rcNoRssFormat)
    throw TFailure{exNoRssFormat, SErrorNoRss};
  return Lines;
}

// Pre-check, load and read, as the window's loading chain runs them; throws TFailure.
void ReadFeed(const std::string &FileName, TRssHead &Head, std::unique_ptr<TRssItemList> &Items) {
  const TFeedFileResult Result = ReadFeedFile(FileName, ReadOptions, Head, Items);
  switch (Result.Outcome) {
  case ffOk: return;
  case ffFileNotFound: throw TFailure{exFileNotFound, Result.Message};
  case ffNoRssFormat: throw TFailure{exNoRssFormat, Result.Message};
  case ffLoadFailed:
  case ffReadFailed: break;
  }
  throw TFailure{exLoadOrRead, Result.Message};
}

std::string Json(const nlohmann::ordered_json &Value) {
  return Value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int DumpJson(const std::string &FileName) {
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  ReadFeed(FileName, Head, Items);
  // Titles as the item list shows them; all converted before anything is printed.
  std::vector<std::string> ListTitles;
  ListTitles.reserve(Items->size());
  for (const auto &Item : *Items) {
    try {
      ListTitles.push_back(HtmlToText(Item->Title));
    } catch (const std::exception &E) {
      throw TFailure{exListTitle, WithFullStop(E.what())};
    }
  }
  nlohmann::ordered_json Top;
  Top["encoding"] = Head.Encoding;
  Top["version"] = Head.Version;
  Top["title"] = Head.Title;
  Top["link"] = Head.Link;
  Top["description"] = Head.Description;
  Top["language"] = Head.Language;
  Top["lastBuildDate"] = Head.LastBuildDate;
  Top["copyright"] = Head.Copyright;
  Top["ttl"] = Head.TTL;
  Top["image"] = {{"url", Head.Image.Url},
                  {"title", Head.Image.Title},
                  {"link", Head.Image.Link},
                  {"description", Head.Image.Description}};
  std::string Out = Json(Top);
  Out.pop_back(); // the closing brace: the items follow, written one by one
  std::fwrite(Out.data(), 1, Out.size(), stdout);
  std::fputs(",\"items\":[", stdout);
  for (size_t I = 0; I < Items->size(); ++I) {
    const TRssItem &Item = *(*Items)[I];
    nlohmann::ordered_json Entry;
    Entry["title"] = Item.Title;
    Entry["listTitle"] = ListTitles[I];
    Entry["description"] = Item.Description;
    Entry["link"] = Item.Link;
    Entry["pubDate"] = Item.PubDate;
    Entry["category"] = Item.Category;
    if (I > 0)
      std::fputc(',', stdout);
    std::string Text = Json(Entry);
    std::fwrite(Text.data(), 1, Text.size(), stdout);
  }
  std::fputs("]}\n", stdout);
  return exOk;
}

int DumpRebuilt(const std::string &FileName) {
  TLineList Lines = PreCheck(FileName);
  for (const std::string &Line : Lines) {
    std::fwrite(Line.data(), 1, Line.size(), stdout);
    std::fputc('\n', stdout);
  }
  return exOk;
}

void WritePage(const std::string &Page) { std::fwrite(Page.data(), 1, Page.size(), stdout); }

int DumpPage(const std::vector<std::string> &Args) {
  // Args: what follows "--page".
  if (Args.empty())
    return Usage();
  if (Args[0] == "about" && Args.size() == 1) {
    // The start values the main window gives the about links.
    TPopups Links;
    Links.SiteLink = UnscrambleText(SSiteLink);
    Links.MailLink = UnscrambleText(SMailLink);
    Links.ProductsLink = UnscrambleText(SProductsLink);
    WritePage(BuildAboutPage(Links));
    return exOk;
  }
  if (Args[0] == "channel" && Args.size() == 2) {
    TRssHead Head;
    std::unique_ptr<TRssItemList> Items;
    ReadFeed(Args[1], Head, Items);
    WritePage(BuildChannelPage(Head));
    return exOk;
  }
  if (Args[0] == "item" && Args.size() == 3) {
    char *End = nullptr;
    long N = std::strtol(Args[1].c_str(), &End, 10);
    if (Args[1].empty() || *End != '\0' || N < 1)
      return Usage();
    TRssHead Head;
    std::unique_ptr<TRssItemList> Items;
    ReadFeed(Args[2], Head, Items);
    if (static_cast<size_t>(N) > Items->size()) {
      std::cerr << "vesk-feeddump: the feed has " << Items->size() << " items\n";
      return exUsage;
    }
    WritePage(BuildItemPage(*(*Items)[N - 1], Head));
    return exOk;
  }
  return Usage();
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  if (Args.size() == 1 && Args[0] == "--help") {
    std::cout << SUsage;
    return exOk;
  }
  if (Args.size() >= 2 && Args[0] == "--formats") {
    ReadOptions.Formats = ParseFeedFormats(Args[1]);
    Args.erase(Args.begin(), Args.begin() + 2);
  }
  try {
    if (Args.size() == 1 && Args[0].rfind("--", 0) != 0)
      return DumpJson(Args[0]);
    if (Args.size() == 2 && Args[0] == "--rebuilt")
      return DumpRebuilt(Args[1]);
    if (!Args.empty() && Args[0] == "--page")
      return DumpPage(std::vector<std::string>(Args.begin() + 1, Args.end()));
    return Usage();
  } catch (const TFailure &Failure) {
    return Fail(Failure);
  }
}
