// How deeply a JSON text nests, counted without parsing it: the check that comes before any parse
// of JSON from outside, so a hostile text never reaches the parser's recursion.
#pragma once

#include <string_view>

namespace vesk {

// The deepest nesting of [ and { in Text outside strings; stops counting past Limit.
int JsonDepth(std::string_view Text, int Limit);

} // namespace vesk
