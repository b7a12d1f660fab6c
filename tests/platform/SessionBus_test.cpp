// The hand-over on a private session bus (GTestDBus): links and an OPML file reach the serving
// copy in order, answered before the handler runs; a relative OPML path, a second owner, a name
// nobody owns and a missing bus each fail as they should.
#include "platform/SessionBus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>

namespace vesk {
namespace {

class SessionBus : public ::testing::Test {
protected:
  void SetUp() override {
    FBus.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    g_test_dbus_up(FBus.get());
  }
  void TearDown() override { g_test_dbus_down(FBus.get()); }

  // Runs the main loop until Done or about ten seconds have passed.
  static bool LoopUntil(const std::function<bool()> &Done) {
    const gint64 End = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!Done() && g_get_monotonic_time() < End)
      if (!g_main_context_iteration(nullptr, FALSE))
        g_usleep(2000);
    return Done();
  }

  // The client blocks, so it calls from another thread while this one serves.
  template <typename F> static THandOver FromOtherThread(F Call, std::string &Error) {
    auto Result = std::async(std::launch::async, [&] { return Call(Error); });
    LoopUntil([&] { return Result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return Result.get();
  }

  struct TUnref {
    void operator()(GTestDBus *B) const { g_object_unref(B); }
  };
  std::unique_ptr<GTestDBus, TUnref> FBus;
};

TEST_F(SessionBus, LinksAndImportsReachTheServingCopy) {
  TBusService Service;
  std::vector<std::vector<std::string>> Calls;
  std::vector<std::string> Imports;
  Service.OnAddLinks = [&](const std::vector<std::string> &Links) { Calls.push_back(Links); };
  Service.OnImportOpml = [&](const std::string &File) { Imports.push_back(File); };
  std::string Error;
  ASSERT_TRUE(Service.Start(Error)) << Error;

  const std::vector<std::string> First = {"feed://a.example/rss", "/home/u/Näme.url", ""};
  EXPECT_EQ(THandOver::Done, FromOtherThread([&](std::string &E) { return HandOverLinks(First, E); }, Error)) << Error;
  EXPECT_EQ(THandOver::Done,
            FromOtherThread([&](std::string &E) { return HandOverLinks({"http://b.example/"}, E); }, Error));
  // A path that is no UTF-8 travels as its file URI.
  EXPECT_EQ(THandOver::Done,
            FromOtherThread([&](std::string &E) { return HandOverLinks({"/tmp/caf\xe9.url"}, E); }, Error));
  EXPECT_EQ(THandOver::Done,
            FromOtherThread([&](std::string &E) { return HandOverOpmlImport("/home/u/subs.opml", E); }, Error));
  EXPECT_EQ(THandOver::NoAnswer,
            FromOtherThread([&](std::string &E) { return HandOverOpmlImport("subs.opml", E); }, Error));
  EXPECT_NE(Error.find("absolute"), std::string::npos) << Error;

  ASSERT_TRUE(LoopUntil([&] { return Calls.size() == 3 && Imports.size() == 1; }));
  EXPECT_EQ(First, Calls[0]);
  EXPECT_EQ(std::vector<std::string>{"http://b.example/"}, Calls[1]);
  EXPECT_EQ(std::vector<std::string>{"file:///tmp/caf%E9.url"}, Calls[2]);
  EXPECT_EQ(std::vector<std::string>{"/home/u/subs.opml"}, Imports);

  // The name is held: a second service can't take it.
  TBusService Second;
  EXPECT_FALSE(Second.Start(Error));
  EXPECT_FALSE(Second.Started());
}

TEST_F(SessionBus, HandlersRunOneAtATime) {
  TBusService Service;
  std::vector<std::string> Order;
  Service.OnAddLinks = [&](const std::vector<std::string> &Links) {
    Order.push_back("begin " + Links[0]);
    // A message box's loop: a call that arrives now must wait until this handler has ended.
    if (Links[0] == "first") {
      std::string E;
      auto Later = std::async(std::launch::async, [&] { return HandOverLinks({"second"}, E); });
      LoopUntil([&] { return Later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
      EXPECT_EQ(THandOver::Done, Later.get()) << E;
      for (int I = 0; I < 50; ++I)
        g_main_context_iteration(nullptr, FALSE);
    }
    Order.push_back("end " + Links[0]);
  };
  std::string Error;
  ASSERT_TRUE(Service.Start(Error)) << Error;
  EXPECT_EQ(THandOver::Done, FromOtherThread([&](std::string &E) { return HandOverLinks({"first"}, E); }, Error));
  ASSERT_TRUE(LoopUntil([&] { return Order.size() == 4; }));
  EXPECT_EQ((std::vector<std::string>{"begin first", "end first", "begin second", "end second"}), Order);
}

TEST_F(SessionBus, NobodyServingOrNoBus) {
  std::string Error;
  const gint64 Start = g_get_monotonic_time();
  EXPECT_EQ(THandOver::NoAnswer, HandOverLinks({"http://a/"}, Error, 300));
  EXPECT_GE(g_get_monotonic_time() - Start, 300 * 1000) << "a copy still starting is waited for";
  EXPECT_FALSE(Error.empty());

  // A copy that takes its name while the caller waits gets the call.
  TBusService Late;
  std::vector<std::string> Got;
  Late.OnAddLinks = [&](const std::vector<std::string> &Links) { Got = Links; };
  auto Call = std::async(std::launch::async, [&] { return HandOverLinks({"http://late/"}, Error, 10000); });
  g_usleep(300 * 1000);
  ASSERT_TRUE(Late.Start(Error)) << Error;
  ASSERT_TRUE(LoopUntil([&] { return !Got.empty(); }));
  EXPECT_EQ(THandOver::Done, Call.get());
  EXPECT_EQ(std::vector<std::string>{"http://late/"}, Got);

  const std::string Saved = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vesk-bus", TRUE);
  EXPECT_EQ(THandOver::NoBus, HandOverLinks({"http://a/"}, Error, 300));
  TBusService Orphan;
  EXPECT_FALSE(Orphan.Start(Error));
  g_setenv("DBUS_SESSION_BUS_ADDRESS", Saved.c_str(), TRUE);
}

} // namespace
} // namespace vesk
