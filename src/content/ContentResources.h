// What the program's own "vesk" addresses answer: the about page's logo, the products page and
// the page for an address of ours that names nothing.
#pragma once

#include "feedtext/PageColours.h"

#include <functional>
#include <string>

namespace vesk {

// "vesk://about/logo.jpg": the logo compiled into the program.
std::string AboutLogoJpeg();

// "vesk://about/products" and the not-found page, in the given colours.
std::string ProductsPage(const TPageColours &Colours);
std::string NotFoundPage(const TPageColours &Colours);

// Wires the answers above into the browser layer; safe to call more than once.
void InstallContentSchemeAnswers();
// Asked at each answer whether its page takes the dark style (none set: never).
void SetContentPagesDark(std::function<bool()> Dark);

} // namespace vesk
