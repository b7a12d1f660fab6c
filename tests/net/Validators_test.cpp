// Conditional requests: which validator values are kept, how each answer changes the pair, and
// the request lines that send them back exactly as the server wrote them.
#include "net/Validators.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

TEST(Validators, WhatIsKept) {
  struct {
    std::string Value;
    bool Kept;
  } Cases[] = {
      {"\"abc\"", true},
      {"W/\"weak-1\"", true},
      {"Mon, 14 Dec 2026 10:00:00 GMT", true},
      {"", false},
      {std::string(1024, 'x'), true},
      {std::string(1025, 'x'), false},
      {"\"a\r\nX-Injected: 1\"", false},
      {"tab\there", false},
      {std::string("nul\0in", 6), false},
      {"del\x7f", false},
      {"caf\xc3\xa9", true}, // bytes above 0x7F are not control characters
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Value.substr(0, 40));
    EXPECT_EQ(AcceptableValidator(C.Value), C.Kept);
  }
}

TEST(Validators, EachAnswerChangesThePairItsWay) {
  const TValidators Old{"\"old\"", "Sun, 13 Dec 2026 10:00:00 GMT"};
  auto Headers = [](std::initializer_list<THttpHeaders::TLine> Lines) {
    THttpHeaders H;
    for (const auto &L : Lines)
      H.Add(L.first, L.second);
    return H;
  };
  struct {
    const char *What;
    int Status;
    THttpHeaders Response;
    TValidators Want;
  } Cases[] = {
      {"200 with both", 200, Headers({{"etag", "\"new\""}, {"LAST-MODIFIED", "Mon"}}), {"\"new\"", "Mon"}},
      {"200 with an ETag only: the pair is what it says", 200, Headers({{"ETag", "\"new\""}}), {"\"new\"", ""}},
      {"200 with none", 200, Headers({}), {"", ""}},
      {"200 with a value too long",
       200,
       Headers({{"ETag", std::string(2000, 'e')}, {"Last-Modified", "Mon"}}),
       {"", "Mon"}},
      {"304 with a new ETag", 304, Headers({{"ETag", "\"new\""}}), {"\"new\"", Old.LastModified}},
      {"304 with nothing", 304, Headers({}), Old},
      {"304 with a control character", 304, Headers({{"ETag", "\"a\nb\""}}), Old},
      {"404 never clears", 404, Headers({{"ETag", "\"err\""}}), Old},
      {"500 never clears", 500, Headers({}), Old},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.What);
    const TValidators Got = ValidatorsAfter(C.Status, C.Response, Old);
    EXPECT_EQ(Got.ETag, C.Want.ETag);
    EXPECT_EQ(Got.LastModified, C.Want.LastModified);
  }
}

TEST(Validators, SentBackExactly) {
  EXPECT_TRUE(ConditionalHeaders({}).Empty());
  const THttpHeaders Both = ConditionalHeaders({"W/\"x y\"", "Mon, 14 Dec 2026 10:00:00 GMT"});
  ASSERT_EQ(Both.Lines().size(), 2u);
  EXPECT_EQ(Both.Value("if-none-match"), "W/\"x y\"");
  EXPECT_EQ(Both.Value("If-Modified-Since"), "Mon, 14 Dec 2026 10:00:00 GMT");
  const THttpHeaders DateOnly = ConditionalHeaders({"", "yesterday"});
  ASSERT_EQ(DateOnly.Lines().size(), 1u);
  EXPECT_EQ(DateOnly.Lines()[0].first, "If-Modified-Since");
  // A stored value that could break the request is never sent.
  EXPECT_TRUE(ConditionalHeaders({"\"a\r\nb\"", ""}).Empty());
}

} // namespace
