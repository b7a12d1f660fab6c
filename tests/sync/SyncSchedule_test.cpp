// When sync talks to its server, driven through tables of events on a simulated clock: the queue's
// 60-second batch and its "at once" size, whole syncs per interval and at Refresh all, one call at
// a time, the pause after a failure, and the timer's wait for each case.
#include "sync/SyncSchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr int64_t S = 1000; // one second in the schedule's milliseconds

enum TEvent { evInterval, evStart, evMarks, evSyncNow, evNext, evDoneOk, evDoneFailed, evWait };

// At is absolute simulated time in milliseconds, not a delay after the step before. In the rows an
// expected wait of -1 means there is nothing to wake for and 0 means at once; the default -2 is
// neither, so an evWait step that forgets its value does not pass as one of them.
struct TStep {
  int64_t At;
  TEvent Event;
  int64_t Arg;              // minutes, marks pending, pending after a call
  TSyncCall Expect = TSyncCall::None; // evNext: the call started; evDone*: the call that ended
  int64_t ExpectWait = -2;  // evWait: the wait asked for
};

struct TCase {
  const char *Name;
  std::vector<TStep> Steps;
};

const TSyncCall None = TSyncCall::None, Send = TSyncCall::SendQueue, Full = TSyncCall::FullSync;

// One schedule lives through all steps of a case, so each expectation rests on everything played
// before it, and the steps must stand in the order of their times.
void Play(const TCase &Case) {
  SCOPED_TRACE(Case.Name);
  TSyncSchedule Schedule;
  int Index = 0;
  for (const TStep &Step : Case.Steps) {
    SCOPED_TRACE("step " + std::to_string(Index++) + " at " + std::to_string(Step.At) + " ms");
    switch (Step.Event) {
    case evInterval: Schedule.SetInterval(static_cast<int>(Step.Arg), Step.At); break;
    case evStart: Schedule.Start(Step.At); break;
    case evMarks: Schedule.MarksPending(static_cast<std::size_t>(Step.Arg), Step.At); break;
    // SyncNow takes no time: the request stays until a later Next picks it up, so At only labels
    // the trace here.
    case evSyncNow: Schedule.SyncNow(); break;
    // Next is more than a question: when it answers with a call, that call counts as running, and
    // further Next steps give None until a Done step ends it.
    case evNext: EXPECT_EQ(Schedule.Next(Step.At), Step.Expect); break;
    // Arg is the number of marks still queued when the call ends. With 1 left at 62 s a new batch
    // starts there, so the wait is 60 s and the next send comes at 122 s.
    case evDoneOk: Schedule.Done(Step.Expect, true, static_cast<std::size_t>(Step.Arg), Step.At); break;
    case evDoneFailed: Schedule.Done(Step.Expect, false, static_cast<std::size_t>(Step.Arg), Step.At); break;
    case evWait: EXPECT_EQ(Schedule.Wait(Step.At), Step.ExpectWait); break;
    }
  }
}

// The times follow from three starting points. A batch counts from its first mark: made at 1 s, it
// is due at 61 s, so at 30 s the wait is 31 s. A pause counts from the failure: at 1 s it blocks
// until 61 s, even with 150 marks, which would otherwise go at once. An interval counts from the
// end of the last whole sync: 10 s plus 30 minutes is 1810 s, and one millisecond earlier Next
// still gives None.
const TCase Cases[] = {
    {"marks wait for the batch's 60 s from the first one",
     {{0, evInterval, 0},
      {0, evStart, 0},
      {0, evWait, 0, None, -1},
      {1 * S, evMarks, 1},
      {1 * S, evNext, 0, None},
      {1 * S, evWait, 0, None, 60 * S},
      {30 * S, evMarks, 2}, // a later mark does not push the batch back
      {30 * S, evWait, 0, None, 31 * S},
      {60 * S, evNext, 0, None},
      {61 * S, evNext, 0, Send},
      {61 * S, evWait, 0, None, -1}, // running: its end asks again
      {62 * S, evDoneOk, 0, Send},
      {62 * S, evWait, 0, None, -1},
      {200 * S, evNext, 0, None}}},
    {"more than 100 pending go at once, 100 wait",
     {{0, evStart, 0},
      {5 * S, evMarks, 100},
      {5 * S, evNext, 0, None},
      {6 * S, evMarks, 101},
      {6 * S, evWait, 0, None, 0},
      {6 * S, evNext, 0, Send}}},
    {"a failed send keeps its marks and leaves the server alone for 60 s, even when many",
     {{0, evStart, 0},
      {0, evMarks, 150},
      {0, evNext, 0, Send},
      {1 * S, evDoneFailed, 150, Send},
      {1 * S, evNext, 0, None},
      {1 * S, evWait, 0, None, 60 * S},
      {60 * S, evNext, 0, None},
      {61 * S, evNext, 0, Send},
      {62 * S, evDoneOk, 0, Send},
      {62 * S, evNext, 0, None}}},
    {"marks made while a send runs go within 60 s of its end",
     {{0, evStart, 0},
      {0, evMarks, 1},
      {60 * S, evNext, 0, Send},
      {61 * S, evMarks, 2},
      {61 * S, evNext, 0, None}, // one call at a time
      {62 * S, evDoneOk, 1, Send},
      {62 * S, evWait, 0, None, 60 * S},
      {122 * S, evNext, 0, Send}}},
    {"a whole sync at start and then once per refresh interval",
     {{0, evInterval, 30},
      {0, evStart, 0},
      {0, evWait, 0, None, 0},
      {0, evNext, 0, Full},
      {0, evNext, 0, None},
      {10 * S, evDoneOk, 0, Full},
      {10 * S, evWait, 0, None, 30 * 60 * S},
      {20 * S, evNext, 0, None},
      {10 * S + 30 * 60 * S - 1, evNext, 0, None},
      {10 * S + 30 * 60 * S, evNext, 0, Full}}},
    {"without an interval, whole syncs come only with Refresh all",
     {{0, evInterval, 0},
      {0, evStart, 0},
      {0, evNext, 0, None},
      {0, evWait, 0, None, -1},
      {100 * 60 * S, evNext, 0, None},
      {100 * 60 * S, evSyncNow, 0},
      {100 * 60 * S, evWait, 0, None, 0},
      {100 * 60 * S, evNext, 0, Full},
      {101 * 60 * S, evDoneOk, 0, Full},
      {200 * 60 * S, evNext, 0, None}}},
    {"Refresh all while a call runs waits for it, and many presses make one sync",
     {{0, evStart, 0},
      {0, evMarks, 101},
      {0, evNext, 0, Send},
      {1 * S, evSyncNow, 0},
      {1 * S, evSyncNow, 0},
      {1 * S, evNext, 0, None},
      {2 * S, evDoneOk, 0, Send},
      {2 * S, evNext, 0, Full},
      {3 * S, evDoneOk, 0, Full},
      {3 * S, evNext, 0, None}}},
    {"a whole sync goes before a due queue (it sends the queue first itself)",
     {{0, evStart, 0},
      {0, evMarks, 5},
      {70 * S, evSyncNow, 0},
      {70 * S, evNext, 0, Full},
      {71 * S, evDoneOk, 0, Full},
      {71 * S, evNext, 0, None},
      {71 * S, evWait, 0, None, -1}}},
    {"a new interval counts from when it was set",
     {{0, evInterval, 60},
      {0, evStart, 0},
      {0, evNext, 0, Full},
      {1 * S, evDoneOk, 0, Full},
      {10 * S, evInterval, 30},
      {10 * S, evWait, 0, None, 30 * 60 * S},
      {20 * S, evInterval, 0},
      {20 * S, evWait, 0, None, -1}}},
    {"the queue emptied elsewhere (a whole sync) asks for no send",
     {{0, evStart, 0},
      {0, evMarks, 3},
      {30 * S, evMarks, 0},
      {90 * S, evNext, 0, None},
      {90 * S, evWait, 0, None, -1}}},
};

TEST(SyncSchedule, Cases) {
  for (const TCase &Case : Cases)
    Play(Case);
}

// These times are in seconds, unlike the milliseconds of the schedule above. The two rows around
// the hour fix the edge: an age of ReconcileSeconds - 1 is not due, and exactly ReconcileSeconds
// is. A Last of 0 stands for never and is due.
TEST(SyncSchedule, EveryIdIsReconciledAtRefreshAllAndHourlyAtMost) {
  constexpr int64_t T = 1790000000;
  const struct {
    const char *Name;
    bool Asked;
    int64_t Now, Last;
    bool Due;
  } Cases[] = {
      {"never reconciled", false, T, 0, true},
      {"Refresh all", true, T, T - 1, true},
      {"a minute after the last", false, T, T - 60, false},
      {"a second short of the hour", false, T, T - ReconcileSeconds + 1, false},
      {"the hour", false, T, T - ReconcileSeconds, true},
      {"the clock went back", false, T, T + 60, true},
  };
  // In the last row Last is 60 s ahead of Now, an age of -60. A plain test for an age of at least
  // an hour would hold the reconciliation back until the clock had caught up and an hour more had
  // passed, so a time in the future must count as due.
  for (const auto &C : Cases)
    EXPECT_EQ(ReconcileAllDue(C.Asked, C.Now, C.Last), C.Due) << C.Name;
}

} // namespace
