// The "Hide items containing" entries as plain rules: what an entry's text keeps of what was typed,
// adding entries (nothing to match, the same entry twice), which entries apply to a feed, and the
// index expression they make (whole words, phrases, typed syntax kept as text).
#include "library/MutedWords.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

TEST(MutedWords, AnEntryKeepsWhatWasTypedWithoutOuterBlanksAndNeedsAWord) {
  const struct {
    const char *Typed, *Text;
  } Cases[] = {
      {"bitcoin", "bitcoin"},
      {"  Elon  Musk \t", "Elon  Musk"},
      {"\"elon musk\"", "\"elon musk\""},
      {"Café", "Café"},
      {"42", "42"},
      {"", ""},
      {"   ", ""},
      {"\"\"", ""},
      {"- * :", ""},
      {"\"--\"", ""},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Typed);
    EXPECT_EQ(MutedEntryText(C.Typed), C.Text);
  }
}

TEST(MutedWords, AddingRefusesEmptyAndRepeatedEntries) {
  std::vector<TMutedEntry> Entries;
  EXPECT_TRUE(AddMutedEntry(Entries, " crypto ", ""));
  EXPECT_FALSE(AddMutedEntry(Entries, "crypto", "")) << "the same entry twice";
  EXPECT_TRUE(AddMutedEntry(Entries, "crypto", "http://a/")) << "the same words for one feed are another entry";
  EXPECT_FALSE(AddMutedEntry(Entries, "  ", ""));
  EXPECT_FALSE(AddMutedEntry(Entries, "?!", "http://a/"));
  EXPECT_EQ(Entries, (std::vector<TMutedEntry>{{"crypto", ""}, {"crypto", "http://a/"}}));
}

TEST(MutedWords, AFeedGetsEveryFeedsEntriesAndItsOwn) {
  const std::vector<TMutedEntry> Entries{{"one", ""}, {"two", "http://a/"}, {"three", "http://b/"}, {"four", ""}};
  EXPECT_EQ(MutedEntriesFor(Entries, "http://a/"),
            (std::vector<TMutedEntry>{{"one", ""}, {"two", "http://a/"}, {"four", ""}}));
  EXPECT_EQ(MutedEntriesFor(Entries, "http://c/"), (std::vector<TMutedEntry>{{"one", ""}, {"four", ""}}));
  EXPECT_EQ(MutedEntriesFor({}, "http://a/"), std::vector<TMutedEntry>{});
}

TEST(MutedWords, TheExpressionLooksForWholeWordsInTheItemsOwnText) {
  const struct {
    std::vector<TMutedEntry> Entries;
    const char *Expression;
  } Cases[] = {
      {{}, ""},
      {{{"bitcoin", ""}}, "{title body category} : ((\"bitcoin\"))"},
      // No word is a prefix, the last one neither.
      {{{"elon musk", ""}}, "{title body category} : ((\"elon\" \"musk\"))"},
      {{{"\"elon musk\"", ""}, {"nft", "x"}}, "{title body category} : ((\"elon musk\") OR (\"nft\"))"},
      // Typed syntax stays text.
      {{{"a\"b OR NEAR(c)", ""}}, "{title body category} : ((\"a\" \"b\" \"OR\" \"NEAR(c)\"))"},
      {{{"say \"hi", ""}}, "{title body category} : ((\"say\" \"hi\"))"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Expression);
    EXPECT_EQ(MutedExpression(C.Entries), C.Expression);
  }
}

} // namespace
