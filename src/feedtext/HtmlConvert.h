// Markup to plain text: HTML entities, numeric character references, tags and white space
// turned into one line of text; also the numeric character reference decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

// The plain one-line form of an HTML-laden text. Raises EConvertError for a refused reference.
std::string HtmlToText(const std::string &Text);

// One whole numeric reference ("&#65;", "&#x1F600;") to its character, as UTF-16 units
// (a surrogate pair above U+FFFF). Raises EConvertError when the reference is not valid.
std::u16string CharRefToText(const std::string &Ref);

// The code point of a valid reference; raises EConvertError otherwise.
int32_t CharRefValue(const std::string &Ref);

bool IsWellFormedCharRef(const std::string &Ref);

bool IsXmlTextChar(int64_t Value);

// Every non-overlapping occurrence of Old replaced by New, left to right, inserted text not rescanned.
std::string ReplaceAll(const std::string &Text, const std::string &Old, const std::string &New);

// UTF-16 units as UTF-8 bytes; an unpaired surrogate, which no character can stand for, becomes "?".
std::string Utf16ToUtf8(const std::u16string &Text);

namespace detail {

// Replaces numeric references in Text, always taking the leftmost "&#" whose first ";" lies at
// most MaxDistance bytes after its "&" and judging every "&#" afresh after each replacement
// (a decoded character can complete an earlier reference). Runs in linear time.
// MaxDistance == npos means any distance. Raises EConvertError for a refused reference.
void DecodeCharRefsInPlace(std::string &Text, std::size_t MaxDistance);

// The steps of HtmlToText before the numeric references, for the tests and benchmarks.
std::string RemoveTags(const std::string &Text);
void RemoveTagsInPlace(std::string &Text);
std::string ReplaceNamedEntities(const std::string &Text);

} // namespace detail

} // namespace vesk
