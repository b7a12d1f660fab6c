// Built-in texts are stored scrambled (Base64 with an alphabet of our own) and unscrambled at use.
#pragma once

#include <string>

namespace vesk {

std::string UnscrambleText(const std::string &Text);
std::string ScrambleText(const std::string &Text);

} // namespace vesk
