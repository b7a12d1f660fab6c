// The asynchronous XML document on a GLib main loop (no display): the text as CR LF joined lines,
// load states 1 to 4 then after-open from the loop, a failed load reported instead, close raising
// after-close once, a load spread over several loop turns, and closing in the middle of a load.
#include "platform/XmlDocument.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

class XmlDocumentTest : public ::testing::Test {
protected:
  void SetUp() override {
    FLoop = g_main_loop_new(nullptr, FALSE);
    FDoc.SignalAsyncLoad.connect([this](int State) { FEvents.push_back("state " + std::to_string(State)); });
    FDoc.SignalAfterOpen.connect([this] {
      FEvents.push_back("open");
      g_main_loop_quit(FLoop);
    });
    FDoc.SignalLoadFailed.connect([this] {
      FEvents.push_back("failed");
      g_main_loop_quit(FLoop);
    });
    FDoc.SignalAfterClose.connect([this] { FEvents.push_back("close"); });
  }
  void TearDown() override { g_main_loop_unref(FLoop); }

  // Runs the loop until after-open or a failure, or 10 s at most.
  void RunLoop() {
    guint Timeout = g_timeout_add(
        10000,
        [](void *Loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop *>(Loop));
          ADD_FAILURE() << "the load did not end";
          return G_SOURCE_REMOVE;
        },
        FLoop);
    g_main_loop_run(FLoop);
    g_source_remove(Timeout);
  }

  GMainLoop *FLoop = nullptr;
  TXmlDocument FDoc;
  std::vector<std::string> FEvents;
};

const TLineList FeedLines = {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>",
                             "<rss version=\"2.0\">",
                             "<channel>",
                             "<title>\xCF\xF0\xE8</title>",
                             "</channel>",
                             "</rss>"};

TEST_F(XmlDocumentTest, LinesJoinedWithCrLf) {
  FDoc.SetText(TLineList{"a", "", "b"});
  EXPECT_EQ("a\r\n\r\nb", FDoc.Text());
  TLineList Lines = FeedLines;
  FDoc.SetText(std::move(Lines));
  EXPECT_TRUE(Lines.empty()); // handed over
  std::string Joined = FeedLines[0];
  for (size_t I = 1; I < FeedLines.size(); ++I)
    Joined += "\r\n" + FeedLines[I];
  EXPECT_EQ(Joined, FDoc.Text());
  EXPECT_EQ(Joined.size(), FDoc.TextSize());
  FDoc.ClearText();
  EXPECT_EQ("", FDoc.Text());
}

TEST_F(XmlDocumentTest, LoadsAsynchronouslyThenOpens) {
  FDoc.SetText(FeedLines);
  FDoc.Activate();
  EXPECT_TRUE(FEvents.empty()); // nothing happens inside Activate
  EXPECT_TRUE(FDoc.Loading());
  RunLoop();
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 2", "state 3", "state 4", "open"}), FEvents);
  ASSERT_TRUE(FDoc.Open());
  EXPECT_EQ(4, FDoc.LoadState());
  EXPECT_EQ("windows-1251", FDoc.Encoding());
  xmlNode *Root = FDoc.DocumentElement();
  ASSERT_TRUE(Root);
  EXPECT_EQ("rss", NodeName(Root));
  xmlNode *Channel = Root->children;
  ASSERT_TRUE(Channel && Channel->children && Channel->children->children);
  EXPECT_EQ("title", NodeName(Channel->children)); // the CR LF between lines left no text nodes
  EXPECT_STREQ("\xD0\x9F\xD1\x80\xD0\xB8", reinterpret_cast<const char *>(Channel->children->children->content));

  FDoc.Activate(); // an open document is not loaded again
  FDoc.Close();
  FDoc.Close(); // only an active document raises after-close
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 2", "state 3", "state 4", "open", "close"}), FEvents);
  EXPECT_EQ(nullptr, FDoc.Document());
  EXPECT_FALSE(FDoc.Active());
  FDoc.ClearText();
  EXPECT_EQ(0u, FDoc.TextSize());
}

TEST_F(XmlDocumentTest, FailedLoadIsReportedInsteadOfOpen) {
  struct {
    const char *Name;
    std::string Text;
    std::vector<std::string> Events;
  } Cases[] = {
      {"broken markup", "<rss><channel></rss>", {"state 1", "failed"}},
      {"undefined entity", "<rss><channel><title>&nbsp;</title></channel></rss>", {"state 1", "failed"}},
      {"truncated", "<rss><channel>", {"state 1", "state 2", "failed"}},
      {"empty text", "", {"state 1", "state 2", "failed"}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FEvents.clear();
    FDoc.SetXml(Case.Text);
    FDoc.Activate();
    RunLoop();
    EXPECT_EQ(Case.Events, FEvents);
    EXPECT_FALSE(FDoc.Active());
    EXPECT_EQ(nullptr, FDoc.Document());
    EXPECT_FALSE(FDoc.ErrorText().empty());
    FDoc.Close(); // not active: no after-close
    EXPECT_EQ(Case.Events, FEvents);
  }
}

TEST_F(XmlDocumentTest, LargeTextLoadsOverSeveralLoopTurnsReleasingIt) {
  TLineList Lines = {"<rss>", "<channel>"};
  for (int I = 0; I < 40000; ++I)
    Lines.push_back("<item><title>Item " + std::to_string(I) + "</title></item>");
  Lines.push_back("</channel>");
  Lines.push_back("</rss>");
  FDoc.SetText(std::move(Lines));
  const size_t Size = FDoc.TextSize();
  ASSERT_GT(Size, 3 * TXmlDocument::ChunkSize);
  // Another idle source of the same priority runs between the document's chunks and sees the
  // text shrink as the parser takes it.
  struct TWatch {
    TXmlDocument *Doc;
    int Turns = 0;
    std::vector<size_t> TextLeft;
  } Watch{&FDoc, 0, {}};
  guint Other = g_idle_add(
      [](void *Data) -> gboolean {
        auto *W = static_cast<TWatch *>(Data);
        ++W->Turns;
        W->TextLeft.push_back(W->Doc->TextSize());
        return G_SOURCE_CONTINUE;
      },
      &Watch);
  FDoc.Activate();
  RunLoop();
  g_source_remove(Other);
  ASSERT_TRUE(FDoc.Open());
  EXPECT_GE(Watch.Turns, 3);
  bool SawPartial = false;
  for (size_t Left : Watch.TextLeft)
    SawPartial = SawPartial || (Left > 0 && Left < Size);
  EXPECT_TRUE(SawPartial);
  EXPECT_EQ(0u, FDoc.TextSize());
  EXPECT_EQ(40000u, xmlChildElementCount(FDoc.DocumentElement()->children));
}

TEST_F(XmlDocumentTest, CloseDuringLoadCancelsIt) {
  TLineList Lines = {"<rss><channel>"};
  for (int I = 0; I < 40000; ++I)
    Lines.push_back("<item><title>Item</title></item>");
  Lines.push_back("</channel></rss>");
  FDoc.SetText(Lines);
  FDoc.SignalAsyncLoad.connect([this](int State) {
    if (State == 1) {
      FDoc.Close();
      g_main_loop_quit(FLoop);
    }
  });
  FDoc.Activate();
  RunLoop();
  // Let any stray idle callback run: none may report anything more.
  for (int I = 0; I < 20; ++I)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ((std::vector<std::string>{"state 1", "close"}), FEvents);
  EXPECT_FALSE(FDoc.Active());
  EXPECT_EQ(nullptr, FDoc.Document());
}

TEST_F(XmlDocumentTest, LoadNowRaisesTheSameEventsBeforeReturning) {
  FDoc.SetText(FeedLines);
  EXPECT_TRUE(FDoc.LoadNow());
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 2", "state 3", "state 4", "open"}), FEvents);
  FDoc.Close();
  FEvents.clear();
  FDoc.SetXml("<rss>");
  EXPECT_FALSE(FDoc.LoadNow());
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 2", "failed"}), FEvents);
}

TEST_F(XmlDocumentTest, DestroyingWhileLoadingRaisesNothing) {
  auto Doc = std::make_unique<TXmlDocument>();
  int Events = 0;
  Doc->SignalAsyncLoad.connect([&](int) { ++Events; });
  Doc->SetXml("<rss/>");
  Doc->Activate();
  Doc.reset();
  for (int I = 0; I < 20; ++I)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(0, Events);
}

} // namespace
} // namespace vesk
