// Markup-to-text conversion: tables of texts through HtmlToText, the reference checks and their
// errors, the whole entity table, and a differential run against a step-by-step version that
// restarts and rescans exactly as the rules read (the library does the same work in linear time).
#include "feedtext/HtmlConvert.h"

#include "common/TestSupport.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace vesk {
namespace {

// ---- the entity table as the rules give it: names in order, the code point each one stands for ----

const char *const EntityNames =
    "nbsp quot amp minus lt gt circ tilde iexcl curren cent pound yen brvbar sect uml copy ordf laquo not shy "
    "reg trade macr deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 "
    "iquest times divide Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml Igrave "
    "Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde Ouml Oslash Ugrave Uacute Ucirc Uuml Yacute THORN "
    "szlig agrave aacute acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave iacute icirc iuml "
    "eth ntilde ograve oacute ocirc otilde ouml oslash ugrave uacute ucirc uuml yacute thorn yuml OElig oelig "
    "Scaron scaron Yuml circ tilde ensp emsp thinsp zwnj zwj lrm rlm ndash mdash lsquo rsquo sbquo ldquo rdquo "
    "bdquo dagger Dagger hellip permil lsaquo rsaquo euro";

// Paired with EntityNames by position, so a name and its code must be added or removed together.
// Index 0 makes nbsp an ordinary space (32) and index 3 makes minus a hyphen (45). The names circ
// and tilde occur twice with different codes: circ has 136 at index 6 and 710 further on.
const int EntityCodes[] = {
    32,   34,   38,   45,   60,   62,   136,  152,  161,  164,  162,  163,  165,  166,  167,  168,  169,  170,  171,
    172,  173,  174,  8482, 175,  176,  177,  178,  179,  180,  181,  182,  183,  184,  185,  186,  187,  188,  189,
    190,  191,  215,  247,  192,  193,  194,  195,  196,  197,  198,  199,  200,  201,  202,  203,  204,  205,  206,
    207,  208,  209,  210,  211,  212,  213,  214,  216,  217,  218,  219,  220,  221,  222,  223,  224,  225,  226,
    227,  228,  229,  230,  231,  232,  233,  234,  235,  236,  237,  238,  239,  240,  241,  242,  243,  244,  245,
    246,  248,  249,  250,  251,  252,  253,  254,  255,  338,  339,  352,  353,  376,  710,  732,  8194, 8195, 8201,
    8204, 8205, 8206, 8207, 8211, 8212, 8216, 8217, 8218, 8220, 8221, 8222, 8224, 8225, 8230, 8240, 8249, 8250, 8364};

// Keeps the order of EntityNames, which the lookups by index into EntityCodes rely on. Each name
// is wrapped as it appears in markup, so it can be compared directly with a piece of text such as
// "&amp;".
std::vector<std::string> EntityNameList() {
  std::vector<std::string> Names;
  std::istringstream In(EntityNames);
  for (std::string Name; In >> Name;)
    Names.push_back("&" + Name + ";");
  return Names;
}

// Goes through UTF-16 because Utf16ToUtf8 is the conversion at hand.
std::string Utf8(char32_t C) {
  std::u16string U;
  if (C > 0xFFFF) {
    U.push_back(static_cast<char16_t>(0xD800 + ((C - 0x10000) >> 10)));
    // The low half needs no subtraction, since 0x10000 has ten zero bits at its end. For 0x1F600
    // the high half is 0xD800 + 0x3D = 0xD83D and the low half 0xDC00 + 0x200 = 0xDE00.
    U.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
  } else {
    U.push_back(static_cast<char16_t>(C));
  }
  return Utf16ToUtf8(U);
}

TEST(HtmlEntities, EveryEntryDecodesToItsCharacterFirstEntryWinning) {
  const std::vector<std::string> Names = EntityNameList();
  // Both counts are fatal checks, because the loop uses an index into Names to read EntityCodes.
  ASSERT_EQ(133u, Names.size());
  ASSERT_EQ(133u, std::size(EntityCodes));
  for (size_t I = 0; I < Names.size(); ++I) {
    // Looks for an earlier entry with the same name. For the second circ this gives First = 6, so
    // 136 is expected and not 710.
    size_t First = I;
    for (size_t J = 0; J < I; ++J)
      if (Names[J] == Names[I])
        First = J;
    // Between letters, so a decoded space (nbsp) is not lost anywhere.
    EXPECT_BYTES_EQ("a" + Utf8(static_cast<char32_t>(EntityCodes[First])) + "b", HtmlToText("a" + Names[I] + "b"))
        << Names[I];
  }
}

// ---- HtmlToText ----

struct TTextCase {
  // Also becomes part of the test's name in GoogleTest, so it has to be unique and made of letters
  // and digits only.
  const char *Name;
  std::string Input;
  std::string Expected;
};

class HtmlToTextCases : public ::testing::TestWithParam<TTextCase> {};

TEST_P(HtmlToTextCases, Converts) { EXPECT_BYTES_EQ(GetParam().Expected, HtmlToText(GetParam().Input)); }

// Many rows pin down the order of the steps. "a  \t\t  b" first shrinks to "a \t\t b", then to "a
// \t b", and only then does the tab become a blank, which leaves three. Two nbsp entities stay two
// blanks because decoding comes after the collapsing. A reference is decoded only up to ten
// characters, counting "&" and ";": "&#0000065;" has ten and gives "A", "&#00000065;" has eleven
// and stays. The strings with NUL bytes need their explicit lengths, or they would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, HtmlToTextCases,
    ::testing::Values(
        TTextCase{"Mixed", "<b>Bold</b>  and\t\tplain", "Bold and plain"}, TTextCase{"Empty", "", ""},
        TTextCase{"AmpEntity", "Tom &amp; Jerry", "Tom & Jerry"},
        TTextCase{"EscapedMarkupStaysText", "&lt;p&gt;", "<p>"}, TTextCase{"Eacute", "caf&eacute;", "caf\xC3\xA9"},
        TTextCase{"CaseMatters", "&Eacute;&eacute;&EACUTE;&Copy;&NBSP;", "\xC3\x89\xC3\xA9&EACUTE;&Copy;&NBSP;"},
        TTextCase{"NbspAndMinus", "a&nbsp;b&minus;c", "a b-c"},
        TTextCase{"NbspAfterCollapse", "a&nbsp;&nbsp;b", "a  b"},
        TTextCase{"CircFirstEntry", "&circ;&tilde;", "\xC2\x88\xC2\x98"},
        TTextCase{"DecimalAndHex", "&#65;&#x41;", "AA"},
        TTextCase{"LargestCodePoint", "&#1114111;", "\xF4\x8F\xBF\xBF"},
        TTextCase{"Emoji", "&#x1F600;", "\xF0\x9F\x98\x80"},
        TTextCase{"ElevenCharsLeftAlone", "&#00000065;", "&#00000065;"},
        TTextCase{"TenCharsDecoded", "&#0000065;", "A"}, TTextCase{"AmpThenNumber", "&amp;#65;", "A"},
        TTextCase{"DecodedAmpChains", "&#38;#38;#65;", "A"}, TTextCase{"LoneLess", "5 < 6", "5 < 6"},
        TTextCase{"LoneGreaterBeforeTag", "x > y <b>z</b>", "x > y z"},
        TTextCase{"LoneLessBeforeTags", "a < b <i>c</i> d", "a < b c d"}, TTextCase{"NestedTags", "a<b<c>d>e", "ae"},
        TTextCase{"UnclosedTagKeepsRest", "a<b>c<d", "ac<d"}, TTextCase{"OnlyCrLfPairsGo", "a\r\nb\rc\nd", "ab\rc\nd"},
        TTextCase{"CrLfJoinsSpaces", "a \r\n b", "a b"}, TTextCase{"TabNextToSpace", "a \tb", "a  b"},
        TTextCase{"SpacesThenTabs", "a  \t\t  b", "a   b"}, TTextCase{"NotTrimmed", " a ", " a "},
        TTextCase{"UnknownEntity", "&foo; &amp", "&foo; &amp"},
        TTextCase{"LongCandidate", "&verylongname;", "&verylongname;"},
        TTextCase{"AmpInsideCandidate", "&a&amp;", "&a&"},
        TTextCase{"NumberWithoutNearSemicolon", "&#65 and more;", "&#65 and more;"},
        TTextCase{"LoneAmpHashAtEnd", "x &#", "x &#"},
        TTextCase{"TwentyDigitsTooLongToJudge", "&#12345678901234567890;", "&#12345678901234567890;"},
        TTextCase{"EntityRightBeforeEnd", "a&amp", "a&amp"},
        TTextCase{"EntityAfterTagRemoval", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        TTextCase{"InvalidUtf8Kept", "\xFF<b>\xFE</b>&#233;", "\xFF\xFE\xC3\xA9"},
        TTextCase{"NulBytesKept", std::string("a\0<b>c", 6), std::string("a\0c", 3)}),
    [](const ::testing::TestParamInfo<TTextCase> &Info) { return std::string(Info.param.Name); });

struct TErrorCase {
  const char *Name;
  std::string Input;
  // Compared as a whole. It quotes the offending reference alone, not the text around it.
  std::string Message;
};

class HtmlToTextErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(HtmlToTextErrors, RaisesConversionError) {
  // FAIL returns from the test instead of throwing, so the handler below does not swallow it. An
  // exception of another type is not caught here and fails the test.
  try {
    HtmlToText(GetParam().Input);
    FAIL() << "no error for " << GetParam().Input;
  } catch (const EConvertError &E) {
    EXPECT_EQ(GetParam().Message, E.what());
  }
}

// In "&#12345&#65;;" the first ";" is 11 places from the start, too far, so the second reference
// is decoded first. That leaves "&#12345A;" with its ";" 8 places away, near enough to be judged
// and refused. In "&&#35;1;" the decoded "#" joins the first "&" into "&#1;", a refused control
// character.
INSTANTIATE_TEST_SUITE_P(
    Texts, HtmlToTextErrors,
    ::testing::Values(
        TErrorCase{"UpperCaseX", "&#X41;", "&#X41; is not a valid XmlCharRef value."},
        TErrorCase{"Zero", "a &#0; b", "&#0; is not a valid XmlCharRef value."},
        TErrorCase{"Surrogate", "&#xD800;", "&#xD800; is not a valid XmlCharRef value."},
        TErrorCase{"AboveRange", "&#1114112;", "&#1114112; is not a valid XmlCharRef value."},
        TErrorCase{"NotANumber", "&# see;", "&# see; is not a valid XmlCharRef value."},
        TErrorCase{"Empty", "&#;", "&#; is not a valid XmlCharRef value."},
        // The later replacement brings a ";" within reach of the first "&#", judged afresh.
        TErrorCase{"CompletedByLaterReplacement", "&#12345&#65;;", "&#12345A; is not a valid XmlCharRef value."},
        TErrorCase{"DecodedHashCompletesEarlierAmp", "&&#35;1;", "&#1; is not a valid XmlCharRef value."}),
    [](const ::testing::TestParamInfo<TErrorCase> &Info) { return std::string(Info.param.Name); });

// ---- the reference checks ----

TEST(CharRefs, WellFormedValueAndText) {
  // Form and value are separate questions: "&#8;" is well formed yet has no permitted value, while
  // "&#X41;" already fails on its form.
  struct {
    std::string Ref;
    bool WellFormed;
    int32_t Value; // -1: refused
  } const Cases[] = {
      {"&#65;", true, 65},
      {"&#x41;", true, 65},
      {"&#xa9;", true, 0xA9},
      {"&#xFFFD;", true, 0xFFFD},
      {"&#9;", true, 9},
      {"&#10;", true, 10},
      {"&#13;", true, 13},
      {"&#8;", true, -1},
      {"&#31;", true, -1},
      {"&#0;", true, -1},
      {"&#xD800;", true, -1},
      {"&#xDFFF;", true, -1},
      {"&#xFFFE;", true, -1},
      {"&#xFFFF;", true, -1},
      {"&#x10000;", true, 0x10000},
      {"&#x10FFFF;", true, 0x10FFFF},
      {"&#x110000;", true, -1},
      {"&#X41;", false, -1},
      {"&#x;", false, -1},
      {"&#;", false, -1},
      {"&#65", false, -1},
      {"#65;", false, -1},
      {"&65;", false, -1},
      {"&#6a;", false, -1},
      {"&#xG1;", false, -1},
      {"", false, -1},
      {";", false, -1},
      {"&#-1;", false, -1},
      {"&# 65;", false, -1},
      {"&#000000000000000000065;", true, 65},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(C.WellFormed, IsWellFormedCharRef(C.Ref)) << C.Ref;
    // Both functions must refuse the reference, so neither can be used to get round the check in
    // the other.
    if (C.Value < 0) {
      EXPECT_THROW(CharRefValue(C.Ref), EConvertError) << C.Ref;
      EXPECT_THROW(CharRefToText(C.Ref), EConvertError) << C.Ref;
    } else {
      EXPECT_EQ(C.Value, CharRefValue(C.Ref)) << C.Ref;
    }
  }
  // EXPECT_THROW sees only the type, so the wording is checked separately here.
  try {
    CharRefValue("&#8;");
    FAIL() << "no error for a control character";
  } catch (const EConvertError &E) {
    EXPECT_STREQ("&#8; is not a valid XmlCharRef value.", E.what());
  }
}

TEST(CharRefs, NumbersBeyondThirtyTwoBitsRaiseConversionError) {
  // The values lie just past the signed 32-bit maximum or far beyond it. A wrapped result, such as
  // -1 for 0xFFFFFFFF or 0 for 0x100000000, would fail the test.
  for (const std::string Ref : {"&#99999999999999999999;", "&#2147483648;", "&#xFFFFFFFF;", "&#x100000000;"})
    EXPECT_THROW(CharRefValue(Ref), EConvertError) << Ref;
  EXPECT_THROW(CharRefValue("&#2147483647;"), EConvertError); // fits, but out of range
  // A number too large for 32 bits has its own message, different from the one for a number that
  // fits but is not permitted.
  try {
    CharRefValue("&#x7FFFFFFF0;");
    FAIL() << "no error for a number beyond 32 bits";
  } catch (const EConvertError &E) {
    EXPECT_STREQ("The number in &#x7FFFFFFF0; is not a valid integer value.", E.what());
  }
}

TEST(CharRefs, TextIsOneUnitOrASurrogatePair) {
  EXPECT_EQ(std::u16string(u"A"), CharRefToText("&#65;"));
  EXPECT_EQ(std::u16string(u"\xFFFD"), CharRefToText("&#xFFFD;"));
  EXPECT_EQ((std::u16string{0xD83D, 0xDE00}), CharRefToText("&#x1F600;"));
  // 1114111 is 0x10FFFF. Less 0x10000 that is 0xFFFFF, whose two halves of ten bits are both
  // 0x3FF, giving the last high and the last low surrogate.
  EXPECT_EQ((std::u16string{0xDBFF, 0xDFFF}), CharRefToText("&#1114111;"));
}

// Not the same range as CharRefValue: here 0xD800 passes and 0x10000 does not, while CharRefValue
// refuses the first and accepts the second.
TEST(CharRefs, XmlTextCharRange) {
  for (int64_t V : {9, 10, 13, 32, 0xD800, 0xFFFD})
    EXPECT_TRUE(IsXmlTextChar(V)) << V;
  for (int64_t V : {0, 8, 11, 12, 14, 31, 0xFFFE, 0xFFFF, 0x10000, -1})
    EXPECT_FALSE(IsXmlTextChar(V)) << V;
}

TEST(Utf16ToUtf8, PairsJoinAndLoneSurrogatesBecomeQuestionMarks) {
  EXPECT_BYTES_EQ("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", Utf16ToUtf8(u"A\u00E9\u20AC\U0001F600"));
  // The "x" keeps the two halves from forming a pair, so each is replaced on its own.
  EXPECT_BYTES_EQ("?x?", Utf16ToUtf8(std::u16string{0xD800, u'x', 0xDC00}));
}

// Inserted or newly joined text is not searched again: "&amp;amp;" gives "&amp;", and removing the
// inner pair from "\r\r\n\n" leaves a new "\r\n" standing. An empty search text changes nothing.
TEST(ReplaceAll, NonOverlappingLeftToRightWithoutRescan) {
  struct {
    std::string Text, Old, New, Expected;
  } const Cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"a&b&c", "&", "&amp;", "a&amp;b&amp;c"},
      {"&amp;amp;", "&amp;", "&", "&amp;"},
      {"abc", "x", "y", "abc"},
      {"", "a", "b", ""},
      {"abc", "", "x", "abc"},
      {"\r\n\r\n", "\r\n", "", ""},
      {"\r\r\n\n", "\r\n", "", "\r\n"},
  };
  for (const auto &C : Cases)
    EXPECT_BYTES_EQ(C.Expected, ReplaceAll(C.Text, C.Old, C.New)) << C.Text;
}

// ---- bad input: nothing crashes or runs long ----

TEST(HtmlToText, HostileInputsFinish) {
  // No ">" ever follows, so every "<" is an unclosed tag and the text must come back unchanged.
  const std::string Big(2 * 1024 * 1024, '<');
  EXPECT_EQ(Big, HtmlToText(Big));
  std::string Refs;
  for (int I = 0; I < 200000; ++I)
    Refs += "&#";
  EXPECT_EQ(Refs, HtmlToText(Refs));
  std::string Amps(1000000, '&');
  EXPECT_EQ(Amps, HtmlToText(Amps));
  // Each decoded "&" forms the next reference with what follows it.
  std::string Chain = "&#38;";
  // Each round turns "&#38;" into "&", which completes the next "#38;". After 100001 such steps
  // "&#65;" is left and gives "A". Restarting from the beginning and copying the text at each step
  // would make this quadratic.
  for (int I = 0; I < 100000; ++I)
    Chain += "#38;";
  Chain += "#65;";
  EXPECT_EQ("A", HtmlToText(Chain));
}

// ---- differential: the rules followed word for word ----

std::string LiteralReplace(std::string S, const std::string &Old, const std::string &New) {
  // The search goes on behind the inserted text, so a replacement is not replaced again. Old must
  // not be empty, because an empty text is found at every position and the loop would never end.
  size_t P = 0;
  while ((P = S.find(Old, P)) != std::string::npos) {
    S.replace(P, Old.size(), New);
    P += New.size();
  }
  return S;
}

// The order of the passes is part of the rules: line ends, tags, blanks, tabs, named entities,
// numeric references. Tags go before any decoding, which is why "&lt;b&gt;" survives as the text
// "<b>".
std::string LiteralHtmlToText(std::string S) {
  static const std::vector<std::string> Names = EntityNameList();
  // Done first, so blanks on both sides of a line end become neighbours and collapse later: "a
  // \r\n b" gives "a b".
  S = LiteralReplace(S, "\r\n", "");
  size_t Start = 0;
  for (;;) {
    const size_t P1 = S.find('<', Start);
    if (P1 == std::string::npos)
      break;
    const size_t P2 = S.find('>', P1 + 1);
    if (P2 == std::string::npos)
      break;
    const size_t P3 = S.find('<', P1 + 1);
    // A second "<" before the ">" means the first one is not closed yet, so the piece from the
    // second on goes and the first is tried again. "a<b<c>d>e" becomes "a<bd>e" and then "ae".
    // With "a < b <i>c</i> d" the same rule keeps the lone "<".
    if (P3 != std::string::npos && P3 < P2) {
      S.erase(P3, P2 - P3 + 1);
    } else {
      S.erase(P1, P2 - P1 + 1);
      Start = P1;
    }
  }
  for (size_t P; (P = S.find("  ")) != std::string::npos;)
    S.erase(P, 1);
  // Tabs collapse only among themselves and turn into blanks afterwards, with no second collapse,
  // so "a \tb" ends with two blanks.
  for (size_t P; (P = S.find("\t\t")) != std::string::npos;)
    S.erase(P, 1);
  S = LiteralReplace(S, "\t", " ");
  Start = 0;
  for (;;) {
    const size_t A = S.find('&', Start);
    if (A == std::string::npos)
      break;
    // Moves on before the match is tried, so an unknown entity is passed over and an "&" inside
    // the candidate still gets its turn: "&a&amp;" gives "&a&".
    Start = A + 1;
    const size_t Semi = S.find(';', A + 1);
    // The ";" found beyond A guarantees that S[A + 1] exists. References that are already numeric
    // are left to the next pass.
    if (Semi != std::string::npos && S[A + 1] != '#' && Semi - A < 10) {
      const std::string Candidate = S.substr(A, Semi - A + 1);
      for (size_t I = 0; I < Names.size(); ++I)
        if (Candidate == Names[I]) {
          // Written as a number and not as the character, so the last pass does all the decoding.
          // "&amp;#65;" becomes "&#38;#65;", then "&#65;", then "A". Leaving at the first match
          // makes the earlier of two equal names win.
          S.replace(A, Candidate.size(), "&#" + std::to_string(EntityCodes[I]) + ";");
          break;
        }
    }
  }
  size_t From = 0;
  for (;;) {
    const size_t A = S.find("&#", From);
    if (A == std::string::npos)
      break;
    const size_t Semi = S.find(';', A + 1);
    if (Semi != std::string::npos && Semi - A < 10) {
      // CharRefToText throws for a refused reference, which ends the whole conversion with that
      // error.
      const std::string Char = Utf16ToUtf8(CharRefToText(S.substr(A, Semi - A + 1)));
      S = S.substr(0, A) + Char + S.substr(Semi + 1);
      // Starts over because the new character may complete a reference further left, as the "#" in
      // "&&#35;1;" does.
      From = 0;
    } else {
      From = A + 1;
    }
  }
  return S;
}

// Runs a conversion, giving its text or its error message.
template <typename TFn> std::string Outcome(TFn Fn, const std::string &In) {
  try {
    // The prefixes keep the outcomes apart, so a text that happens to read like an error message
    // does not compare equal to a real error.
    return "ok:" + Fn(In);
  } catch (const EConvertError &E) {
    return std::string("error:") + E.what();
  }
}

TEST(HtmlToText, SameAsTheRulesStepByStep) {
  // Whole references and tags are mixed with fragments, so neighbours can join into something no
  // single piece holds: "&#", "6", "5" and ";" make "&#65;".
  const std::vector<std::string> Pieces = {
      "<",     ">",     "&",        "#",      ";",     "x",      "1",      "3",    "5",      "6",      "8",
      "9",     "0",     "4",        "a",      "b",     " ",      "  ",     "\t",   "\r\n",   "\r",     "\n",
      "&amp;", "&#38;", "&#35;",    "&#59;",  "&#60;", "&#62;",  "&lt;",   "&gt;", "&nbsp;", "&#x41;", "&#",
      "<i>",   "</i>",  "\xC3\xA9", "&#x26;", "&#65;", "&circ;", "&amp;#", "#3",   "8;"};
  // With a fixed seed every run compares the same inputs, so a difference can be reproduced.
  std::mt19937 Random(20261215);
  int Errors = 0;
  for (int Round = 0; Round < 30000; ++Round) {
    std::string In;
    // From 0 to 23 pieces, so the empty input is covered as well.
    const int Count = static_cast<int>(Random() % 24);
    for (int I = 0; I < Count; ++I)
      In += Pieces[Random() % Pieces.size()];
    const std::string Want = Outcome(LiteralHtmlToText, In), Got = Outcome(HtmlToText, In);
    ASSERT_EQ(Want, Got) << "input: " << ::testing::PrintToString(In);
    Errors += Want.rfind("error:", 0) == 0;
  }
  // Both outcomes must have been exercised for the comparison to mean something.
  EXPECT_GT(Errors, 1000);
  EXPECT_LT(Errors, 25000);
}

} // namespace
} // namespace vesk
