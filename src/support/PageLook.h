// Whether the reader's own pages take their dark style: the [Reader] PageStyle choice and what
// the desktop tells of its colour scheme (gathered by platform/DesktopLook), decided here without
// a display.
#pragma once

#include <string>

namespace vesk {

enum class TPageStyle {
  Design, // the pages' own colours whatever the desktop does
  System, // the dark style while the desktop prefers dark
};

// "design" or "system" in any letter case, blanks around ignored; anything else reads as Design.
TPageStyle ParsePageStyle(const std::string &Value);
const char *PageStyleName(TPageStyle Style);

// The settings portal's org.freedesktop.appearance color-scheme values.
constexpr int PortalNoAnswer = -1, PortalNoPreference = 0, PortalPreferDark = 1, PortalPreferLight = 2;

// What the desktop says of its look at one moment.
struct TDesktopLook {
  int PortalColorScheme = PortalNoAnswer;
  bool PreferDarkTheme = false; // GTK's gtk-application-prefer-dark-theme, as the desktop set it
  std::string ThemeName;        // GTK's gtk-theme-name
  std::string ThemeOverride;    // the GTK_THEME variable; "" when unset
};

// A GTK theme name that names a dark variant: "Adwaita:dark", "Adwaita-dark", "Arc-Dark".
bool ThemeNameIsDark(const std::string &Name);
// Whether GTK itself draws dark: the prefer-dark setting, else GTK_THEME when set (it replaces
// the theme name), else the theme name.
bool GtkThemeIsDark(const TDesktopLook &Look);
// The portal saying "prefer dark", or else GTK's theme being a dark one.
bool DesktopPrefersDark(const TDesktopLook &Look);
// Whether the pages built now take the dark style.
bool PagesDark(TPageStyle Style, const TDesktopLook &Look);

} // namespace vesk
