#include "library/MutedWords.h"

#include "library/LibraryIndex.h"

#include <algorithm>

namespace vesk {

namespace {

// The index's columns an entry looks in: not the link nor the feed's name, which every item of a
// feed shares.
constexpr const char *SMutedColumns = "{title body category}";

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v'; }

// A byte of a letter or digit: ASCII ones, and any of a longer UTF-8 sequence (the index's own
// tokenizer tells which of those make words).
bool IsWordByte(char C) {
  const auto U = static_cast<unsigned char>(C);
  return U >= 0x80 || (U >= '0' && U <= '9') || (U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z');
}

} // namespace

std::string MutedEntryText(const std::string &Typed) {
  size_t Begin = 0, End = Typed.size();
  while (Begin < End && IsBlank(Typed[Begin]))
    ++Begin;
  while (End > Begin && IsBlank(Typed[End - 1]))
    --End;
  std::string Text = Typed.substr(Begin, End - Begin);
  if (std::none_of(Text.begin(), Text.end(), IsWordByte) || WholeWordsExpression(Text).empty())
    return {};
  return Text;
}

bool AddMutedEntry(std::vector<TMutedEntry> &Entries, const std::string &Typed, const std::string &Feed) {
  TMutedEntry Entry{MutedEntryText(Typed), Feed};
  if (Entry.Text.empty() || std::find(Entries.begin(), Entries.end(), Entry) != Entries.end())
    return false;
  Entries.push_back(std::move(Entry));
  return true;
}

std::vector<TMutedEntry> MutedEntriesFor(const std::vector<TMutedEntry> &Entries, const std::string &FeedKey) {
  std::vector<TMutedEntry> For;
  for (const TMutedEntry &E : Entries)
    if (E.Feed.empty() || E.Feed == FeedKey)
      For.push_back(E);
  return For;
}

std::string MutedExpression(const std::vector<TMutedEntry> &Entries) {
  std::string Any;
  for (const TMutedEntry &E : Entries) {
    const std::string Words = WholeWordsExpression(E.Text);
    if (Words.empty())
      continue;
    Any += (Any.empty() ? "(" : " OR (") + Words + ")";
  }
  return Any.empty() ? Any : std::string(SMutedColumns) + " : (" + Any + ")";
}

} // namespace vesk
