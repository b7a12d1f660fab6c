// Support routines: random names (alphabet, length, spread), file sizes (files, folders,
// missing names), size texts at every threshold, and the progress arithmetic's edges.
#include "support/Support.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>

namespace vesk {
namespace {

// Covers four independent helpers: random names, file sizes, size texts and progress positions.
// This string lists the characters a name may hold, with the ten digits twice and the 52 letters
// once, 72 places in all. The spread test takes its expected counts from those places, and the
// length test uses the string only for membership.
const std::string NameChars = "Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7Ii8Jj9Kk0Ll1Mm2Nn3Oo4Pp5Qq6Rr7Ss8Tt9UuVvWwXxYyZz";

TEST(RandomText, LengthAndCharacters) {
  EXPECT_EQ(RandomText(0), "");
  EXPECT_EQ(RandomText(-3), "");
  const std::string Text = RandomText(8);
  ASSERT_EQ(Text.size(), 8u);
  for (char Ch : Text)
    EXPECT_NE(NameChars.find(Ch), std::string::npos) << Ch;
  // With 16 characters each, two equal draws are so unlikely that a match would mean the generator
  // repeats itself.
  EXPECT_NE(RandomText(16), RandomText(16));
}

TEST(RandomText, DigitsComeUpTwiceAsOftenAsLetters) {
  // 72 places times 10000 draws.
  const int Draws = 720000;
  std::map<char, int> Seen;
  for (char Ch : RandomText(Draws))
    ++Seen[Ch];
  // 10000 draws expected per place; each digit has two places.
  EXPECT_EQ(Seen.size(), 62u);
  for (const auto &[Ch, Count] : Seen) {
    const bool TwoPlaces = (Ch >= '0' && Ch <= '9');
    const double Expected = TwoPlaces ? 20000 : 10000;
    // The margin of 8 percent is 800 for a letter, about eight standard deviations, so chance
    // alone practically never fails the test.
    EXPECT_NEAR(Count, Expected, Expected * 0.08) << Ch;
  }
}

TEST(FileSizeOf, RegularFilesOnly) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File("empty.dat"), "");
  // The length is given because a plain literal would end at the zero byte, after two characters.
  test::WriteFileBytes(Dir.File("five.dat"), std::string("ab\0de", 5));
  ASSERT_EQ(::mkdir(Dir.File("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(Dir.File("five.dat").c_str(), Dir.File("link.dat").c_str()), 0);
  EXPECT_EQ(FileSizeOf(Dir.File("empty.dat")), 0);
  EXPECT_EQ(FileSizeOf(Dir.File("five.dat")), 5);
  EXPECT_EQ(FileSizeOf(Dir.File("link.dat")), 5);
  EXPECT_EQ(FileSizeOf(Dir.File("folder")), -1);
  EXPECT_EQ(FileSizeOf(Dir.File("missing.dat")), -1);
  EXPECT_EQ(FileSizeOf(""), -1);
  // Passed on as a C string, this name would stop at the zero and find five.dat. Expecting -1
  // requires such names to be refused.
  EXPECT_EQ(FileSizeOf(Dir.File("five.dat") + std::string(1, '\0') + "x"), -1);
}

TEST(FileSizeOf, BeyondFourGigabytes) {
  test::TTempDir Dir;
  const std::string Name = Dir.File("sparse.dat");
  test::WriteFileBytes(Name, "");
  // Cut to 32 bits this would be 1 GB and 7 bytes, so a narrow size type shows up as a wrong
  // number.
  const int64_t Big = INT64_C(5) * 1024 * 1024 * 1024 + 7;
  if (::truncate(Name.c_str(), Big) != 0)
    GTEST_SKIP() << "the temporary folder's file system refused a sparse 5 GB file";
  EXPECT_EQ(FileSizeOf(Name), Big);
}

TEST(SizeText, ThresholdsAndDivisors) {
  const struct {
    // The unit changes at powers of 1000 but the division uses powers of 1024: 1000 / 1024 gives
    // "0.98KB", and 1000000 / 1048576 gives "0.95MB". Negative sizes stay in bytes.
    int64_t Size;
    const char *Expected;
  } Cases[] = {
      {0, "0Bytes"},
      {999, "999Bytes"},
      {-1, "-1Bytes"},
      {INT64_MIN, "-9223372036854775808Bytes"},
      {1000, "0.98KB"},
      {1536, "1.50KB"},
      {999999, "976.56KB"},
      {1000000, "0.95MB"},
      {1048576, "1.00MB"},
      {999999999, "953.67MB"},
      {1000000000, "0.93GB"},
      {1073741824, "1.00GB"},
      {INT64_C(5) * 1073741824, "5.00GB"},
      {INT64_MAX, "8589934592.00GB"},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(SizeText(Case.Size), Case.Expected) << Case.Size;
}

TEST(ProgressPosition, ScaledCappedAndSafe) {
  const struct {
    // The position is Value * 100 / Tag, rounded down and held between 0 and 100, so 2 of 3 gives
    // 66. The rows near INT64_MAX would overflow if that product were formed in 64 bits.
    int64_t Value, Tag;
    int Expected;
  } Cases[] = {
      {0, 100, 0},
      {1, 3, 33},
      {2, 3, 66},
      {3, 3, 100},
      {7, 3, 100}, // capped
      {5, 1, 100}, // no announced length: full at the first piece
      {2, 4, 50},  // XML load states
      {5, 0, -1},  // Tag 0 or negative: leave the bar alone
      {5, -1, -1},
      {-5, 10, 0},
      {INT64_C(30000000), INT64_C(40000000), 75}, // past 21 MB: no 32-bit overflow
      {INT64_MAX - 1, INT64_MAX, 99},
      {INT64_MAX, INT64_MAX, 100},
      {INT64_MAX / 2, INT64_MAX, 49},
      {INT64_MIN, 1, 0},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(ProgressPosition(Case.Value, Case.Tag), Case.Expected) << Case.Value << " / " << Case.Tag;
}

} // namespace
} // namespace vesk
