// Display names of language tags ("en-us" -> "English (United States)").
#pragma once

#include <string>

namespace vesk {

std::string LanguageName(const std::string &Tag);
std::string LanguageCodeName(const std::string &Code);
std::string CountryCodeName(const std::string &Code);

} // namespace vesk
