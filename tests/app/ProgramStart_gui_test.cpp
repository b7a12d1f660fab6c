// Program start: two copies of the real program (the second shows the already-running box, which
// the test answers with xdotool, and ends without a main window; the first runs on; a start after
// the first has ended succeeds), and the first run in process (default feeds, the window at
// 100,100, the about page, the settings file written, the close writing the position).
#include "DefaultFeedList.h"
#include "MainFormTestKit.h"

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "support/IniFile.h"
#include "common/ScriptedDialogs.h"
#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>

// Last: X11 headers define macros that clash with the ones above.
#include <X11/Xlib.h>

extern char **environ;

namespace vesk {
namespace {

// Output of a shell command, trailing line breaks removed.
std::string Shell(const std::string &Command) {
  std::string Out;
  if (FILE *P = ::popen(Command.c_str(), "r")) {
    char Buf[512];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0)
      Out.append(Buf, N);
    ::pclose(P);
  }
  while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r'))
    Out.pop_back();
  return Out;
}

std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> L;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos)
      End = Text.size();
    if (End > Start)
      L.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return L;
}

// A copy of the program with its own user folders; killed at the end of the test if still running.
class TProgram {
public:
  explicit TProgram(const std::string &Home) {
    FPid = ::fork();
    if (FPid == 0) {
      ::setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (Home + "/run").c_str(), 1);
      const std::string Binary = VESK_BINARY_DIR "/vesk-rss";
      ::execl(Binary.c_str(), Binary.c_str(), static_cast<char *>(nullptr));
      ::_exit(127);
    }
  }
  ~TProgram() {
    if (FPid > 0 && !FEnded) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  pid_t Pid() const { return FPid; }
  // Waits for the end; true when it ended in time.
  bool WaitEnd(int Milliseconds) {
    for (int i = 0; i < Milliseconds / 20 && !FEnded; ++i) {
      if (::waitpid(FPid, &FStatus, WNOHANG) == FPid)
        FEnded = true;
      else
        ::usleep(20000);
    }
    return FEnded;
  }
  // How it ended, as waitpid gave it (meaningful once it has ended).
  int ExitStatus() const { return FStatus; }
  bool Running() {
    if (!FEnded && ::waitpid(FPid, &FStatus, WNOHANG) == FPid)
      FEnded = true;
    return !FEnded;
  }
  void Terminate() {
    ::kill(FPid, SIGTERM);
    WaitEnd(5000);
  }
  // The visible top-level windows of this process.
  std::vector<std::string> Windows() {
    return Lines(Shell("xdotool search --onlyvisible --pid " + std::to_string(FPid) + " 2>/dev/null"));
  }

private:
  pid_t FPid = -1;
  int FStatus = 0;
  bool FEnded = false;
};

bool WaitFor(const std::function<bool()> &Done, int Milliseconds) {
  for (int i = 0; i < Milliseconds / 50; ++i) {
    if (Done())
      return true;
    ::usleep(50000);
  }
  return Done();
}

// Asks a window to close as a window manager does: a WM_DELETE_WINDOW message of WM_PROTOCOLS.
bool CloseAsTheWindowManager(const std::string &Window) {
  Display *X = XOpenDisplay(nullptr);
  if (!X)
    return false;
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = std::stoul(Window);
  E.xclient.message_type = XInternAtom(X, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = static_cast<long>(XInternAtom(X, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  const bool Sent = XSendEvent(X, E.xclient.window, False, NoEventMask, &E) != 0;
  XSync(X, False);
  XCloseDisplay(X);
  return Sent;
}

TEST(ProgramStart, SecondCopyShowsTheRunningMessageAndEnds) {
  test::TTempDir Home;
  ASSERT_EQ(::mkdir((Home.Path() + "/run").c_str(), 0700), 0);

  TProgram First(Home.Path());
  ASSERT_TRUE(WaitFor([&] { return First.Windows().size() >= 1; }, 20000)) << "the first copy showed no window";
  // The first run writes the settings file and shows the about page beside the main window.
  ASSERT_TRUE(WaitFor([&] { return !Shell("find '" + Home.Path() + "/config' -name vesk-rss.ini").empty(); }, 10000));

  TProgram Second(Home.Path());
  std::vector<std::string> Boxes;
  ASSERT_TRUE(WaitFor(
      [&] {
        Boxes = Second.Windows();
        return !Boxes.empty();
      },
      20000))
      << "the second copy showed nothing";
  ASSERT_EQ(Boxes.size(), 1u) << "the second copy should show its box and no window of its own";
  EXPECT_EQ(Shell("xdotool getwindowname " + Boxes[0]), SAppTitle);
  EXPECT_EQ(Shell("xdotool getwindowgeometry " + Boxes[0]).find("Geometry: 250x400"), std::string::npos)
      << "that is a main window, not the box";
  EXPECT_TRUE(Second.Running()) << "the box waits for its answer";

  Shell("xdotool windowfocus --sync " + Boxes[0] + " key --clearmodifiers Return 2>/dev/null");
  ASSERT_TRUE(Second.WaitEnd(10000)) << "the second copy did not end after its box was answered";
  // It ends by itself with the program's "could not start" status, not by a signal or a crash.
  EXPECT_TRUE(WIFEXITED(Second.ExitStatus())) << "status " << Second.ExitStatus();
  EXPECT_EQ(WEXITSTATUS(Second.ExitStatus()), 1);
  EXPECT_TRUE(First.Running()) << "the first copy must be unaffected";

  // After the first copy has ended, a new start succeeds.
  First.Terminate();
  TProgram Third(Home.Path());
  ASSERT_TRUE(WaitFor([&] { return Third.Windows().size() >= 1; }, 20000));
  EXPECT_TRUE(Third.Running());
}

TEST(ProgramStart, WindowManagersCloseEndsTheProgramAndKeepsThePosition) {
  test::TTempDir Home;
  ASSERT_EQ(::mkdir((Home.Path() + "/run").c_str(), 0700), 0);
  TProgram Program(Home.Path());
  std::string Main;
  ASSERT_TRUE(WaitFor(
      [&] {
        // Started once the first run has placed the main window, so the start's own move is over.
        for (const std::string &W : Program.Windows()) {
          const std::string Geometry = Shell("xdotool getwindowgeometry " + W);
          if (Geometry.find("Geometry: 250x400") != std::string::npos &&
              Geometry.find("Position: 100,100") != std::string::npos)
            Main = W;
        }
        return !Main.empty();
      },
      20000))
      << "the program showed no main window";
  Shell("xdotool windowmove --sync " + Main + " 150 160 2>/dev/null");
  ASSERT_TRUE(WaitFor(
      [&] { return Shell("xdotool getwindowgeometry " + Main).find("Position: 150,160") != std::string::npos; },
      10000));

  ASSERT_TRUE(CloseAsTheWindowManager(Main));
  ASSERT_TRUE(Program.WaitEnd(15000)) << "the program did not end when its main window was closed";
  EXPECT_TRUE(WIFEXITED(Program.ExitStatus())) << "status " << Program.ExitStatus();
  EXPECT_EQ(WEXITSTATUS(Program.ExitStatus()), 0);
  // The close saved the settings with the window's last position.
  const std::string Ini = Shell("find '" + Home.Path() + "/config' -name vesk-rss.ini");
  ASSERT_FALSE(Ini.empty());
  EXPECT_EQ(TIniFile(Ini).ReadInteger("Positions", "MainX", 0), 150);
  EXPECT_EQ(TIniFile(Ini).ReadInteger("Positions", "MainY", 0), 160);
}

TEST(ProgramStart, FirstRunPlacesDefaultsAndShowsTheAboutPage) {
  test::StartGtkWithPrivateFolders();
  test::TScriptedDialogs Dialogs;
  auto Form = std::make_unique<TMainForm>(Dialogs);
  ::unlink(Form->SettingsPath().c_str());
  TContentForm Content;
  Form->SetContentForm(&Content);
  Form->show();
  test::PumpFor(200);

  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(Form->get_title(), UnscrambleText(SCaption));
  EXPECT_EQ(Form->CaptionLabel.get_text(), UnscrambleText(SCaption));
  const std::vector<TFeed> &Defaults = test::WrittenDefaultFeeds();
  ASSERT_EQ(Form->SiteListCount(), 8);
  ASSERT_EQ(Defaults.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Form->SiteListCell(i, 0), Defaults[static_cast<size_t>(i)].Name);
    EXPECT_EQ(Form->SiteListCell(i, 1), Defaults[static_cast<size_t>(i)].Address);
  }
  EXPECT_EQ(Form->SiteListCell(0, 0), "BBC Edition");
  EXPECT_EQ(Form->SiteListSelected(), -1);
  int X = -1, Y = -1;
  Form->get_position(X, Y);
  EXPECT_EQ(X, 100);
  EXPECT_EQ(Y, 100);
  EXPECT_EQ(Form->get_width(), 250);
  EXPECT_EQ(Form->get_height(), 400);

  ASSERT_TRUE(Content.get_visible());
  const std::string About = test::PageHtml(Content.WebBrowser().Native());
  EXPECT_NE(About.find("HERE</a>"), std::string::npos) << About.substr(0, 300);

  TIniFile Ini(Form->SettingsPath());
  EXPECT_EQ(Ini.ReadString(VersionSectionName(), "Version", ""), "021000");
  EXPECT_EQ(Ini.ReadString("Feed8", "Name", ""), Defaults[7].Name);
  EXPECT_EQ(Ini.ReadString("Feed8", "Address", ""), Defaults[7].Address);
  EXPECT_FALSE(Ini.SectionExists("Feed9"));

  // Closing writes the window's position; the feed list stays as it was.
  Form->move(150, 160);
  test::PumpUntil(
      [&] {
        int L = 0, T = 0;
        Form->get_position(L, T);
        return L == 150 && T == 160;
      },
      2000);
  Ini.EraseSection("Feed8");
  Form->ExitBtClick();
  test::PumpFor(50);
  EXPECT_FALSE(Form->get_visible());
  EXPECT_EQ(Ini.ReadInteger("Positions", "MainX", 0), 150);
  EXPECT_EQ(Ini.ReadInteger("Positions", "MainY", 0), 160);
  EXPECT_FALSE(Ini.SectionExists("Feed8")) << "the close must not write the feed list";
  Form.reset();
}

} // namespace
} // namespace vesk
