// Language tags to display names: the tag rules (case, hyphen, country part) and the two fixed
// tables (size, order, uniqueness, the odd historical rows).
#include "support/Languages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vesk {
namespace {

// Pins how a language tag becomes a display name, from the whole tag down to the rows of the two
// code tables. LanguageName is tried with mixed-case tags, while the two code lookups beneath it
// are tried with exact codes. The last test walks the tables themselves, checks their form and
// feeds each code back through its lookup. Adding, removing or renaming a row therefore means
// changing the expectations here too.
struct TTagCase {
  std::string Tag;
  std::string Expected;
};

TEST(LanguageName, TagRules) {
  // The tag splits at the first hyphen and the rest is one country code: "zh-hant-tw" looks up
  // "HANT-TW", which no row has. An empty country part adds no brackets, so "en-" gives just
  // "English", while an unknown one gives "(undefined)". The explicit lengths 3 and 6 keep the
  // trailing NUL inside the string; without them the tag would end before it and match.
  const TTagCase Cases[] = {
      {"en", "English"},
      {"EN-us", "English (United States)"},
      {"en-US", "English (United States)"},
      {"en-gb", "English (Great Britain (UK))"},
      {"en-uk", "English (United Kingdom)"},
      {"xx", "undefined"},
      {"xx-yy", "undefined (undefined)"},
      {"en-xx", "English (undefined)"},
      {"en-", "English"},
      {"-us", "undefined"},
      {"-", "undefined"},
      {"zh-hant-tw", "Chinese (undefined)"},
      {"es-419", "Spanish (undefined)"},
      {"en_US", "undefined"},
      {"eng", "undefined"},
      {" en", "undefined"},
      {"en ", "undefined"},
      {"iw", "Hebrew"},
      {"in", "Indonesian"},
      {"he", "undefined"},
      {"id", "undefined"},
      {"fr-ca", "French (Canada)"},
      {"de-de", "German (Germany)"},
      {"sr-yu", "Serbian (Yugoslavia)"},
      {"x-av", "undefined (Anguila)"},
      {"", ""},
      // Only a to z are upper-cased: other bytes never match.
      {"\xc3\xa9n", "undefined"},
      {std::string("en\0", 3), "undefined"},
      {std::string("en-us\0", 6), "English (undefined)"},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(LanguageName(Case.Tag), Case.Expected) << "tag '" << Case.Tag << "'";
}

TEST(CodeNames, ExactUpperCaseMatchOnly) {
  // The lookups don't fold case, so a caller has to upper-case first. An empty code gives an empty
  // name, not "undefined".
  EXPECT_EQ(LanguageCodeName("EN"), "English");
  EXPECT_EQ(LanguageCodeName("en"), "undefined");
  EXPECT_EQ(LanguageCodeName(""), "");
  EXPECT_EQ(LanguageCodeName("E"), "undefined");
  EXPECT_EQ(CountryCodeName("US"), "United States");
  EXPECT_EQ(CountryCodeName("us"), "undefined");
  EXPECT_EQ(CountryCodeName(""), "");
  EXPECT_EQ(CountryCodeName("USA"), "undefined");
}

// The odd rows kept from the old code lists, with their exact texts.
TEST(CodeNames, HistoricalRows) {
  const TTagCase Languages[] = {
      {"DZ", "Bhutani"},        {"LO", "Laothian"}, {"SG", "Sangro"},  {"TE", "Tegulu"},         {"SU", "Sudanese"},
      {"IN", "Indonesian"},     {"IW", "Hebrew"},   {"JI", "Yiddish"}, {"JW", "Javanese"},       {"MO", "Moldavian"},
      {"SH", "Serbo-Croatian"}, {"AA", "Afar"},     {"ZU", "Zulu"},    {"RM", "Rhaeto-Romance"},
  };
  for (const auto &Row : Languages)
    EXPECT_EQ(LanguageCodeName(Row.Tag), Row.Expected) << Row.Tag;
  // The tables are separate, so one code can mean two things: SU is Sudanese as a language and
  // USSR (former) as a country. The "undefined" rows at the end pin codes that must stay absent.
  const TTagCase Countries[] = {
      {"AN", "Netherlands Antilles"},
      {"CS", "Czechoslovakia (former)"},
      {"FX", "France, Metropolitan"},
      {"NT", "Neutral Zone"},
      {"SU", "USSR (former)"},
      {"TP", "East Timor"},
      {"YU", "Yugoslavia"},
      {"ZR", "Zaire"},
      {"CD", "Congo, Democratic Republic"},
      {"AV", "Anguila"},
      {"AI", "Anguilla"},
      {"UK", "United Kingdom"},
      {"GB", "Great Britain (UK)"},
      {"CI", "Cote D'Ivoire (Ivory Coast)"},
      {"GS", "S. Georgia and S. Sandwich Isls."},
      {"SJ", "Svalbard & Jan Mayen Islands"},
      {"AD", "Andorra"},
      {"ZW", "Zimbabwe"},
      {"PS", "undefined"},
      {"TL", "undefined"},
      {"RS", "undefined"},
      {"ME", "undefined"},
      {"AX", "undefined"},
  };
  for (const auto &Row : Countries)
    EXPECT_EQ(CountryCodeName(Row.Tag), Row.Expected) << Row.Tag;
}

// Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
// calling test goes on.
void ExpectWellFormedTable(const languages_detail::TCodeName *Table, size_t Count) {
  for (size_t i = 0; i < Count; ++i) {
    // Checked before the letters are read, since a shorter code would put index 1 on or past its
    // terminator.
    ASSERT_EQ(std::strlen(Table[i].Code), 2u) << i;
    for (int k = 0; k < 2; ++k)
      EXPECT_TRUE(Table[i].Code[k] >= 'A' && Table[i].Code[k] <= 'Z') << Table[i].Code;
    EXPECT_GT(std::strlen(Table[i].Name), 0u) << Table[i].Code;
    // Sorted by code and so every code once.
    if (i > 0) {
      EXPECT_LT(std::strcmp(Table[i - 1].Code, Table[i].Code), 0) << Table[i].Code;
    }
  }
}

TEST(CodeTables, SizesOrderAndEveryRowReachable) {
  // Each table function fills in its count through the argument, so both must be called before the
  // counts are used.
  size_t LanguageCount = 0, CountryCount = 0;
  const auto *Languages = languages_detail::LanguageTable(LanguageCount);
  const auto *Countries = languages_detail::CountryTable(CountryCount);
  EXPECT_EQ(LanguageCount, 136u);
  EXPECT_EQ(CountryCount, 245u);
  ExpectWellFormedTable(Languages, LanguageCount);
  ExpectWellFormedTable(Countries, CountryCount);
  // Looking up each row by its own code shows that the search reaches the first and last rows as
  // well as the middle ones.
  for (size_t i = 0; i < LanguageCount; ++i)
    EXPECT_EQ(LanguageCodeName(Languages[i].Code), Languages[i].Name);
  for (size_t i = 0; i < CountryCount; ++i)
    EXPECT_EQ(CountryCodeName(Countries[i].Code), Countries[i].Name);
}

} // namespace
} // namespace vesk
