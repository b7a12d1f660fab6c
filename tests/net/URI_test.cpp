// The URL parser: whole addresses through EncodeFeedURL (the texts handed to the HTTP client),
// the parts SplitURL leaves, the two escaping sets, and the helpers' boundary rules.
#include "net/URI.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vesk {
namespace {

using namespace uri_detail;

struct TEncodeCase {
  const char *Name;
  std::string Address;
  std::string Expected;
};

class EncodeFeedURLTest : public ::testing::TestWithParam<TEncodeCase> {};

TEST_P(EncodeFeedURLTest, GivesTheAddressToRequest) {
  EXPECT_EQ(EncodeFeedURL(GetParam().Address), GetParam().Expected);
}

const TEncodeCase EncodeCases[] = {
    {"Plain", "http://host/feeds/news.xml", "http://host/feeds/news.xml"},
    {"Port80Dropped", "http://host:80/news.xml", "http://host/news.xml"},
    {"Port80DroppedWhateverTheScheme", "https://host:80/news.xml", "https://host/news.xml"},
    {"OtherPortKept", "http://host:8080/news.xml", "http://host:8080/news.xml"},
    {"EmptyPort", "http://host:/news.xml", "http://host/news.xml"},
    {"UserInfoDropped", "http://joe:secret@host/news.xml", "http://host/news.xml"},
    {"UserWithoutPasswordDropped", "http://joe@host/news.xml", "http://host/news.xml"},
    {"SpacesInPath", "http://host/my feeds/a b.xml", "http://host/my%20feeds/a%20b.xml"},
    {"SpaceInQuery", "http://host/rss.php?cat=a b&n=1", "http://host/rss.php?cat=a%20b&n=1"},
    {"FragmentDropped", "http://host/news.xml#top", "http://host/news.xml"},
    {"FragmentAfterQueryDropped", "http://host/page?x=1#top", "http://host/page?x=1"},
    {"HostOnly", "http://host", "http://host/"},
    {"QueryWithoutSlashIsPartOfHost", "http://host?x=1", "http://host?x=1/"},
    {"Backslashes", "http:\\\\host\\feeds\\news.xml", "http://host/feeds/news.xml"},
    {"EscapesEscapedAgain", "http://host/a%20b.xml", "http://host/a%2520b.xml"},
    {"BracketedIPv6", "http://[::1]:8080/news.xml", "http://[::1]:8080/news.xml"},
    {"BracketedIPv6Port80", "http://[::1]:80/news.xml", "http://[::1]/news.xml"},
    {"NoScheme", "host/news.xml", ""},
    {"Empty", "", ""},
    {"NoHost", "http:///news.xml", ""},
    {"EmptySchemeGivesNothing", "://host/news.xml", ""},
    {"CaseKept", "HTTP://Host.Example/News.XML", "HTTP://Host.Example/News.XML"},
    {"QueryByEqualsSign", "http://host/dir/get=a b", "http://host/dir/get=a%20b"},
    {"PlusEscapedInPathNotInQuery", "http://host/a+b/c+d?e+f", "http://host/a%2Bb/c%2Bd?e+f"},
    {"Utf8EscapedInPathAndQuery", "http://host/\xc3\xa9t\xc3\xa9?q=\xc3\xa9", "http://host/%C3%A9t%C3%A9?q=%C3%A9"},
    {"Byte80StaysInQuery", "http://host/\x80?\x80", "http://host/%80?\x80"},
    {"SlashesAfterQueryStayInQuery", "http://host/a/b?u=/c/d", "http://host/a/b?u=/c/d"},
    {"HashInDocumentBeforeQuery", "http://host/a#b?c", "http://host/a?c"},
    {"AtSignInPathIsNotUserInfo", "http://host/~joe@home/feed", "http://host/~joe@home/feed"},
};

INSTANTIATE_TEST_SUITE_P(Addresses, EncodeFeedURLTest, ::testing::ValuesIn(EncodeCases),
                         [](const ::testing::TestParamInfo<TEncodeCase> &Info) { return Info.param.Name; });

TEST(SplitURL, FillsThePartsOfAFullAddress) {
  TIdURI ParsedURI = SplitURL("http://joe:pw@[fe80::1]:8080/a/b/doc.xml?x=1&y=2#frag");
  EXPECT_EQ(ParsedURI.Scheme, "http");
  EXPECT_EQ(ParsedURI.User, "joe");
  EXPECT_EQ(ParsedURI.UserPassword, "pw");
  EXPECT_EQ(ParsedURI.Host, "fe80::1");
  EXPECT_EQ(ParsedURI.Port, "8080");
  EXPECT_EQ(ParsedURI.IPVersion, "IPv6");
  EXPECT_EQ(ParsedURI.Path, "/a/b/");
  EXPECT_EQ(ParsedURI.Document, "doc.xml");
  EXPECT_EQ(ParsedURI.Query, "?x=1&y=2");
  EXPECT_EQ(ParsedURI.Fragment, "frag");
  EXPECT_EQ(ParsedURI.FullURI, "http://joe:pw@[fe80::1]:8080/a/b/doc.xml?x=1&y=2#frag");
  EXPECT_EQ(JoinURL(ParsedURI, joUserInfo | joFragment).value_or("<nothing>"),
            "http://joe:pw@[fe80::1]:8080/a/b/doc.xml?x=1&y=2#frag");
  EXPECT_EQ(JoinURL(ParsedURI, 0).value_or("<nothing>"), "http://[fe80::1]:8080/a/b/doc.xml?x=1&y=2");
}

TEST(SplitURL, OverwritesEveryPartAndDropsAPasswordWithoutUser) {
  TIdURI ParsedURI = SplitURL("http://a:b@[::1]:1/x/y?z#w");
  ParsedURI = SplitURL("ftp://:secret@host/");
  EXPECT_EQ(ParsedURI.Scheme, "ftp");
  EXPECT_EQ(ParsedURI.User, "");
  EXPECT_EQ(ParsedURI.UserPassword, "");
  EXPECT_EQ(ParsedURI.Host, "host");
  EXPECT_EQ(ParsedURI.Port, "");
  EXPECT_EQ(ParsedURI.IPVersion, "IPv4");
  EXPECT_EQ(ParsedURI.Path, "/");
  EXPECT_EQ(ParsedURI.Document, "");
  EXPECT_EQ(ParsedURI.Query, "");
  EXPECT_EQ(ParsedURI.Fragment, "");
}

TEST(SplitURL, BracketsOnlyCountInOrder) {
  // A "]" before the "[" is no bracketed host: the host ends at the first ":".
  TIdURI ParsedURI = SplitURL("http://a]b[c:81/d");
  EXPECT_EQ(ParsedURI.Host, "a]b[c");
  EXPECT_EQ(ParsedURI.Port, "81");
  EXPECT_EQ(ParsedURI.IPVersion, "IPv4");
  // Text between "]" and ":" is dropped; no ":" leaves no port.
  ParsedURI = SplitURL("http://[::2]junk/d");
  EXPECT_EQ(ParsedURI.Host, "::2");
  EXPECT_EQ(ParsedURI.Port, "");
}

TEST(SplitURL, RelativeAddressHasNoLeadingSlashOrFragment) {
  TIdURI ParsedURI = SplitURL("dir\\sub/doc.xml?q=1#f");
  EXPECT_EQ(ParsedURI.FullURI, "dir/sub/doc.xml?q=1#f");
  EXPECT_EQ(ParsedURI.Scheme, "");
  EXPECT_EQ(ParsedURI.Path, "dir/sub/");
  EXPECT_EQ(ParsedURI.Document, "doc.xml");
  EXPECT_EQ(ParsedURI.Query, "?q=1");
  EXPECT_EQ(ParsedURI.Fragment, "f");
  EXPECT_FALSE(JoinURL(ParsedURI, 0).has_value());
}

TEST(JoinURL, GivesNothingWithoutSchemeOrHost) {
  TIdURI ParsedURI = SplitURL("http://host/a");
  ParsedURI.Host.clear();
  EXPECT_FALSE(JoinURL(ParsedURI, joUserInfo).has_value());
  ParsedURI = SplitURL("http://host/a");
  ParsedURI.Scheme.clear();
  EXPECT_FALSE(JoinURL(ParsedURI, 0).has_value());
}

TEST(Escaping, PathAndQuerySetsDiffer) {
  // Every byte once, in order, through each set; the expected texts are written out.
  std::string AllBytes;
  for (int B = 0; B < 256; ++B)
    AllBytes += static_cast<char>(B);
  const std::string Controls = "%00%01%02%03%04%05%06%07%08%09%0A%0B%0C%0D%0E%0F"
                               "%10%11%12%13%14%15%16%17%18%19%1A%1B%1C%1D%1E%1F";
  const std::string Above80 = "%81%82%83%84%85%86%87%88%89%8A%8B%8C%8D%8E%8F"
                              "%90%91%92%93%94%95%96%97%98%99%9A%9B%9C%9D%9E%9F"
                              "%A0%A1%A2%A3%A4%A5%A6%A7%A8%A9%AA%AB%AC%AD%AE%AF"
                              "%B0%B1%B2%B3%B4%B5%B6%B7%B8%B9%BA%BB%BC%BD%BE%BF"
                              "%C0%C1%C2%C3%C4%C5%C6%C7%C8%C9%CA%CB%CC%CD%CE%CF"
                              "%D0%D1%D2%D3%D4%D5%D6%D7%D8%D9%DA%DB%DC%DD%DE%DF"
                              "%E0%E1%E2%E3%E4%E5%E6%E7%E8%E9%EA%EB%EC%ED%EE%EF"
                              "%F0%F1%F2%F3%F4%F5%F6%F7%F8%F9%FA%FB%FC%FD%FE%FF";
  const std::string PathText = Controls +
                               "%20!\"%23$%25&'()%2A%2B,-./0123456789:;%3C=%3E?"
                               "@ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B\\%5D^_"
                               "`abcdefghijklmnopqrstuvwxyz{|}~\x7F" +
                               "%80" + Above80;
  const std::string QueryText = Controls +
                                "%20!\"%23$%25&'()%2A+,-./0123456789:;%3C=%3E?"
                                "@ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B\\%5D^_"
                                "`abcdefghijklmnopqrstuvwxyz{|}~\x7F" +
                                "\x80" + Above80;
  EXPECT_EQ(EncodePath(AllBytes), PathText);
  EXPECT_EQ(EncodeQuery(AllBytes), QueryText);
  EXPECT_EQ(EncodePath("/a?b=c&d:e@f"), "/a?b=c&d:e@f");
  EXPECT_EQ(EncodeQuery("?a=/b&c:d@e"), "?a=/b&c:d@e");
  EXPECT_EQ(EncodePath(""), "");
}

TEST(FetchToken, SplitsAtTheFirstDelimiter) {
  struct {
    std::string Source, Delimiter, Token, Rest;
  } Cases[] = {
      {"a/b/c", "/", "a", "b/c"}, {"abc", "/", "abc", ""}, {"/abc", "/", "", "abc"},
      {"abc/", "/", "abc", ""},   {"", "/", "", ""},       {"a::b", "::", "a", "b"},
  };
  for (auto &Case : Cases) {
    std::string Source = Case.Source;
    EXPECT_EQ(FetchToken(Source, Case.Delimiter), Case.Token) << Case.Source;
    EXPECT_EQ(Source, Case.Rest) << Case.Source;
  }
}

TEST(LastPos, FindsTheLastPlaceAtOrBeforeStart) {
  struct {
    std::string Sub, Text;
    int64_t Start, Expected;
  } Cases[] = {
      {"/", "a/b/c", -1, 4},
      {"/", "a/b/c", 3, 2},
      {"/", "a/b/c", 4, 4},
      {"/", "a/b/c", 1, 0},
      {"/", "a/b/c", 0, 0},
      {"/", "a/b/c", -5, 0},
      {"/", "a/b/c", 99, 4}, // brought back to the last possible place
      {"/", "a/b/c", INT64_MAX, 4},
      {"bc", "abcabc", 6, 5}, // last place is 6 - 2 + 1 = 5
      {"bc", "abcabc", 4, 2},
      {"BC", "abcabc", -1, 5}, // letter case ignored
      {"/", "", -1, 0},
      {"abc", "ab", -1, 0},
      {"", "abc", -1, 0},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(LastPos(Case.Sub, Case.Text, Case.Start), Case.Expected)
        << Case.Sub << " in " << Case.Text << " from " << Case.Start;
}

TEST(ForwardSlashes, TurnsEveryBackslashAndNothingElse) {
  std::string Text = "\\a\\\xc3\xa9\\\\";
  ForwardSlashes(Text);
  EXPECT_EQ(Text, "/a/\xc3\xa9//");
}

TEST(EncodeFeedURL, OddBytesNeverBreakIt) {
  std::mt19937 Gen(4242);
  const std::string Pieces[] = {"://",  "/", "?", "=", "#", "@", ":", "[", "]", "\\", "80", std::string(1, '\0'),
                                "\xff", "h", "%"};
  std::uniform_int_distribution<size_t> Pick(0, std::size(Pieces) - 1);
  for (int Round = 0; Round < 5000; ++Round) {
    std::string Address;
    for (int i = Round % 12; i >= 0; --i)
      Address += Pieces[Pick(Gen)];
    const std::string Url = EncodeFeedURL(Address);
    if (!Url.empty()) {
      EXPECT_NE(Url.find("://"), std::string::npos) << Address;
    }
  }
  EXPECT_EQ(EncodeFeedURL(std::string(100000, '/')), "");
  EXPECT_EQ(EncodeFeedURL("http://h/" + std::string(100000, ' ')).size(), 9 + 300000u);
}

} // namespace
} // namespace vesk
