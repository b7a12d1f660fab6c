// The status line's rule for the background's texts: shown while the chain is idle, kept back
// while it runs, and taken away by an empty text only while the line still shows it.
#include "chain/StatusLine.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

using S = TStatusLine::TSource;

struct TLine {
  std::string Shown;
  bool Running = false;
  TStatusLine Line{{[this] { return Running; }, [this] { return Shown; }, [this](const std::string &T) { Shown = T; }}};
};

TEST(StatusLine, ABackgroundTextShowsWhileTheChainIsIdleOnly) {
  TLine L;
  L.Shown = "10 items ready.";
  L.Running = true;
  L.Line.Report(S::Refresh, "Refreshing 3 feeds...");
  EXPECT_EQ(L.Shown, "10 items ready.");
  EXPECT_EQ(L.Line.Last(S::Refresh), "");
  L.Running = false;
  L.Line.Report(S::Sync, "The sync server is unreachable.");
  EXPECT_EQ(L.Shown, "The sync server is unreachable.");
  EXPECT_EQ(L.Line.Last(S::Sync), "The sync server is unreachable.");
}

TEST(StatusLine, AnEmptyTextTakesAwayOnlyItsOwnTextStillShown) {
  struct TCase {
    S Owner, Clearer;
    bool Replaced; // something else was shown since
    std::string After;
  };
  const TCase Cases[] = {
      {S::Refresh, S::Refresh, false, ""},
      {S::Refresh, S::Refresh, true, "Other."},
      {S::Sync, S::Sync, false, ""},
      {S::Sync, S::Refresh, false, "Said."},
      {S::Refresh, S::Sync, false, "Said."},
  };
  for (const TCase &C : Cases) {
    TLine L;
    L.Line.Report(C.Owner, "Said.");
    if (C.Replaced)
      L.Shown = "Other.";
    L.Line.Report(C.Clearer, "");
    EXPECT_EQ(L.Shown, C.After) << static_cast<int>(C.Owner) << static_cast<int>(C.Clearer) << C.Replaced;
    EXPECT_EQ(L.Line.Last(C.Clearer), "");
  }
}

} // namespace
