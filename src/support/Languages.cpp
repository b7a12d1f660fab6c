// Display names of language tags from two fixed tables: old two-letter language codes
// (withdrawn ones such as IW and IN included) and 1990s two-letter country codes.
#include "support/Languages.h"

#include <iterator>

namespace vesk {

namespace languages_detail {
namespace {

// Rows are matched against upper-case codes, so a new row needs its code in capitals or
// LanguageName can't reach it. Only the codes listed here are known: Hebrew is found under IW and
// Indonesian under IN, while "HE" and "ID" have no row and give "undefined". The names are the
// display text itself and are returned unchanged. Keep the rows in code order, as the header
// promises that to users of LanguageTable.
constexpr TCodeName LanguageRows[] = {
    {"AA", "Afar"},       {"AB", "Abkhazian"},    {"AF", "Afrikaans"},   {"AM", "Amharic"},
    {"AR", "Arabic"},     {"AS", "Assamese"},     {"AY", "Aymara"},      {"AZ", "Azerbaijani"},
    {"BA", "Bashkir"},    {"BE", "Byelorussian"}, {"BG", "Bulgarian"},   {"BH", "Bihari"},
    {"BI", "Bislama"},    {"BN", "Bengali"},      {"BO", "Tibetan"},     {"BR", "Breton"},
    {"CA", "Catalan"},    {"CO", "Corsican"},     {"CS", "Czech"},       {"CY", "Welsh"},
    {"DA", "Danish"},     {"DE", "German"},       {"DZ", "Bhutani"},     {"EL", "Greek"},
    {"EN", "English"},    {"EO", "Esperanto"},    {"ES", "Spanish"},     {"ET", "Estonian"},
    {"EU", "Basque"},     {"FA", "Persian"},      {"FI", "Finnish"},     {"FJ", "Fiji"},
    {"FO", "Faeroese"},   {"FR", "French"},       {"FY", "Frisian"},     {"GA", "Irish"},
    {"GD", "Gaelic"},     {"GL", "Galician"},     {"GN", "Guarani"},     {"GU", "Gujarati"},
    {"HA", "Hausa"},      {"HI", "Hindi"},        {"HR", "Croatian"},    {"HU", "Hungarian"},
    {"HY", "Armenian"},   {"IA", "Interlingua"},  {"IE", "Interlingue"}, {"IK", "Inupiak"},
    {"IN", "Indonesian"}, {"IS", "Icelandic"},    {"IT", "Italian"},     {"IW", "Hebrew"},
    {"JA", "Japanese"},   {"JI", "Yiddish"},      {"JW", "Javanese"},    {"KA", "Georgian"},
    {"KK", "Kazakh"},     {"KL", "Greenlandic"},  {"KM", "Cambodian"},   {"KN", "Kannada"},
    {"KO", "Korean"},     {"KS", "Kashmiri"},     {"KU", "Kurdish"},     {"KY", "Kirghiz"},
    {"LA", "Latin"},      {"LN", "Lingala"},      {"LO", "Laothian"},    {"LT", "Lithuanian"},
    {"LV", "Latvian"},    {"MG", "Malagasy"},     {"MI", "Maori"},       {"MK", "Macedonian"},
    {"ML", "Malayalam"},  {"MN", "Mongolian"},    {"MO", "Moldavian"},   {"MR", "Marathi"},
    {"MS", "Malay"},      {"MT", "Maltese"},      {"MY", "Burmese"},     {"NA", "Nauru"},
    {"NE", "Nepali"},     {"NL", "Dutch"},        {"NO", "Norwegian"},   {"OC", "Occitan"},
    {"OM", "Oromo"},      {"OR", "Oriya"},        {"PA", "Punjabi"},     {"PL", "Polish"},
    {"PS", "Pashto"},     {"PT", "Portuguese"},   {"QU", "Quechua"},     {"RM", "Rhaeto-Romance"},
    {"RN", "Kirundi"},    {"RO", "Romanian"},     {"RU", "Russian"},     {"RW", "Kinyarwanda"},
    {"SA", "Sanskrit"},   {"SD", "Sindhi"},       {"SG", "Sangro"},      {"SH", "Serbo-Croatian"},
    {"SI", "Singhalese"}, {"SK", "Slovak"},       {"SL", "Slovenian"},   {"SM", "Samoan"},
    {"SN", "Shona"},      {"SO", "Somali"},       {"SQ", "Albanian"},    {"SR", "Serbian"},
    {"SS", "Siswati"},    {"ST", "Sesotho"},      {"SU", "Sudanese"},    {"SV", "Swedish"},
    {"SW", "Swahili"},    {"TA", "Tamil"},        {"TE", "Tegulu"},      {"TG", "Tajik"},
    {"TH", "Thai"},       {"TI", "Tigrinya"},     {"TK", "Turkmen"},     {"TL", "Tagalog"},
    {"TN", "Setswana"},   {"TO", "Tonga"},        {"TR", "Turkish"},     {"TS", "Tsonga"},
    {"TT", "Tatar"},      {"TW", "Twi"},          {"UK", "Ukrainian"},   {"UR", "Urdu"},
    {"UZ", "Uzbek"},      {"VI", "Vietnamese"},   {"VO", "Volapuk"},     {"WO", "Wolof"},
    {"XH", "Xhosa"},      {"YO", "Yoruba"},       {"ZH", "Chinese"},     {"ZU", "Zulu"},
};

// Kept apart from the languages because the same two letters can stand for different things: "AR"
// is Arabic there and Argentina here, "CS" is Czech there and Czechoslovakia here. Several codes
// may lead to similar places, such as GB and UK, and each keeps its own name. Names may hold
// commas, ampersands, apostrophes and parentheses of their own, so a composed result can have
// nested parentheses: "en-gb" becomes "English (Great Britain (UK))".
constexpr TCodeName CountryRows[] = {
    {"AD", "Andorra"},
    {"AE", "United Arab Emirates"},
    {"AF", "Afghanistan"},
    {"AG", "Antigua and Barbuda"},
    {"AI", "Anguilla"},
    {"AL", "Albania"},
    {"AM", "Armenia"},
    {"AN", "Netherlands Antilles"},
    {"AO", "Angola"},
    {"AQ", "Antarctica"},
    {"AR", "Argentina"},
    {"AS", "American Samoa"},
    {"AT", "Austria"},
    {"AU", "Australia"},
    {"AV", "Anguila"},
    {"AW", "Aruba"},
    {"AZ", "Azerbaijan"},
    {"BA", "Bosnia and Herzegovina"},
    {"BB", "Barbados"},
    {"BD", "Bangladesh"},
    {"BE", "Belgium"},
    {"BF", "Burkina Faso"},
    {"BG", "Bulgaria"},
    {"BH", "Bahrain"},
    {"BI", "Burundi"},
    {"BJ", "Benin"},
    {"BM", "Bermuda"},
    {"BN", "Brunei Darussalam"},
    {"BO", "Bolivia"},
    {"BR", "Brazil"},
    {"BS", "Bahamas"},
    {"BT", "Bhutan"},
    {"BV", "Bouvet Island"},
    {"BW", "Botswana"},
    {"BY", "Belarus"},
    {"BZ", "Belize"},
    {"CA", "Canada"},
    {"CC", "Cocos (Keeling) Islands"},
    {"CD", "Congo, Democratic Republic"},
    {"CF", "Central African Republic"},
    {"CG", "Congo"},
    {"CH", "Switzerland"},
    {"CI", "Cote D'Ivoire (Ivory Coast)"},
    {"CK", "Cook Islands"},
    {"CL", "Chile"},
    {"CM", "Cameroon"},
    {"CN", "China"},
    {"CO", "Colombia"},
    {"CR", "Costa Rica"},
    {"CS", "Czechoslovakia (former)"},
    {"CU", "Cuba"},
    {"CV", "Cape Verde"},
    {"CX", "Christmas Island"},
    {"CY", "Cyprus"},
    {"CZ", "Czech Republic"},
    {"DE", "Germany"},
    {"DJ", "Djibouti"},
    {"DK", "Denmark"},
    {"DM", "Dominica"},
    {"DO", "Dominican Republic"},
    {"DZ", "Algeria"},
    {"EC", "Ecuador"},
    {"EE", "Estonia"},
    {"EG", "Egypt"},
    {"EH", "Western Sahara"},
    {"ER", "Eritrea"},
    {"ES", "Spain"},
    {"ET", "Ethiopia"},
    {"FI", "Finland"},
    {"FJ", "Fiji"},
    {"FK", "Falkland Islands (Malvinas)"},
    {"FM", "Micronesia"},
    {"FO", "Faroe Islands"},
    {"FR", "France"},
    {"FX", "France, Metropolitan"},
    {"GA", "Gabon"},
    {"GB", "Great Britain (UK)"},
    {"GD", "Grenada"},
    {"GE", "Georgia"},
    {"GF", "French Guiana"},
    {"GH", "Ghana"},
    {"GI", "Gibraltar"},
    {"GL", "Greenland"},
    {"GM", "Gambia"},
    {"GN", "Guinea"},
    {"GP", "Guadeloupe"},
    {"GQ", "Equatorial Guinea"},
    {"GR", "Greece"},
    {"GS", "S. Georgia and S. Sandwich Isls."},
    {"GT", "Guatemala"},
    {"GU", "Guam"},
    {"GW", "Guinea-Bissau"},
    {"GY", "Guyana"},
    {"HK", "Hong Kong"},
    {"HM", "Heard and McDonald Islands"},
    {"HN", "Honduras"},
    {"HR", "Croatia (Hrvatska)"},
    {"HT", "Haiti"},
    {"HU", "Hungary"},
    {"ID", "Indonesia"},
    {"IE", "Ireland"},
    {"IL", "Israel"},
    {"IN", "India"},
    {"IO", "British Indian Ocean Territory"},
    {"IQ", "Iraq"},
    {"IR", "Iran"},
    {"IS", "Iceland"},
    {"IT", "Italy"},
    {"JM", "Jamaica"},
    {"JO", "Jordan"},
    {"JP", "Japan"},
    {"KE", "Kenya"},
    {"KG", "Kyrgyzstan"},
    {"KH", "Cambodia"},
    {"KI", "Kiribati"},
    {"KM", "Comoros"},
    {"KN", "Saint Kitts and Nevis"},
    {"KP", "Korea (North)"},
    {"KR", "Korea (South)"},
    {"KW", "Kuwait"},
    {"KY", "Cayman Islands"},
    {"KZ", "Kazakhstan"},
    {"LA", "Laos"},
    {"LB", "Lebanon"},
    {"LC", "Saint Lucia"},
    {"LI", "Liechtenstein"},
    {"LK", "Sri Lanka"},
    {"LR", "Liberia"},
    {"LS", "Lesotho"},
    {"LT", "Lithuania"},
    {"LU", "Luxembourg"},
    {"LV", "Latvia"},
    {"LY", "Libya"},
    {"MA", "Morocco"},
    {"MC", "Monaco"},
    {"MD", "Moldova"},
    {"MG", "Madagascar"},
    {"MH", "Marshall Islands"},
    {"MK", "F.Y.R.O.M. (Macedonia)"},
    {"ML", "Mali"},
    {"MM", "Myanmar"},
    {"MN", "Mongolia"},
    {"MO", "Macau"},
    {"MP", "Northern Mariana Islands"},
    {"MQ", "Martinique"},
    {"MR", "Mauritania"},
    {"MS", "Montserrat"},
    {"MT", "Malta"},
    {"MU", "Mauritius"},
    {"MV", "Maldives"},
    {"MW", "Malawi"},
    {"MX", "Mexico"},
    {"MY", "Malaysia"},
    {"MZ", "Mozambique"},
    {"NA", "Namibia"},
    {"NC", "New Caledonia"},
    {"NE", "Niger"},
    {"NF", "Norfolk Island"},
    {"NG", "Nigeria"},
    {"NI", "Nicaragua"},
    {"NL", "Netherlands"},
    {"NO", "Norway"},
    {"NP", "Nepal"},
    {"NR", "Nauru"},
    {"NT", "Neutral Zone"},
    {"NU", "Niue"},
    {"NZ", "New Zealand (Aotearoa)"},
    {"OM", "Oman"},
    {"PA", "Panama"},
    {"PE", "Peru"},
    {"PF", "French Polynesia"},
    {"PG", "Papua New Guinea"},
    {"PH", "Philippines"},
    {"PK", "Pakistan"},
    {"PL", "Poland"},
    {"PM", "St. Pierre and Miquelon"},
    {"PN", "Pitcairn"},
    {"PR", "Puerto Rico"},
    {"PT", "Portugal"},
    {"PW", "Palau"},
    {"PY", "Paraguay"},
    {"QA", "Qatar"},
    {"RE", "Reunion"},
    {"RO", "Romania"},
    {"RU", "Russian Federation"},
    {"RW", "Rwanda"},
    {"SA", "Saudi Arabia"},
    {"SB", "Solomon Islands"},
    {"SC", "Seychelles"},
    {"SD", "Sudan"},
    {"SE", "Sweden"},
    {"SG", "Singapore"},
    {"SH", "St. Helena"},
    {"SI", "Slovenia"},
    {"SJ", "Svalbard & Jan Mayen Islands"},
    {"SK", "Slovak Republic"},
    {"SL", "Sierra Leone"},
    {"SM", "San Marino"},
    {"SN", "Senegal"},
    {"SO", "Somalia"},
    {"SR", "Suriname"},
    {"ST", "Sao Tome and Principe"},
    {"SU", "USSR (former)"},
    {"SV", "El Salvador"},
    {"SY", "Syria"},
    {"SZ", "Swaziland"},
    {"TC", "Turks and Caicos Islands"},
    {"TD", "Chad"},
    {"TF", "French Southern Territories"},
    {"TG", "Togo"},
    {"TH", "Thailand"},
    {"TJ", "Tajikistan"},
    {"TK", "Tokelau"},
    {"TM", "Turkmenistan"},
    {"TN", "Tunisia"},
    {"TO", "Tonga"},
    {"TP", "East Timor"},
    {"TR", "Turkey"},
    {"TT", "Trinidad and Tobago"},
    {"TV", "Tuvalu"},
    {"TW", "Taiwan"},
    {"TZ", "Tanzania"},
    {"UA", "Ukraine"},
    {"UG", "Uganda"},
    {"UK", "United Kingdom"},
    {"UM", "US Minor Outlying Islands"},
    {"US", "United States"},
    {"UY", "Uruguay"},
    {"UZ", "Uzbekistan"},
    {"VA", "Vatican City State (Holy See)"},
    {"VC", "Saint Vincent & the Grenadines"},
    {"VE", "Venezuela"},
    {"VG", "Virgin Islands (British)"},
    {"VI", "Virgin Islands (U.S.)"},
    {"VN", "Viet Nam"},
    {"VU", "Vanuatu"},
    {"WF", "Wallis and Futuna Islands"},
    {"WS", "Samoa"},
    {"YE", "Yemen"},
    {"YT", "Mayotte"},
    {"YU", "Yugoslavia"},
    {"ZA", "South Africa"},
    {"ZM", "Zambia"},
    {"ZR", "Zaire"},
    {"ZW", "Zimbabwe"},
};

} // namespace

// Lets code outside this file walk the rows, which have internal linkage here. The pointer refers
// to static storage, so it stays valid for the whole run and must not be freed.
const TCodeName *LanguageTable(size_t &Count) {
  // Count is overwritten, whatever it held before. It comes from the array itself, so adding or
  // removing a row needs no change here. No end marker follows the last row, so a caller has to
  // stop at Count.
  Count = std::size(LanguageRows);
  return LanguageRows;
}

// Works as LanguageTable does, over the country rows. The lookups below don't go through these two
// functions: they take the arrays directly, which lets the template deduce the number of rows.
const TCodeName *CountryTable(size_t &Count) {
  Count = std::size(CountryRows);
  return CountryRows;
}

} // namespace languages_detail

namespace {

// Exact, case-sensitive match of the whole code; "undefined" when no row matches.
template <size_t N> std::string Lookup(const languages_detail::TCodeName (&Table)[N], const std::string &Code) {
  // An empty code means that nothing was asked for, so it gives an empty name. Without this test
  // it would run through the table and come back as "undefined", like a code that is unknown.
  if (Code.empty())
    return std::string();
  // A plain scan from the top that stops at the first match, so a second row with the same code
  // would never be reached. The result does not depend on the sort order. The comparison covers
  // the full string: neither "E" nor "ENG" matches the row "EN".
  for (const auto &Row : Table)
    if (Code == Row.Code)
      return Row.Name;
  // The word is an ordinary return value, not an error signal, and it ends up in the text that
  // LanguageName builds. A caller that must tell unknown codes apart has to compare with it.
  return "undefined";
}

} // namespace

// The case is not changed here: "EN" gives "English" but "en" gives "undefined". LanguageName
// converts the tag before calling; a direct caller has to pass capitals.
std::string LanguageCodeName(const std::string &Code) { return Lookup(languages_detail::LanguageRows, Code); }

// The same rule holds for countries: "US" gives "United States", "us" gives "undefined", and an
// empty code gives an empty string.
std::string CountryCodeName(const std::string &Code) { return Lookup(languages_detail::CountryRows, Code); }

// Converts the tag to capitals, splits it at the first hyphen and looks up the two parts
// separately. For "pt-br" the copy is "PT-BR" and the hyphen is at index 2, so the parts are "PT"
// and "BR" and the result is "Portuguese (Brazil)". A tag without a hyphen gives the language name
// alone.
std::string LanguageName(const std::string &Tag) {
  std::string Result;
  if (Tag.empty())
    return Result;
  // Only a to z change: digits and non-ASCII bytes stay as they are.
  std::string Upper = Tag;
  // The range is tested by hand instead of calling toupper, so the result can't change with the
  // process locale, and bytes that are negative as plain char never reach a function that does not
  // accept them.
  for (char &Ch : Upper)
    if (Ch >= 'a' && Ch <= 'z')
      Ch = static_cast<char>(Ch - 'a' + 'A');
  // Only a hyphen separates the parts. An underscore does not, so "en_US" stays whole as "EN_US",
  // matches no row and gives "undefined".
  const size_t Hyphen = Upper.find('-');
  // These starting values are the result for a tag that isn't split: the whole tag is the language
  // and there is no country. "-us" takes this path too, is looked up as "-US" and gives
  // "undefined".
  std::string Language = Upper, Country;
  // A hyphen in the first place leaves the whole tag as the language part.
  if (Hyphen != std::string::npos && Hyphen > 0) {
    // The hyphen is at index 1 or later here, so the language part holds at least one character.
    Language = Upper.substr(0, Hyphen);
    // Everything after the first hyphen counts as the country, further hyphens included:
    // "zh-hant-tw" leaves "HANT-TW", which has no row, and the result is "Chinese (undefined)".
    // With the hyphen in last place the start equals the string's length, which substr accepts and
    // answers with an empty string.
    Country = Upper.substr(Hyphen + 1);
  }
  // The language is never empty at this point, so this sets either a name or "undefined". An
  // unknown language does not stop the country from being added: "xx-us" gives "undefined (United
  // States)".
  Result = LanguageCodeName(Language);
  // Covers both a tag without a hyphen and one that ends in it: "en-" gives "English", where an
  // unconditional append would give "English ()".
  if (!Country.empty())
    Result += " (" + CountryCodeName(Country) + ")";
  return Result;
}

} // namespace vesk
