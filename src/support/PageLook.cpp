/*
 * Decides whether pages are drawn dark from the stored style word and a snapshot of the desktop's
 * look. Text is trimmed and lower-cased before comparing; the checks then build on one another,
 * from theme name to GTK to desktop to page, and keep no state.
 */
#include "support/PageLook.h"

#include <cctype>

namespace vesk {

namespace {

std::string Lower(const std::string &Text) {
  std::string Result;
  Result.reserve(Text.size());
  for (char C : Text)
    Result += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Result;
}

std::string Trimmed(const std::string &Text) {
  const auto First = Text.find_first_not_of(" \t");
  if (First == std::string::npos)
    return "";
  return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

bool EndsWith(const std::string &Text, const std::string &End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

} // namespace

TPageStyle ParsePageStyle(const std::string &Value) {
  return Lower(Trimmed(Value)) == "system" ? TPageStyle::System : TPageStyle::Design;
}

const char *PageStyleName(TPageStyle Style) { return Style == TPageStyle::System ? "system" : "design"; }

bool ThemeNameIsDark(const std::string &Name) {
  const std::string L = Lower(Trimmed(Name));
  return EndsWith(L, ":dark") || EndsWith(L, "-dark");
}

bool GtkThemeIsDark(const TDesktopLook &Look) {
  if (Look.PreferDarkTheme)
    return true;
  // A set override settles it alone: "Adwaita" here gives false even when ThemeName is
  // "Adwaita-dark".
  if (!Look.ThemeOverride.empty())
    return ThemeNameIsDark(Look.ThemeOverride);
  return ThemeNameIsDark(Look.ThemeName);
}

bool DesktopPrefersDark(const TDesktopLook &Look) {
  // Any portal answer but prefer-dark, a missing one included, leaves the decision to GTK.
  return Look.PortalColorScheme == PortalPreferDark || GtkThemeIsDark(Look);
}

bool PagesDark(TPageStyle Style, const TDesktopLook &Look) {
  return Style == TPageStyle::System && DesktopPrefersDark(Look);
}

} // namespace vesk
