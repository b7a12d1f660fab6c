// The loading chain and a feed behind a password: a SoupServer on 127.0.0.1 with Basic or Digest
// (libsoup's auth domains) answered through the chain's login question, right, wrong and none; the
// plain-http question before a Basic password; at most two questions per download; and the login
// remembered in a real keyring (a private gnome-keyring-daemon on a private session bus) serving
// the next run without a question.
#include "chain/FeedLoader.h"

#include "chain/PipelineRules.h"
#include "common/LoginServer.h"
#include "common/MemoryKeyring.h"
#include "common/PrivateKeyring.h"
#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"
#include "platform/FeedKeyring.h"
#include "platform/GlibPtr.h"
#include "support/SettingsRecords.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace {

const char *const FeedText = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Locked</title>"
                             "<item><title>One</title></item><item><title>Two</title></item></channel></rss>";

// A server with /feed behind Scheme, and one chain run by hand as the window runs it.
class TLoginChain {
public:
  explicit TLoginChain(TLoginScheme Scheme) : FServer(Scheme, FeedText), Account(FServer.Account) {
    EXPECT_TRUE(FServer.Listening);

    TFeedLoader::THost Host;
    Host.Post = [this](unsigned Message) { FPosted.push_back(Message); };
    Host.SetStatus = [](const std::string &) {};
    Host.SetProgressTag = [](int) {};
    Host.SetProgressPosition = [](int) {};
    Host.EnableDownload = [](bool) {};
    Host.ProcessMessages = [] {};
    Host.AskLogin = [this](TLoginQuestion &Q) {
      Questions.push_back(Q);
      if (Answers.empty())
        return false;
      Q.Login = Answers.front().first;
      Q.Remember = Answers.front().second;
      Answers.pop_front();
      return true;
    };
    Loader = std::make_unique<TFeedLoader>(Dialogs, Proxy, Temp, std::move(Host));
    Temp = Folder.Path() + "/";
  }
  std::string Url() const { return FServer.Url(); }

  // Downloads the feed and runs the chain's stages until it ends; the items listed (-1: none).
  int Run() {
    Loader->Download(Url());
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Loader->ChainRunning() && std::chrono::steady_clock::now() < End) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      while (!FPosted.empty()) {
        const unsigned M = FPosted.front();
        FPosted.pop_front();
        if (M == WM_FEEDLOAD)
          Loader->Load();
        else if (M == WM_FEEDPARSE)
          Loader->Parse();
        else if (M == WM_FEEDSHOW)
          Loader->EndChain();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(Loader->ChainRunning()) << "the chain never ended";
    return Loader->RssItems() ? static_cast<int>(Loader->RssItems()->size()) : -1;
  }

private:
  TLoginFeedServer FServer;

public:
  TLoginAccount &Account;
  int Served() const { return FServer.Served; }
  TScriptedDialogs Dialogs;
  std::vector<TLoginQuestion> Questions;
  std::deque<std::pair<TFeedLogin, bool>> Answers; // the dialog's answers: login, Remember
  std::unique_ptr<TFeedLoader> Loader;

private:
  TTempDir Folder;
  std::string Temp;
  TProxy Proxy;
  std::deque<unsigned> FPosted;
};

struct TChainCase {
  const char *Name;
  TLoginScheme Scheme;
  std::vector<const char *> Typed; // the passwords typed, one per question (nullptr cancels)
  bool AgreePlain;                 // Yes to the plain-http question (Basic only)
  int Items;                       // -1: nothing listed
  size_t Questions;
  int Served;
  const char *Box; // the information box at the end, or ""
};

TEST(FeedLoaderLogin, AsksRetriesAndGivesUpAsTheRulesSay) {
  const char *Code401 = "Error, cannot download (code 401)";
  const TChainCase Cases[] = {
      {"digest, right", TLoginScheme::Digest, {"secret"}, false, 2, 1, 1, ""},
      {"digest, wrong then right", TLoginScheme::Digest, {"nope", "secret"}, false, 2, 2, 1, ""},
      {"digest, wrong twice", TLoginScheme::Digest, {"nope", "nope2"}, false, -1, 2, 0, Code401},
      {"digest, none (cancelled)", TLoginScheme::Digest, {nullptr}, false, -1, 1, 0, Code401},
      {"basic over http, agreed, right", TLoginScheme::Basic, {"secret"}, true, 2, 1, 1, ""},
      {"basic over http, refused to send", TLoginScheme::Basic, {}, false, -1, 0, 0, Code401},
  };
  for (const TChainCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemoryKeyring Ring;
    TFeedPasswords Passwords(&Ring);
    TLoginChain Chain(C.Scheme);
    Chain.Loader->SetPasswords(&Passwords);
    for (const char *P : C.Typed)
      if (P)
        Chain.Answers.push_back({{"ann", P, false}, false});
    if (C.Scheme == TLoginScheme::Basic)
      Chain.Dialogs.Confirmations.push_back(C.AgreePlain);
    EXPECT_EQ(C.Items, Chain.Run());
    EXPECT_EQ(C.Questions, Chain.Questions.size());
    EXPECT_EQ(C.Served, Chain.Served());
    const std::vector<std::string> Info = Chain.Dialogs.Texts(TBoxKind::Information);
    if (*C.Box) {
      EXPECT_EQ(std::vector<std::string>{C.Box}, Info);
    } else {
      EXPECT_TRUE(Info.empty());
    }
    if (C.Scheme == TLoginScheme::Basic) {
      const std::vector<std::string> Asked = Chain.Dialogs.Texts(TBoxKind::Confirm);
      ASSERT_EQ(1u, Asked.size());
      EXPECT_EQ(PlainHttpQuestion("127.0.0.1"), Asked[0]);
    }
    if (Chain.Questions.size() == 2) {
      EXPECT_TRUE(Chain.Questions[1].Refused);
    }
    for (const TLoginQuestion &Q : Chain.Questions) {
      EXPECT_EQ("127.0.0.1", Q.Host);
      EXPECT_EQ("Vesk test", Q.Realm);
    }
    // Nothing was remembered: the keyring stays empty; the login lasts for the run.
    EXPECT_TRUE(Ring.Items.empty());
  }
}

TEST(FeedLoaderLogin, ARememberedLoginServesTheNextDownloadWithoutAQuestion) {
  TMemoryKeyring Ring;
  {
    TFeedPasswords Passwords(&Ring);
    TLoginChain Chain(TLoginScheme::Basic);
    Chain.Loader->SetPasswords(&Passwords);
    Chain.Dialogs.Confirmations = {true};
    Chain.Answers.push_back({{"ann", "secret", false}, true});
    ASSERT_EQ(2, Chain.Run());
    ASSERT_EQ(1u, Ring.Items.size());
    EXPECT_TRUE(Ring.Items.begin()->second.PlainHttpAllowed); // the yes to plain http is kept with it
  }
  TFeedPasswords NextRun(&Ring);
  TLoginChain Chain(TLoginScheme::Basic);
  // The feed's address stays the same across the runs: the same port is not promised, so the
  // remembered login moves to this server's address as a moved feed's would.
  const std::string Old = Ring.Items.begin()->first;
  NextRun.Move(Old, Chain.Url());
  Chain.Loader->SetPasswords(&NextRun);
  EXPECT_EQ(2, Chain.Run());
  EXPECT_TRUE(Chain.Questions.empty());
  EXPECT_TRUE(Chain.Dialogs.Shown.empty());
  EXPECT_EQ(1, Chain.Account.Checks);
}

// Runs inside the private session bus started by FeedLoaderLogin.KeptInTheDesktopKeyringAcrossARestart.
TEST(FeedLoaderLoginChild, DISABLED_KeptAcrossARestart) {
  TLoginChain Chain(TLoginScheme::Digest);
  {
    // The first run: asked once, remembered.
    TSecretFeedKeyring Keyring;
    TFeedPasswords Passwords(&Keyring);
    Chain.Loader->SetPasswords(&Passwords);
    Chain.Answers.push_back({{"ann", "secret", false}, true});
    ASSERT_EQ(2, Chain.Run());
    ASSERT_EQ(1u, Chain.Questions.size());
  }
  {
    // A new run: the keyring answers, nobody is asked.
    TSecretFeedKeyring Keyring;
    TFeedLogin Kept;
    ASSERT_TRUE(Keyring.Lookup(LoginKey(Chain.Url()), Kept));
    EXPECT_EQ("ann", Kept.User);
    EXPECT_EQ("secret", Kept.Password);
    TFeedPasswords Passwords(&Keyring);
    Chain.Loader->SetPasswords(&Passwords);
    EXPECT_EQ(2, Chain.Run());
    EXPECT_EQ(1u, Chain.Questions.size());
    // Forgotten: the next run asks again.
    Passwords.Forget(Chain.Url());
    EXPECT_FALSE(Keyring.Lookup(LoginKey(Chain.Url()), Kept));
  }
  TSecretFeedKeyring Keyring;
  TFeedPasswords Passwords(&Keyring);
  Chain.Loader->SetPasswords(&Passwords);
  EXPECT_EQ(-1, Chain.Run());
  EXPECT_EQ(2u, Chain.Questions.size());
}

TEST(FeedLoaderLogin, KeptInTheDesktopKeyringAcrossARestart) {
  TTempDir Dir;
  const TKeyringRun Run = RunUnderPrivateKeyring("FeedLoaderLoginChild.*", Dir, "VESK_LOGIN_TEST_DIR");
  if (Run.Skipped)
    GTEST_SKIP() << Run.Why;
  EXPECT_TRUE(Run.Passed) << Run.Output;
  EXPECT_NE(std::string::npos, Run.Output.find("[  PASSED  ] 1 test")) << Run.Output;
}

} // namespace
