// Display names of language tags ("en-us" -> "English (United States)").
#pragma once

#include <cstddef>
#include <string>

namespace vesk {

std::string LanguageName(const std::string &Tag);
std::string LanguageCodeName(const std::string &Code);
std::string CountryCodeName(const std::string &Code);

namespace languages_detail {
struct TCodeName {
  const char *Code; // two upper-case letters
  const char *Name;
};
// The fixed tables, sorted by code: Count rows each.
const TCodeName *LanguageTable(size_t &Count);
const TCodeName *CountryTable(size_t &Count);
} // namespace languages_detail

} // namespace vesk
