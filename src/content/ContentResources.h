// What the program's own "vesk" addresses answer: the about page's logo and the products page.
#pragma once

#include <string>

namespace vesk {

// "vesk://about/logo.jpg": the logo compiled into the program.
std::string AboutLogoJpeg();

// Wires the answers above into the browser layer; safe to call more than once.
void InstallContentSchemeAnswers();

} // namespace vesk
