// Enclosures on the real main window, as an item page's click hands them over: audio/mpeg reaches
// the desktop's program for it (a stand-in in the private folders), a type no program opens is
// named in a sentence offering to save the file, and Yes saves it through the reader's HTTP client
// from a loopback server with its progress in the status line.
#include "MainFormTestKit.h"

#include "app/MainForm.h"
#include "common/StandInHandler.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TLoopbackServer;

const std::string SBody(100000, 'x');

TLoopbackServer &Host() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer("127.0.0.1");
    Srv->Route("/paper.tex", TLoopbackServer::Fixed(200, "OK", SBody));
    return Srv;
  }();
  return *S;
}

class MainFormEnclosures : public test::TMainFormWithStore {
protected:
  void SetUp() override {
    const std::string Home = test::StartGtkWithPrivateFolders();
    g_setenv("XDG_CONFIG_DIRS", (Home + "/no-config-dirs").c_str(), TRUE);
    Opened = Home + "/opened-" + std::to_string(::getpid());
    test::InstallStandInHandler(Home + "/data", Home + "/config", "audio/mpeg", Opened);
    test::WriteCurrentSettings({{"One", Host().Url("/none")}});
    Start();
  }
  std::string Opened;
};

TEST_F(MainFormEnclosures, TheDesktopsProgramOrTheOfferToSave) {
  Form->OpenEnclosure("http://127.0.0.1:9/pod/episode-1.mp3", "audio/mpeg");
  EXPECT_EQ("http://127.0.0.1:9/pod/episode-1.mp3", test::StandInOpened(Opened));
  EXPECT_TRUE(Dialogs.Shown.empty());

  // No type given: the extension tells; none opens TeX here.
  const std::string Address = Host().Url("/paper.tex");
  Dialogs.Confirmations = {true};
  Dialogs.Files = {Store.File("saved.tex")};
  Form->OpenEnclosure(Address, "application/x-vesk-nothing-opens-this");
  ASSERT_EQ(2u, Dialogs.Shown.size());
  EXPECT_EQ(TBoxKind::Confirm, Dialogs.Shown[0].Kind);
  EXPECT_EQ("No program on this computer opens application/x-vesk-nothing-opens-this files. Save the file instead?",
            Dialogs.Shown[0].Text);
  EXPECT_EQ(TBoxKind::FileSave, Dialogs.Shown[1].Kind);
  EXPECT_EQ("paper.tex", Dialogs.Shown[1].Default);
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->SavingEnclosure(); }, 10000));
  test::PumpFor(20);
  EXPECT_EQ("saved: " + Store.File("saved.tex"), Form->ItemsLabel.get_text());
  bool Progress = false;
  for (const std::string &L : Labels)
    Progress |= L.rfind("saving... ", 0) == 0;
  EXPECT_TRUE(Progress);
  std::ifstream In(Store.File("saved.tex"), std::ios::binary);
  EXPECT_EQ(SBody, std::string(std::istreambuf_iterator<char>(In), {}));

  // No: nothing is saved.
  Dialogs.Confirmations = {false};
  Form->OpenEnclosure(Address, "application/x-vesk-nothing-opens-this");
  EXPECT_EQ(3u, Dialogs.Shown.size());
  EXPECT_FALSE(Form->SavingEnclosure());
}

} // namespace
} // namespace vesk
