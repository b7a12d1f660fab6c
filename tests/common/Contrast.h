// Colours read from a page's markup or from the browser, and the WCAG 2 contrast ratio between
// two of them (relative luminance of sRGB, (lighter + 0.05) / (darker + 0.05)).
#pragma once

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vesk::test {

struct TRgb {
  int R = 0, G = 0, B = 0;
  bool operator==(const TRgb &O) const { return R == O.R && G == O.G && B == O.B; }
};

// "#RGB", "#RRGGBB", "rgb(r, g, b)" or an opaque "rgba(r, g, b, 1)"; nothing for anything else
// (a transparent colour among them).
inline std::optional<TRgb> ParseColour(std::string Text) {
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back())))
    Text.pop_back();
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front())))
    Text.erase(0, 1);
  std::smatch M;
  if (std::regex_match(Text, M, std::regex("#([0-9a-fA-F]{6})"))) {
    const unsigned long V = std::stoul(M[1].str(), nullptr, 16);
    return TRgb{static_cast<int>(V >> 16), static_cast<int>((V >> 8) & 255), static_cast<int>(V & 255)};
  }
  if (std::regex_match(Text, M, std::regex("#([0-9a-fA-F])([0-9a-fA-F])([0-9a-fA-F])"))) {
    auto Digit = [&](int I) { return static_cast<int>(std::stoul(M[I].str(), nullptr, 16)) * 17; };
    return TRgb{Digit(1), Digit(2), Digit(3)};
  }
  if (std::regex_match(Text, M, std::regex(R"(rgba?\(\s*(\d+),\s*(\d+),\s*(\d+)\s*(,\s*([0-9.]+)\s*)?\))"))) {
    if (M[5].matched && std::stod(M[5].str()) < 1.0)
      return std::nullopt;
    return TRgb{std::stoi(M[1].str()), std::stoi(M[2].str()), std::stoi(M[3].str())};
  }
  return std::nullopt;
}

inline double RelativeLuminance(const TRgb &C) {
  auto Channel = [](int V) {
    const double S = V / 255.0;
    return S <= 0.04045 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Channel(C.R) + 0.7152 * Channel(C.G) + 0.0722 * Channel(C.B);
}

inline double ContrastRatio(const TRgb &A, const TRgb &B) {
  const double LA = RelativeLuminance(A), LB = RelativeLuminance(B);
  return (std::max(LA, LB) + 0.05) / (std::min(LA, LB) + 0.05);
}

inline std::string ColourText(const TRgb &C) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "#%02X%02X%02X", C.R, C.G, C.B);
  return Text;
}

// The colours a page's markup declares: text colours (CSS "color:" and the color, text, link,
// vlink and alink attributes) and backgrounds (CSS "background-color:" and bgcolor attributes).
struct TPageDeclaredColours {
  std::vector<TRgb> Texts, Backgrounds;
  std::vector<std::string> Unread; // values that named no colour this reader knows
};

inline TPageDeclaredColours DeclaredColours(const std::string &Page) {
  TPageDeclaredColours Found;
  auto Collect = [&](const std::regex &Pattern, std::vector<TRgb> &Into) {
    for (std::sregex_iterator I(Page.begin(), Page.end(), Pattern), End; I != End; ++I) {
      const std::string Value = (*I)[1].str();
      if (Value == "inherit" || Value == "transparent")
        continue;
      if (auto C = ParseColour(Value))
        Into.push_back(*C);
      else
        Found.Unread.push_back(Value);
    }
  };
  const auto Icase = std::regex::icase;
  Collect(std::regex(R"((?:^|[;{\s])color\s*:\s*([^;!}]+))", Icase), Found.Texts);
  Collect(std::regex(R"(\s(?:color|text|link|vlink|alink)="([^"]*)\")", Icase), Found.Texts);
  Collect(std::regex(R"(background-color\s*:\s*([^;!}]+))", Icase), Found.Backgrounds);
  Collect(std::regex(R"(\sbgcolor="([^"]*)\")", Icase), Found.Backgrounds);
  return Found;
}

} // namespace vesk::test
