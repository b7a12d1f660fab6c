// The line list: an ordered list of text lines, as the rebuilt feed text and the pre-check use it.
#pragma once

#include <string>
#include <vector>

namespace vesk {

using TLineList = std::vector<std::string>;

} // namespace vesk
