// Deciding whether built pages go dark: the PageStyle choice against the settings portal's
// color-scheme, GTK's prefer-dark setting, GTK_THEME and the theme's name, as a table of desktops.
#include "support/PageLook.h"

#include <gtest/gtest.h>

using namespace vesk;

// Checks how a theme name, and then a whole desktop look, turn into the light or dark decision for
// pages. A name is dark when it ends in "-dark" or ":dark" in any letter case, with outer blanks
// ignored: "Adwaita-dark-blue" and a bare "dark" are not. The look table builds on that rule and
// runs each row through both page styles. The last test ties the styles to their names.
TEST(PageLook, ThemeNamesOfDarkVariants) {
  struct {
    const char *Name;
    bool Dark;
  } const Cases[] = {
      {"Adwaita:dark", true}, {"Adwaita-dark", true}, {"Arc-Dark", true},      {"Yaru-DARK", true},
      {"Adwaita", false},     {"", false},            {"Darkness", false},     {"Adwaita-dark-blue", false},
      {"HighContrast", false}, {"dark", false},       {" Adwaita:dark ", true},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Dark, ThemeNameIsDark(C.Name));
  }
}

TEST(PageLook, DesktopsAndTheChoice) {
  struct {
    const char *What;
    // The values are the portal's answer, GTK's prefer-dark flag, the theme name and GTK_THEME. A
    // filled GTK_THEME replaces the theme name, so "Adwaita" over "Adwaita-dark" gives light, but
    // it doesn't cancel the flag. One dark sign is enough, even when the portal prefers light.
    TDesktopLook Look;
    bool PrefersDark;
  } const Cases[] = {
      {"nothing known", {}, false},
      {"portal: dark", {PortalPreferDark, false, "Adwaita", ""}, true},
      {"portal: light", {PortalPreferLight, false, "Adwaita", ""}, false},
      {"portal: no preference", {PortalNoPreference, false, "Adwaita", ""}, false},
      {"portal silent, GTK prefers dark", {PortalNoAnswer, true, "Adwaita", ""}, true},
      {"portal silent, dark theme name", {PortalNoAnswer, false, "Adwaita-dark", ""}, true},
      {"GTK_THEME dark", {PortalNoAnswer, false, "Adwaita", "Adwaita:dark"}, true},
      {"GTK_THEME light over a dark theme name", {PortalNoAnswer, false, "Adwaita-dark", "Adwaita"}, false},
      {"GTK_THEME light, GTK prefers dark", {PortalNoAnswer, true, "Adwaita", "Adwaita"}, true},
      {"portal no preference, GTK_THEME dark", {PortalNoPreference, false, "Adwaita", "Adwaita:dark"}, true},
      {"portal light, but GTK draws dark", {PortalPreferLight, false, "Adwaita", "Adwaita:dark"}, true},
      {"unknown portal value", {7, false, "Adwaita", ""}, false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(C.PrefersDark, DesktopPrefersDark(C.Look));
    EXPECT_EQ(C.PrefersDark, PagesDark(TPageStyle::System, C.Look));
    // The design's pages never change with the desktop.
    EXPECT_FALSE(PagesDark(TPageStyle::Design, C.Look));
  }
}

TEST(PageLook, StyleNamesReadBack) {
  for (TPageStyle Style : {TPageStyle::Design, TPageStyle::System})
    EXPECT_EQ(Style, ParsePageStyle(PageStyleName(Style)));
  // The literal names are checked as well, since a round trip alone would still pass if both
  // directions changed together.
  EXPECT_STREQ("design", PageStyleName(TPageStyle::Design));
  EXPECT_STREQ("system", PageStyleName(TPageStyle::System));
}
