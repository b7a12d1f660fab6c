// The desktop's programs by type, over private XDG folders with a stand-in program for audio/mpeg:
// the type an enclosure is opened as (its own, else its extension's), the web types, the stand-in
// started with the address, and no program for a type nothing opens.
#include "platform/DesktopApps.h"

#include "common/StandInHandler.h"
#include "common/TestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(DesktopApps, TheTypeAnEnclosureIsOpenedAs) {
  struct {
    const char *Type, *Address, *Mime;
  } const Cases[] = {
      {"audio/mpeg", "http://e.com/a.ogg", "audio/mpeg"},
      {"Audio/MPEG; charset=x ", "http://e.com/a", "audio/mpeg"},
      {"", "http://e.com/pod/ep1.mp3?x=1#t", "audio/mpeg"},
      {"", "http://e.com/paper.pdf", "application/pdf"},
      {"", "http://e.com/pod/episode", ""},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::string(C.Type) + " " + C.Address);
    EXPECT_EQ(C.Mime, EnclosureMimeType(C.Type, C.Address));
  }
  EXPECT_TRUE(IsWebType("text/html"));
  EXPECT_TRUE(IsWebType("application/xhtml+xml"));
  EXPECT_FALSE(IsWebType("audio/mpeg"));
  EXPECT_FALSE(IsWebType(""));
}

TEST(DesktopApps, TheDesktopsProgramForTheTypeGetsTheAddress) {
  test::TTempDir Home;
  g_setenv("XDG_DATA_HOME", Home.File("data").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", Home.File("config").c_str(), TRUE);
  g_setenv("XDG_CONFIG_DIRS", Home.File("none").c_str(), TRUE);
  test::InstallStandInHandler(Home.File("data"), Home.File("config"), "audio/mpeg", Home.File("opened"));
  std::string Program;
  ASSERT_TRUE(OpenWithProgramFor("http://e.com/pod/ep1.mp3", "audio/mpeg", &Program));
  EXPECT_EQ("Stand-in Player", Program);
  EXPECT_EQ("http://e.com/pod/ep1.mp3", test::StandInOpened(Home.File("opened")));
  EXPECT_FALSE(OpenWithProgramFor("http://e.com/x.vnd", "application/x-vesk-nothing-opens-this"));
  EXPECT_FALSE(OpenWithProgramFor("http://e.com/x", ""));
}

} // namespace
} // namespace vesk
