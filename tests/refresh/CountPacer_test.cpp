// The pacing of the views' counts during a refresh: a first change counts at once, changes within
// the gap wait for its end, a round's end counts at once, changes while a count runs bring exactly
// one more count after it, and nothing is armed twice.
#include "refresh/CountPacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// One step: at NowMs, a change (urgent or not), the timer's end (start) or the answer (finish),
// and what the pacer asks to arm (-1: nothing).
struct TStep {
  int64_t NowMs;
  std::string What; // "change", "urgent", "start", "finish"
  int64_t Armed;
};

struct TCase {
  const char *Name;
  std::vector<TStep> Steps;
};

class CountPacerTest : public testing::TestWithParam<TCase> {};

TEST_P(CountPacerTest, ArmsWhatTheStepsExpect) {
  TCountPacer Pacer;
  for (size_t I = 0; I < GetParam().Steps.size(); ++I) {
    const TStep &S = GetParam().Steps[I];
    int64_t Armed = -1;
    if (S.What == "change" || S.What == "urgent")
      Armed = Pacer.Changed(S.NowMs, S.What == "urgent");
    else if (S.What == "start")
      Pacer.Started(S.NowMs);
    else
      Armed = Pacer.Finished(S.NowMs);
    EXPECT_EQ(Armed, S.Armed) << "step " << I << " (" << S.What << " at " << S.NowMs << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CountPacerTest,
    testing::Values(TCase{"FirstChangeAtOnce", {{5000, "change", 0}, {5000, "start", -1}, {5010, "finish", -1}}},
                    TCase{"ChangesWithinTheGapWait",
                          {{5000, "change", 0},
                           {5000, "start", -1},
                           {5020, "finish", -1},
                           {5300, "change", 700},
                           {5400, "change", -1},
                           {6000, "start", -1},
                           {6030, "finish", -1}}},
                    TCase{"RoundsEndCountsAtOnce",
                          {{5000, "change", 0},
                           {5000, "start", -1},
                           {5020, "finish", -1},
                           {5300, "change", 700},
                           {5400, "urgent", 0}}},
                    TCase{"UrgentWhenIdleWithinTheGap",
                          {{5000, "change", 0}, {5000, "start", -1}, {5020, "finish", -1}, {5100, "urgent", 0}}},
                    TCase{"ChangesWhileCountingBringOneMore",
                          {{5000, "change", 0},
                           {5000, "start", -1},
                           {5100, "change", -1},
                           {5200, "change", -1},
                           {5300, "finish", 700},
                           {6000, "start", -1},
                           {6050, "finish", -1}}},
                    TCase{"UrgentWhileCountingFollowsAtOnce",
                          {{5000, "change", 0},
                           {5000, "start", -1},
                           {5100, "change", -1},
                           {5150, "urgent", -1},
                           {5300, "finish", 0}}},
                    TCase{"NothingChangedNothingMore",
                          {{5000, "urgent", 0}, {5000, "start", -1}, {5300, "finish", -1}}}),
    [](const testing::TestParamInfo<TCase> &Info) { return std::string(Info.param.Name); });

TEST(CountPacer, PendingFromChangeToAnswer) {
  TCountPacer Pacer;
  EXPECT_FALSE(Pacer.Pending());
  Pacer.Changed(100, false);
  EXPECT_TRUE(Pacer.Pending());
  Pacer.Started(100);
  EXPECT_TRUE(Pacer.Pending());
  Pacer.Finished(120);
  EXPECT_FALSE(Pacer.Pending());
}

} // namespace
} // namespace vesk
