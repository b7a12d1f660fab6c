// The end of a tag and one attribute of a start tag read from raw text, for the places that look at markup before (or
// without) parsing it: the sniff of a document's root and an item's enclosure tags.
#pragma once

#include <string>
#include <string_view>

namespace vesk {

// The value of attribute Name in a start tag's text from From on (after its element name), as
// written between its quotes; false when absent or when the tag's text breaks off first.
bool TagAttribute(std::string_view Tag, size_t From, std::string_view Name, std::string &Value);

// The position of the ">" that ends markup from From on: outside quoted values and, with
// Brackets, outside the brackets of a DOCTYPE's internal subset. Text's size when there is none.
size_t MarkupEnd(std::string_view Text, size_t From, bool Brackets);

} // namespace vesk
