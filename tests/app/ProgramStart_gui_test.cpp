// Program start: two copies of the real program (the second shows the already-running box, which
// the test answers with xdotool, and ends without a main window; the first runs on; a start after
// the first has ended succeeds), a start and close heard by a screen reader without any GTK
// warning, and the first run in process (default feeds, the window at 100,100, the about page,
// the settings file written, the close writing the position).
#include "DefaultFeedList.h"
#include "MainFormTestKit.h"

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "feedtext/Opml.h"
#include "support/IniFile.h"
#include "common/ScriptedDialogs.h"
#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <cstdlib>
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

// The settings file of a program started with Home as its user folders.
std::string SettingsFileUnder(const std::string &Home) { return Home + "/config/Vesk/VeskRSS/vesk-rss.ini"; }

// A copy of the program with its own user folders; killed at the end of the test if still running.
// Args follow the program's name; Env entries ("NAME=value") are set on top; Cwd is its folder.
class TProgram {
public:
  explicit TProgram(const std::string &Home, const std::vector<std::string> &Args = {},
                    const std::vector<std::string> &Env = {}, const std::string &Cwd = {}) {
    KeepOffTheInternet(Home);
    FPid = ::fork();
    if (FPid == 0) {
      ::setenv("HOME", Home.c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (Home + "/cache").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (Home + "/run").c_str(), 1);
      for (const std::string &E : Env)
        ::putenv(const_cast<char *>(E.c_str()));
      if (!Cwd.empty() && ::chdir(Cwd.c_str()) != 0)
        ::_exit(126);
      const std::string Binary = VESK_BINARY_DIR "/vesk-rss";
      std::vector<char *> Argv{const_cast<char *>(Binary.c_str())};
      for (const std::string &A : Args)
        Argv.push_back(const_cast<char *>(A.c_str()));
      Argv.push_back(nullptr);
      ::execv(Binary.c_str(), Argv.data());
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
  // The exit status once ended; -1 when it has not ended or was killed.
  int ExitCode() const { return FEnded && WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1; }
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
  // A first start's default feeds are real addresses that the background refresh fetches after a
  // few seconds: until a settings file holds its own proxy, it gets one on a local port where
  // nobody listens. A first run keeps it (it rewrites the proxy it read), so every fetch of every
  // start in Home fails here, and the start is still a first run (the file has no version).
  static void KeepOffTheInternet(const std::string &Home) {
    const std::string Settings = SettingsFileUnder(Home);
    if (TIniFile(Settings).Load().SectionExists("Proxy"))
      return;
    g_mkdir_with_parents(Settings.substr(0, Settings.rfind('/')).c_str(), 0700);
    TIniFile Ini(Settings);
    Ini.WriteBool("Proxy", "Autodetect", false);
    Ini.WriteBool("Proxy", "Enabled", true);
    Ini.WriteString("Proxy", "Address", "127.0.0.1");
    Ini.WriteString("Proxy", "Port", std::to_string(test::RefusedPort()));
  }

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

// A start that must not run shows one box of its own (no main window), waits for its answer and
// then ends with status 1.
void AnswerTheBoxAndEnd(TProgram &Program) {
  std::vector<std::string> Boxes;
  ASSERT_TRUE(WaitFor(
      [&] {
        Boxes = Program.Windows();
        return !Boxes.empty();
      },
      20000))
      << "the start showed nothing";
  ASSERT_EQ(Boxes.size(), 1u) << "the start should show its box and no window of its own";
  EXPECT_EQ(Shell("xdotool getwindowname " + Boxes[0]), SAppTitle);
  EXPECT_EQ(Shell("xdotool getwindowgeometry " + Boxes[0]).find("Geometry: 250x400"), std::string::npos)
      << "that is a main window, not the box";
  EXPECT_TRUE(Program.Running()) << "the box waits for its answer";

  Shell("xdotool windowfocus --sync " + Boxes[0] + " key --clearmodifiers Return 2>/dev/null");
  EXPECT_TRUE(Program.WaitEnd(10000)) << "the start did not end after its box was answered";
  EXPECT_EQ(1, Program.ExitCode());
}

TEST(ProgramStart, SecondCopyShowsTheRunningMessageAndEnds) {
  test::TTempDir Home;
  ASSERT_EQ(::mkdir((Home.Path() + "/run").c_str(), 0700), 0);

  TProgram First(Home.Path());
  ASSERT_TRUE(WaitFor([&] { return First.Windows().size() >= 1; }, 20000)) << "the first copy showed no window";
  // The first run writes the settings file and shows the about page beside the main window.
  ASSERT_TRUE(WaitFor([&] { return TIniFile(SettingsFileUnder(Home.Path())).SectionExists(VersionSectionName()); }, 10000));

  TProgram Second(Home.Path());
  ASSERT_NO_FATAL_FAILURE(AnswerTheBoxAndEnd(Second));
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
  ASSERT_TRUE(
      WaitFor([&] { return Shell("xdotool getwindowgeometry " + Main).find("Position: 150,160") != std::string::npos; },
              10000));

  ASSERT_TRUE(CloseAsTheWindowManager(Main));
  ASSERT_TRUE(Program.WaitEnd(15000)) << "the program did not end when its main window was closed";
  EXPECT_EQ(0, Program.ExitCode()) << "it ends by itself with status 0, not by a signal";
  // The close saved the settings with the window's last position.
  const std::string Ini = Shell("find '" + Home.Path() + "/config' -name vesk-rss.ini");
  ASSERT_FALSE(Ini.empty());
  EXPECT_EQ(TIniFile(Ini).ReadInteger("Positions", "MainX", 0), 150);
  EXPECT_EQ(TIniFile(Ini).ReadInteger("Positions", "MainY", 0), 160);
}

// A screen reader stand-in: an AT-SPI client (python3-pyatspi) registered for the events Orca
// listens to, which reads each event's source name; gone with the object.
class TScreenReader {
public:
  TScreenReader() {
    FPipe = ::popen("echo $$; exec /usr/bin/python3 -c '\n"
                    "import pyatspi\n"
                    "def Heard(Event):\n"
                    "    try: Event.source.name\n"
                    "    except Exception: pass\n"
                    "pyatspi.Registry.registerEventListener(Heard, \"object:\", \"window:\", \"focus:\")\n"
                    "print(\"listening\", flush=True)\n"
                    "pyatspi.Registry.start()\n' 2>&1",
                    "r");
    char Line[256];
    if (FPipe && std::fgets(Line, sizeof Line, FPipe))
      FPid = std::atoi(Line);
    if (FPipe && std::fgets(Line, sizeof Line, FPipe))
      Answer = Line; // "listening" once registered
  }
  ~TScreenReader() {
    if (FPid > 0)
      ::kill(FPid, SIGTERM);
    if (FPipe)
      ::pclose(FPipe);
  }
  std::string Answer;

private:
  FILE *FPipe = nullptr;
  pid_t FPid = -1;
};

// With the accessibility bridge on and a screen reader listening, a start (the about page shown),
// a change of tabs and the close print no GTK warning or critical: they are made fatal here, so
// the program would end by a signal instead of with status 0.
TEST(ProgramStart, AScreenReaderListeningHearsNoWarningFromStartToClose) {
  test::TTempDir Home;
  ASSERT_EQ(::mkdir((Home.Path() + "/run").c_str(), 0700), 0);
  TScreenReader Reader;
  ASSERT_EQ(Reader.Answer, "listening\n") << "no AT-SPI listener (python3-pyatspi)";
  TProgram Program(Home.Path(), {}, {"NO_AT_BRIDGE", "G_DEBUG=fatal-warnings"});
  std::string Main;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const std::string &W : Program.Windows())
          if (Shell("xdotool getwindowgeometry " + W).find("Geometry: 250x400") != std::string::npos)
            Main = W;
        return !Main.empty() && Program.Windows().size() >= 2; // the about page beside it
      },
      30000))
      << "the program showed no main window and about page";
  Shell("xdotool windowfocus --sync " + Main + " key ctrl+2 key ctrl+1 2>/dev/null");
  ::usleep(500000);
  ASSERT_TRUE(Program.Running()) << "the program ended before its close";
  ASSERT_TRUE(CloseAsTheWindowManager(Main));
  ASSERT_TRUE(Program.WaitEnd(15000)) << "the program did not end when its main window was closed";
  EXPECT_EQ(0, Program.ExitCode()) << "it ended by a signal: a warning or critical was printed";
}

// The line "Key=value" of the desktop entry in the source tree; empty when absent.
std::string DesktopEntryValue(const std::string &Key) {
  const std::string Entry = test::ReadFileBytes(VESK_TEST_DATA "/../../resources/desktop/org.vesk.RssReader.desktop");
  for (const std::string &Line : Lines(Entry))
    if (Line.rfind(Key + "=", 0) == 0)
      return Line.substr(Key.size() + 1);
  return {};
}

// A second start with links hands them to the running copy over the session bus and ends at once
// with status 0; without a bus it says so in a box and ends with status 1, adding nothing; a first
// start with a link adds it after its start sequence.
TEST(ProgramStart, LinksFromAStartReachTheRunningCopy) {
  test::TTempDir Home;
  ASSERT_EQ(::mkdir((Home.Path() + "/run").c_str(), 0700), 0);
  const std::string Ini = SettingsFileUnder(Home.Path());
  test::WriteFileBytes(Home.File("Daily News.url"), "[InternetShortcut]\r\nURL=http://daily.example/rss\r\n");

  TProgram First(Home.Path());
  ASSERT_TRUE(WaitFor([&] { return First.Windows().size() >= 1; }, 20000)) << "the first copy showed no window";
  ASSERT_TRUE(WaitFor([&] { return TIniFile(Ini).SectionExists("Feed8"); }, 10000));
  // The windows carry the class the desktop entry names.
  const std::string WmClass = DesktopEntryValue("StartupWMClass");
  ASSERT_FALSE(WmClass.empty());
  // Polled: on a loaded machine a window can be listed before all its properties are set.
  EXPECT_TRUE(WaitFor(
      [&] {
        return !Shell("xdotool search --all --onlyvisible --pid " + std::to_string(First.Pid()) + " --class '^" +
                      WmClass + "$' 2>/dev/null")
                    .empty();
      },
      10000));

  TProgram Second(Home.Path(), {"feed://127.0.0.1:9/news.rss", "Daily News.url"}, {}, Home.Path());
  ASSERT_TRUE(Second.WaitEnd(20000)) << "the second start did not end by itself";
  EXPECT_EQ(0, Second.ExitCode());
  ASSERT_TRUE(WaitFor([&] { return TIniFile(Ini).SectionExists("Feed10"); }, 20000)) << "the links were not saved";
  TIniFile Settings(Ini);
  EXPECT_EQ(DefaultFeeds()[7].Name, Settings.ReadString("Feed8", "Name", ""));
  EXPECT_EQ("http://127.0.0.1:9/news.rss", Settings.ReadString("Feed9", "Name", ""));
  EXPECT_EQ("http://127.0.0.1:9/news.rss", Settings.ReadString("Feed9", "Address", ""));
  EXPECT_EQ("Daily News", Settings.ReadString("Feed10", "Name", ""));
  EXPECT_EQ("http://daily.example/rss", Settings.ReadString("Feed10", "Address", ""));
  EXPECT_TRUE(First.Running());

  TProgram NoBus(Home.Path(), {"http://lost.example/"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
  ASSERT_NO_FATAL_FAILURE(AnswerTheBoxAndEnd(NoBus));
  EXPECT_FALSE(TIniFile(Ini).SectionExists("Feed11"));

  First.Terminate();
  TProgram Again(Home.Path(), {"feed:https://again.example/rss"});
  ASSERT_TRUE(WaitFor([&] { return TIniFile(Ini).SectionExists("Feed11"); }, 20000))
      << "a first start with a link did not add it";
  EXPECT_EQ("https://again.example/rss", TIniFile(Ini).ReadString("Feed11", "Address", ""));
  EXPECT_EQ("Daily News", TIniFile(Ini).ReadString("Feed10", "Name", "")) << "the stored list was kept";
  EXPECT_TRUE(Again.Running());
}

// Help, version and wrong options end at once with their statuses and texts, without a window.
TEST(ProgramStart, HelpVersionAndUsageErrors) {
  struct TCase {
    std::string Args;
    int Exit;
    std::string Out, Err; // texts each stream must hold ("" for an empty stream)
  };
  const TCase Cases[] = {
      {"--help", 0, "--import-opml FILE", ""},
      {"-h extra.url", 0, "Usage: vesk-rss", ""},
      {"--version", 0, "vesk-rss ", ""},
      {"--bogus", 64, "", "unknown option \"--bogus\""},
      {"--import-opml", 64, "", "Usage: vesk-rss"},
  };
  test::TTempDir Dir;
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Args);
    const std::string Exit =
        Shell("cd '" + Dir.Path() + "' && '" VESK_BINARY_DIR "/vesk-rss' " + C.Args + " >out 2>err; echo $?");
    EXPECT_EQ(std::to_string(C.Exit), Exit);
    const std::string Out = test::ReadFileBytes(Dir.File("out")), Err = test::ReadFileBytes(Dir.File("err"));
    if (C.Out.empty())
      EXPECT_EQ("", Out);
    else
      EXPECT_NE(Out.find(C.Out), std::string::npos) << Out;
    if (C.Err.empty())
      EXPECT_EQ("", Err);
    else
      EXPECT_NE(Err.find(C.Err), std::string::npos) << Err;
  }
}

// The OPML options of the real program: without a running copy the import and export need no
// display and print their outcome; with one, an import is handed to it and the export still runs.
TEST(ProgramStart, OpmlImportAndExportFromTheCommandLine) {
  test::TTempDir Home;
  ASSERT_EQ(::mkdir((Home.Path() + "/run").c_str(), 0700), 0);
  const std::string Ini = SettingsFileUnder(Home.Path());
  test::WriteFileBytes(Home.File("subs.opml"),
                       "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><head><title>t</title></head><body>"
                       "<outline text=\"One\" xmlUrl=\"http://one.example/rss\"/><outline text=\"Folder\">"
                       "<outline title=\"Two\" xmlUrl=\"http://two.example/rss\"/></outline></body></opml>\n");
  test::WriteFileBytes(Home.File("more.opml"), "<opml version=\"1.0\"><body><outline text=\"Three\" "
                                               "xmlUrl=\"http://three.example/rss\"/></body></opml>");
  // Runs the program with Home's folders and no display; "status|stdout|stderr".
  auto Run = [&](const std::string &Args) {
    const std::string H = "'" + Home.Path() + "'";
    const std::string Code =
        Shell("cd " + H + " && env -u DISPLAY HOME=" + H + " XDG_CONFIG_HOME=" + H + "/config XDG_DATA_HOME=" + H +
              "/data XDG_CACHE_HOME=" + H + "/cache XDG_RUNTIME_DIR=" + H + "/run '" VESK_BINARY_DIR "/vesk-rss' " +
              Args + " >out 2>err; echo $?");
    return Code + "|" + test::ReadFileBytes(Home.File("out")) + "|" + test::ReadFileBytes(Home.File("err"));
  };

  EXPECT_EQ("0|2 feeds added, 0 already in the list.\n|", Run("--import-opml subs.opml"));
  EXPECT_EQ("0|0 feeds added, 2 already in the list.\n|", Run("--import-opml subs.opml"));
  const std::string Before = test::ReadFileBytes(Ini);
  EXPECT_EQ("1||vesk-rss: " + std::string(SOpmlCannotRead) + "\n", Run("--import-opml missing.opml"));
  EXPECT_BYTES_EQ(Before, test::ReadFileBytes(Ini));

  const std::string Exported = Run("--export-opml -");
  EXPECT_EQ(0u, Exported.rfind("0|<?xml", 0)) << Exported;
  EXPECT_NE(Exported.find("<title>Vesk RSS News Reader feeds</title>"), std::string::npos) << Exported;
  EXPECT_LT(Exported.find("xmlUrl=\"http://one.example/rss\""), Exported.find("xmlUrl=\"http://two.example/rss\""));
  // The command line never opens the reader's store.
  for (const auto &E : std::filesystem::recursive_directory_iterator(Home.Path()))
    EXPECT_EQ(E.path().filename().string().find("reader.db"), std::string::npos) << E.path();

  // With a copy running, the import goes to it (it saves and shows its summary); the export runs here.
  TProgram First(Home.Path());
  ASSERT_TRUE(WaitFor([&] { return First.Windows().size() >= 1; }, 20000)) << "the first copy showed no window";
  EXPECT_EQ("0||", Run("--import-opml more.opml"));
  EXPECT_TRUE(
      WaitFor([&] { return test::ReadFileBytes(Ini).find("http://three.example/rss") != std::string::npos; }, 20000))
      << "the running copy did not import the handed-over file";
  EXPECT_EQ("0||", Run("--export-opml exported.opml"));
  EXPECT_NE(test::ReadFileBytes(Home.File("exported.opml")).find("http://three.example/rss"), std::string::npos);
  EXPECT_TRUE(First.Running());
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
  ASSERT_EQ(Form->Sites().Count(), test::FeedRow(8));
  ASSERT_EQ(Defaults.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Form->Sites().Cell(test::FeedRow(i), 0), Defaults[static_cast<size_t>(i)].Name);
    EXPECT_EQ(Form->Sites().Cell(test::FeedRow(i), 1), Defaults[static_cast<size_t>(i)].Address);
  }
  EXPECT_EQ(Form->Sites().Cell(test::FeedRow(0), 0), "BBC Edition");
  EXPECT_EQ(Form->Sites().Selected(), -1);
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

// The content window's place: the design's default beside the main window while none is kept;
// where the user left it after a close and a new page, and after a restart; a kept place that no
// monitor shows (the 1024x768 screen here) pulled back onto the screen.
TEST(ProgramStart, ContentWindowComesBackWhereItWas) {
  test::StartGtkWithPrivateFolders();
  test::TScriptedDialogs Dialogs;
  test::WriteCurrentSettings({});
  TIniFile Ini(GetSettingsPath());
  Ini.WriteInteger("Positions", "MainX", 100);
  Ini.WriteInteger("Positions", "MainY", 100);
  auto BoundsOf = [](Gtk::Window &Window) {
    int X = 0, Y = 0;
    if (!Window.get_window())
      return std::string("unmapped");
    Window.get_window()->get_root_origin(X, Y);
    return std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Window.get_window()->get_width()) + "x" +
           std::to_string(Window.get_window()->get_height());
  };
  auto Expect = [&](Gtk::Window &Window, const std::string &Bounds) {
    test::PumpUntil([&] { return Window.get_visible() && BoundsOf(Window) == Bounds; }, 5000);
    EXPECT_EQ(Bounds, BoundsOf(Window));
  };
  // One run of the reader: the main window shown, then a page (the about page); closed at the end.
  struct TRun {
    TMainForm Form;
    TContentForm Content;
    explicit TRun(test::TScriptedDialogs &Dialogs) : Form(Dialogs) {
      Form.SetContentForm(&Content);
      Form.show();
      test::PumpFor(200);
      Form.AboutBtClick();
    }
    ~TRun() {
      Form.ExitBtClick();
      test::PumpFor(50);
    }
  };
  {
    TRun Run(Dialogs);
    Expect(Run.Content, "370,100 350x400");
    Run.Content.move(200, 150);
    Run.Content.resize(500, 450);
    Expect(Run.Content, "200,150 500x450");
    // No place was kept when this run started: shown again, it goes beside the main window.
    Run.Content.CloseBtClick();
    test::PumpFor(100);
    Run.Form.AboutBtClick();
    Expect(Run.Content, "370,100 350x400");
    Run.Content.move(200, 150);
    Run.Content.resize(500, 450);
    Expect(Run.Content, "200,150 500x450");
  }
  EXPECT_EQ(200, Ini.ReadInteger("Positions", "ContentX", 0));
  EXPECT_EQ(150, Ini.ReadInteger("Positions", "ContentY", 0));
  EXPECT_EQ(500, Ini.ReadInteger("Positions", "ContentW", 0));
  EXPECT_EQ(450, Ini.ReadInteger("Positions", "ContentH", 0));

  struct TCase {
    int X, Y, W, H;
    const char *Expected;
  } const Cases[] = {
      {200, 150, 500, 450, "200,150 500x450"},  // the restart
      {-5000, 300, 420, 460, "0,300 420x460"},  // off screen to the left
      {600, 2000, 500, 450, "524,318 500x450"}, // below the screen, and too far right to fit
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Expected);
    Ini.WriteInteger("Positions", "ContentX", C.X);
    Ini.WriteInteger("Positions", "ContentY", C.Y);
    Ini.WriteInteger("Positions", "ContentW", C.W);
    Ini.WriteInteger("Positions", "ContentH", C.H);
    TRun Run(Dialogs);
    Expect(Run.Content, C.Expected);
  }
  {
    // A run that started with a kept place brings the window back where it last stood.
    TRun Run(Dialogs);
    Run.Content.move(250, 160);
    Expect(Run.Content, "250,160 500x450");
    Run.Content.CloseBtClick();
    test::PumpFor(100);
    Run.Form.AboutBtClick();
    Expect(Run.Content, "250,160 500x450");
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
}

} // namespace
} // namespace vesk
