// Data locations: the AppData folder from XDG_CONFIG_HOME (pointed at a temporary folder before
// GLib first reads it), the two data folder levels created 0700, the settings file's name, and the
// temporary folder.
#include "support/DataFolder.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

using namespace vesk;
using vesk::test::TTempDir;
using vesk::test::WriteFileBytes;

namespace {

// Set before main, so GLib's cached user folders are ours.
TTempDir &ConfigHome() {
  static TTempDir Dir;
  return Dir;
}
const bool ConfigSet = [] {
  setenv("XDG_CONFIG_HOME", (ConfigHome().Path() + "/config").c_str(), 1);
  return true;
}();

unsigned ModeOf(const std::string &Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode) ? St.st_mode & 0777u : 0xFFFFu;
}

} // namespace

TEST(DataFolder, AppDataIsTheConfigFolder) {
  ASSERT_TRUE(ConfigSet);
  EXPECT_EQ(ConfigHome().Path() + "/config/", GetShellFolder("AppData"));
  EXPECT_EQ("", GetShellFolder("Personal"));
}

TEST(DataFolder, CreatesBothLevels) {
  // The configuration folder itself does not exist yet on a fresh account.
  const std::string Expected = ConfigHome().Path() + "/config/Vesk/VeskRSS/";
  EXPECT_EQ(Expected, GetDataFolder());
  EXPECT_EQ(0700u, ModeOf(Expected));
  EXPECT_EQ(0700u, ModeOf(ConfigHome().Path() + "/config/Vesk"));
  EXPECT_EQ(Expected, GetDataFolder()); // and again, once it exists
  EXPECT_EQ(Expected + "support_datafolder_test.ini", GetSettingsPath());
}

TEST(DataFolder, EmptyWhenItCantBeHad) {
  TTempDir Dir;
  EXPECT_EQ("", GetDataFolderIn(""));
  WriteFileBytes(Dir.File("Vesk"), "a file where the first level should be");
  EXPECT_EQ("", GetDataFolderIn(Dir.Path()));
  std::filesystem::remove(Dir.File("Vesk"));
  std::filesystem::create_directory(Dir.File("Vesk"));
  WriteFileBytes(Dir.File("Vesk/VeskRSS"), "a file where the second level should be");
  EXPECT_EQ("", GetDataFolderIn(Dir.Path() + "/"));
  std::filesystem::remove(Dir.File("Vesk/VeskRSS"));
  EXPECT_EQ(Dir.Path() + "/Vesk/VeskRSS/", GetDataFolderIn(Dir.Path() + "/"));
}

TEST(DataFolder, SettingsPath) {
  struct TCase {
    const char *Folder, *Program, *Expected;
  };
  const TCase Cases[] = {
      {"/d/", "vesk-rss", "/d/vesk-rss.ini"},
      {"/d/", "Vesk-RSS.EXE", "/d/vesk-rss.ini"},
      {"/d/", "a.b.c", "/d/a.b.ini"},
      {"/d/", "/usr/bin/Vesk", "/d/vesk.ini"},
      {"/d/", "\xC3\x84pfel", "/d/\xC3\xA4pfel.ini"},
      {"", "vesk-rss", "vesk-rss.ini"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(C.Expected, MakeSettingsPath(C.Folder, C.Program)) << C.Program;
  EXPECT_EQ("support_DataFolder_test", ProgramFileName());
}

// A configuration folder that can't be made: the settings file stays where it belongs, so every
// write fails with the store's error, and nothing lands in the working folder (which may be shared).
TEST(DataFolder, SettingsPathNeverFallsBackToTheWorkingFolder) {
  TTempDir Dir, Work;
  WriteFileBytes(Dir.File("file"), "a file where the configuration folder should be");
  const std::string Cwd = std::filesystem::current_path();
  std::filesystem::current_path(Work.Path());
  const std::string Path = SettingsPathIn(Dir.File("file") + "/config/", "vesk-rss");
  std::filesystem::current_path(Cwd);
  EXPECT_EQ(Dir.File("file") + "/config/Vesk/VeskRSS/vesk-rss.ini", Path);
  EXPECT_TRUE(std::filesystem::is_empty(Work.Path()));
  // A configuration folder that does not exist yet is made, with its parents.
  EXPECT_EQ(Dir.File("a/b/Vesk/VeskRSS/vesk-rss.ini"), SettingsPathIn(Dir.File("a/b"), "vesk-rss"));
  EXPECT_EQ(0700u, ModeOf(Dir.File("a/b/Vesk/VeskRSS")));
}

TEST(DataFolder, TempFolder) {
  std::string Temp = GetTempFolder();
  EXPECT_EQ(std::string(g_get_tmp_dir()) + "/", Temp);
}
