// Posted messages: first in, first out, one per main-loop turn, each to its handler with its
// parameter; ProcessMessages lets waiting events run.
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

using namespace vesk;

namespace {

void Drain() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(MessageQueue, OneMessagePerTurnInOrderWithParameters) {
  TMessageQueue Q;
  std::vector<std::string> Log;
  Q.SetHandler(1025, [&](intptr_t P) { Log.push_back("download " + std::to_string(P)); });
  Q.SetHandler(1026, [&](intptr_t P) { Log.push_back("load " + std::to_string(P)); });
  Q.Post(1025, 7);
  Q.Post(1026);
  Q.Post(1025, -1);
  EXPECT_TRUE(Log.empty()); // nothing runs at the time of posting
  EXPECT_EQ(Q.Waiting(), 3u);
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(Log, (std::vector<std::string>{"download 7"}));
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(Log.size(), 2u);
  Drain();
  EXPECT_EQ(Log, (std::vector<std::string>{"download 7", "load 0", "download -1"}));
  EXPECT_EQ(Q.Waiting(), 0u);
  EXPECT_FALSE(g_main_context_pending(nullptr)); // no idle source left behind
}

TEST(MessageQueue, MessagesPostedByHandlersQueueBehind) {
  TMessageQueue Q;
  std::vector<int> Log;
  Q.SetHandler(1, [&](intptr_t) {
    Log.push_back(1);
    Q.Post(3);
  });
  Q.SetHandler(2, [&](intptr_t) { Log.push_back(2); });
  Q.SetHandler(3, [&](intptr_t) { Log.push_back(3); });
  Q.Post(1);
  Q.Post(2);
  Drain();
  EXPECT_EQ(Log, (std::vector<int>{1, 2, 3}));
  // The queue starts again after it ran dry.
  Q.Post(2);
  Drain();
  EXPECT_EQ(Log, (std::vector<int>{1, 2, 3, 2}));
}

TEST(MessageQueue, UnhandledMessageIsDropped) {
  TMessageQueue Q;
  std::vector<int> Log;
  Q.SetHandler(2, [&](intptr_t P) { Log.push_back(static_cast<int>(P)); });
  Q.Post(99, 5);
  Q.Post(2, 6);
  Drain();
  EXPECT_EQ(Log, (std::vector<int>{6}));
}

TEST(MessageQueue, DestroyedQueueRunsNothing) {
  int Runs = 0;
  {
    TMessageQueue Q;
    Q.SetHandler(1, [&](intptr_t) { ++Runs; });
    Q.Post(1);
    Q.Post(1);
  }
  Drain();
  EXPECT_EQ(Runs, 0);
}

TEST(MessageQueue, ProcessMessagesRunsWaitingEvents) {
  TMessageQueue Q;
  std::vector<std::string> Log;
  Q.SetHandler(1, [&](intptr_t) { Log.push_back("posted"); });
  Q.Post(1);
  g_idle_add(
      [](gpointer L) -> gboolean {
        static_cast<std::vector<std::string> *>(L)->push_back("idle");
        return G_SOURCE_REMOVE;
      },
      &Log);
  ProcessMessages();
  EXPECT_EQ(Log.size(), 2u);
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST(MessageQueue, ProcessMessagesInsideAHandlerLeavesTheQueueWaiting) {
  TMessageQueue Q;
  std::vector<std::string> Log;
  Q.SetHandler(1, [&](intptr_t) {
    Log.push_back("first begins");
    g_idle_add(
        [](gpointer L) -> gboolean {
          static_cast<std::vector<std::string> *>(L)->push_back("repaint");
          return G_SOURCE_REMOVE;
        },
        &Log);
    ProcessMessages();
    Log.push_back("first ends");
  });
  Q.SetHandler(2, [&](intptr_t) { Log.push_back("second"); });
  Q.Post(1);
  Q.Post(2);
  Drain();
  EXPECT_EQ(Log, (std::vector<std::string>{"first begins", "repaint", "first ends", "second"}));
}

TEST(MessageQueue, ProcessMessagesReturnsDespiteAnAlwaysReadySource) {
  // The busy source gives up by itself after far more turns than ProcessMessages may take, so a
  // ProcessMessages that never returns on its own fails here instead of hanging the test.
  struct TBusy {
    int Turns = 0;
    bool GaveUp = false;
  } Busy;
  static constexpr int Enough = 1000000;
  guint Source = g_idle_add(
      [](gpointer P) -> gboolean {
        auto *B = static_cast<TBusy *>(P);
        if (++B->Turns < Enough)
          return G_SOURCE_CONTINUE;
        B->GaveUp = true;
        return G_SOURCE_REMOVE;
      },
      &Busy);
  bool OtherRan = false;
  g_idle_add(
      [](gpointer P) -> gboolean {
        *static_cast<bool *>(P) = true;
        return G_SOURCE_REMOVE;
      },
      &OtherRan);
  ProcessMessages();
  EXPECT_FALSE(Busy.GaveUp) << "ProcessMessages only returned once the busy source stopped";
  EXPECT_GT(Busy.Turns, 0);
  EXPECT_LT(Busy.Turns, Enough);
  EXPECT_TRUE(OtherRan); // the other waiting event ran too
  if (!Busy.GaveUp)
    g_source_remove(Source);
}

} // namespace
