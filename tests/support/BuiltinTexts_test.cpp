// Each stored built-in text unscrambles to its intended plain value, and scrambling that value
// again gives the stored text back (so the constants were formed with the current table).
#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct TBuiltinCase {
  const char *Name;
  const char *Stored;
  const char *Plain;
};

const TBuiltinCase BuiltinCases[] = {
    {"SCaption", SCaption, "Vesk RSS News Reader"},
    {"SUserAgent", SUserAgent, "Mozilla/5.0 (X11; Linux x86_64) VeskRSS/2.1"},
    {"SDataFolder1", SDataFolder1, "Vesk"},
    {"SDataFolder2", SDataFolder2, "VeskRSS"},
    {"SPopupsReserved1", SPopupsReserved1, "Vesk RSS News Reader 2.1"},
    {"SSiteLink", SSiteLink, "vesk://about"},
    {"SMailLink", SMailLink, "mailto:vesk-rss@localhost"},
    {"SProductsLink", SProductsLink, "vesk://about/products"},
    {"SAboutLogoAlt", SAboutLogoAlt, "Vesk RSS News Reader"},
    {"SAboutSmallPrint1", SAboutSmallPrint1, "Version 2.1 for Linux"},
    {"SAboutSmallPrint2", SAboutSmallPrint2, "Free software: use it, share it, improve it."},
    {"SAboutMailWords", SAboutMailWords, "Questions and ideas: "},
    {"SDefaultFeed8Name", SDefaultFeed8Name, "Debian News"},
    {"SDefaultFeed8Address", SDefaultFeed8Address, "https://www.debian.org/News/news"},
};

class BuiltinTextsTest : public ::testing::TestWithParam<TBuiltinCase> {};

TEST_P(BuiltinTextsTest, UnscramblesToItsPlainValue) {
  const TBuiltinCase &Case = GetParam();
  EXPECT_EQ(UnscrambleText(Case.Stored), Case.Plain);
  EXPECT_EQ(ScrambleText(Case.Plain), Case.Stored);
}

INSTANTIATE_TEST_SUITE_P(AllTexts, BuiltinTextsTest, ::testing::ValuesIn(BuiltinCases),
                         [](const ::testing::TestParamInfo<TBuiltinCase> &Info) { return Info.param.Name; });

TEST(BuiltinTexts, StoredFormIsNotThePlainBase64) {
  // The table is our own: the stored caption must not be readable with the standard alphabet.
  const char *Standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  EXPECT_NE(scrambler_detail::Decode(SCaption, Standard), "Vesk RSS News Reader");
}

} // namespace
} // namespace vesk
