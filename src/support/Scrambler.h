// Built-in texts are stored scrambled (Base64 with an alphabet of our own) and unscrambled at use.
#pragma once

#include <string>

namespace vesk {

std::string UnscrambleText(const std::string &Text);
std::string ScrambleText(const std::string &Text);

namespace scrambler_detail {
// The 64-character table the two routines above use.
const char *Alphabet();
// The same coding over any 64-character table without "=" (the standard one gives RFC 4648 Base64).
std::string Encode(const std::string &Text, const char *Alphabet);
std::string Decode(const std::string &Text, const char *Alphabet);
} // namespace scrambler_detail

} // namespace vesk
