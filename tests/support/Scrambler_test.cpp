// The scrambler: Base64 framing over our own table. Checked against RFC 4648 vectors with the
// standard table in place, for round trips over all byte values, and for the fixed rules on
// malformed input (foreign characters, stray padding, trailing characters, zero characters).
#include "support/Scrambler.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace vesk {
namespace {

const char *const Standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Table() { return scrambler_detail::Alphabet(); }

TEST(ScrambleAlphabet, HoldsTheBase64CharactersEachOnceInOurOwnOrder) {
  const std::string T = Table();
  ASSERT_EQ(T.size(), 64u);
  EXPECT_EQ(std::set<char>(T.begin(), T.end()), std::set<char>(Standard, Standard + 64));
  EXPECT_EQ(T.find('='), std::string::npos);
  EXPECT_NE(T, Standard);
}

struct TCodingCase {
  std::string Plain;
  std::string Coded;
};

// RFC 4648 section 10 vectors, with the standard table.
TEST(ScramblerCoding, MatchesRfc4648WithTheStandardTable) {
  const TCodingCase Cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\x80", "//6A"},
  };
  for (const auto &Case : Cases) {
    EXPECT_EQ(scrambler_detail::Encode(Case.Plain, Standard), Case.Coded) << Case.Plain;
    EXPECT_EQ(scrambler_detail::Decode(Case.Coded, Standard), Case.Plain) << Case.Coded;
  }
}

TEST(ScramblerCoding, PaddingFollowsTheLength) {
  const std::string T = Table();
  auto InTable = [&T](char Ch) { return T.find(Ch) != std::string::npos; };
  const std::string One = ScrambleText("a"), Two = ScrambleText("ab"), Three = ScrambleText("abc");
  ASSERT_EQ(One.size(), 4u);
  EXPECT_TRUE(InTable(One[0]) && InTable(One[1]));
  EXPECT_EQ(One.substr(2), "==");
  ASSERT_EQ(Two.size(), 4u);
  EXPECT_TRUE(InTable(Two[0]) && InTable(Two[1]) && InTable(Two[2]));
  EXPECT_EQ(Two[3], '=');
  ASSERT_EQ(Three.size(), 4u);
  for (char Ch : Three)
    EXPECT_TRUE(InTable(Ch));
  EXPECT_EQ(ScrambleText(""), "");
  EXPECT_EQ(UnscrambleText(""), "");
}

TEST(ScramblerCoding, RoundTripsEveryLengthAndByteValue) {
  std::mt19937 Gen(12345);
  std::uniform_int_distribution<int> Byte(1, 255);
  for (size_t Length = 0; Length < 200; ++Length) {
    std::string Plain;
    for (size_t i = 0; i < Length; ++i)
      Plain += static_cast<char>(Byte(Gen));
    const std::string Coded = ScrambleText(Plain);
    EXPECT_EQ(Coded.size(), 4 * ((Length + 2) / 3));
    EXPECT_EQ(UnscrambleText(Coded), Plain) << "length " << Length;
  }
  std::string All;
  for (int b = 1; b < 256; ++b)
    All += static_cast<char>(b);
  EXPECT_EQ(UnscrambleText(ScrambleText(All)), All);
}

TEST(ScramblerCoding, TextsEndAtTheirFirstZeroCharacter) {
  EXPECT_EQ(ScrambleText(std::string("ab\0cd", 5)), ScrambleText("ab"));
  const std::string Coded = ScrambleText("abcdef");
  EXPECT_EQ(UnscrambleText(Coded.substr(0, 4) + std::string(1, '\0') + Coded.substr(4)), "abc");
}

// Malformed input, with the standard table so the expected bytes can be worked out by hand.
TEST(ScramblerDecoding, MalformedInputFollowsTheFixedRules) {
  const TCodingCase Cases[] = {
      // One to three characters after the last complete group are ignored.
      {"", "Z"},
      {"", "Zm9"},
      {"f", "Zg==Z"},
      {"foo", "Zm9vZm9"},
      // "==" yields one byte, a single "=" two.
      {"f", "Zg=="},
      {"fo", "Zm8="},
      // "=" in the third place with a non-"=" fourth yields the first and the third byte:
      // A=25 B=32 C=0 D=47 -> 25*4+32/16 = 102 'f', (0%4)*64+47 = 47 '/'.
      {"f/", "Zg=v"},
      // A foreign character counts as -1: "!" as A gives -4 + 32/16 = -2 -> 0xFE,
      // then (32%16)*16 + 0 = 0, (0%4)*64 + 0 = 0.
      {std::string("\xfe\x00\x00", 3), "!gAA"},
      // "=" in the second place is -1 as well: 25*4 + (-1)/16 = 100 'd', (-1%16)*16 + 0/4 = -16 -> 0xF0.
      {std::string("d\xf0\x00", 3), "Z=AA"},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(scrambler_detail::Decode(Case.Coded, Standard), Case.Plain) << Case.Coded;
}

TEST(ScramblerDecoding, AnyBytesDecodeWithoutFault) {
  std::mt19937 Gen(777);
  std::uniform_int_distribution<int> Byte(0, 255);
  for (int Round = 0; Round < 2000; ++Round) {
    std::string Junk;
    const int Length = Round % 37;
    for (int i = 0; i < Length; ++i)
      Junk += static_cast<char>(Byte(Gen));
    const size_t Zero = Junk.find('\0');
    const size_t Used = Zero == std::string::npos ? Junk.size() : Zero;
    const std::string Plain = UnscrambleText(Junk);
    EXPECT_LE(Plain.size(), Used / 4 * 3);
    EXPECT_GE(Plain.size(), Used / 4);
  }
}

} // namespace
} // namespace vesk
