/*
 * Builds MATCH expressions from plain text and keeps the item_search table in step with the item
 * table. Typed text is split into terms, and each term is quoted and joined with spaces, which
 * FTS5 reads as AND. Rows enter the index through one shared insert, whether a single item is
 * added or the whole table is filled, so both index the same text. The item's id serves as rowid
 * and ties the two tables together.
 */
#include "library/LibraryIndex.h"

#include "library/FeedStore.h"
#include "library/LibraryFields.h"

#include <sqlite3.h>

#include <vector>

namespace vesk {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v'; }

std::string Quoted(const std::string &Text) {
  std::string Out = "\"";
  for (char C : Text) {
    Out += C;
    if (C == '"')
      Out += '"';
  }
  return Out + '"';
}

void Exec(sqlite3 *Db, const char *Sql) { TStatement(Db, Sql).Run(); }

} // namespace

namespace {

// The words and "quoted phrases" of a typed text, in order.
struct TTerm {
  std::string Text;
  bool Phrase;
};

// The text foo "bar baz" qu gives the word foo, the phrase bar baz and the word qu. An empty pair
// of quotes gives no term, and a quote also ends the word before it.
std::vector<TTerm> SearchTerms(const std::string &Typed) {
  std::vector<TTerm> Terms;
  size_t I = 0;
  while (I < Typed.size()) {
    if (IsBlank(Typed[I])) {
      ++I;
      continue;
    }
    if (Typed[I] == '"') {
      const size_t Close = Typed.find('"', I + 1);
      if (Close != std::string::npos) {
        if (Close > I + 1)
          Terms.push_back({Typed.substr(I + 1, Close - I - 1), true});
        I = Close + 1;
        continue;
      }
      ++I; // a lone quote is no phrase: the words after it are words
      continue;
    }
    size_t End = I;
    while (End < Typed.size() && !IsBlank(Typed[End]) && Typed[End] != '"')
      ++End;
    Terms.push_back({Typed.substr(I, End - I), false});
    I = End;
  }
  return Terms;
}

// With LastAsPrefix, new lin becomes "new" "lin"*, but with a blank after lin the star is left
// out, since the word is complete. Typed.back() is only reached when there is a term, so Typed is
// not empty there.
std::string TermsExpression(const std::string &Typed, bool LastAsPrefix) {
  const std::vector<TTerm> Terms = SearchTerms(Typed);
  std::string Expression;
  for (size_t N = 0; N < Terms.size(); ++N) {
    if (!Expression.empty())
      Expression += ' ';
    Expression += Quoted(Terms[N].Text);
    // The word being typed matches whatever it goes on to become.
    if (LastAsPrefix && N + 1 == Terms.size() && !Terms[N].Phrase && !IsBlank(Typed.back()) && Typed.back() != '"')
      Expression += '*';
  }
  return Expression;
}

} // namespace

std::string SearchExpression(const std::string &Typed) { return TermsExpression(Typed, true); }

std::string WholeWordsExpression(const std::string &Text) { return TermsExpression(Text, false); }

bool IsIndexFault(int Code) {
  // Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xFF
  // is 11, SQLITE_CORRUPT. A missing table is reported as SQLITE_ERROR, which also covers other
  // SQL errors.
  const int Primary = Code & 0xFF;
  return Primary == SQLITE_CORRUPT || Primary == SQLITE_ERROR;
}

namespace {

constexpr const char *SAddToIndex =
    "INSERT INTO item_search (rowid, title, body, link, category, feed) VALUES (?, ?, ?, ?, ?, ?)";

void AddToIndex(TStatement &Add, int64_t Id, const std::string &Title, const std::string &Description,
                const std::string &Link, const std::string &Category, const std::string &FeedName) {
  Add.Bind(1, Id).Bind(2, SearchableText(Title)).Bind(3, SearchableText(Description));
  Add.Bind(4, Link).Bind(5, Category).Bind(6, FeedName).Run();
}

void CreateIndex(sqlite3 *Db) {
  Exec(Db, "CREATE VIRTUAL TABLE item_search USING fts5(title, body, link, category, feed, "
           "tokenize = 'unicode61 remove_diacritics 2', columnsize = 0)");
  // Only rows with kept = 1 belong in the index. The LEFT JOIN with coalesce keeps items whose
  // feed has no feed_name row; they get an empty feed name.
  TStatement Kept(Db, "SELECT i.id, i.title, i.description, i.link, i.category, coalesce(n.name, '') FROM item i "
                      "JOIN feed f ON f.id = i.feed_id LEFT JOIN feed_name n ON n.address = f.address "
                      "WHERE i.kept = 1");
  TStatement Add(Db, SAddToIndex);
  while (Kept.Step())
    AddToIndex(Add, Kept.Int(0), Kept.Text(1), Kept.Text(2), Kept.Text(3), Kept.Text(4), Kept.Text(5));
}

} // namespace

void EnsureSearchIndex(sqlite3 *Db) {
  // Looks only for the table's name, not at its contents, so the creation and the filling belong
  // in one transaction.
  TStatement There(Db, "SELECT 1 FROM sqlite_master WHERE name = 'item_search'");
  if (!There.Step())
    CreateIndex(Db);
}

void RebuildSearchIndex(sqlite3 *Db) {
  Exec(Db, "DROP TABLE IF EXISTS item_search");
  CreateIndex(Db);
}

// Inserts and does not replace: an id that is already indexed must go through UnindexItem first.
void IndexItem(sqlite3 *Db, int64_t Id, const TRssItem &Item, const std::string &FeedName) {
  TStatement Add(Db, SAddToIndex);
  AddToIndex(Add, Id, Item.Title, Item.Description, Item.Link, Item.Category, FeedName);
}

void UnindexItem(sqlite3 *Db, int64_t Id) {
  TStatement(Db, "DELETE FROM item_search WHERE rowid = ?").Bind(1, Id).Run();
}

void IndexFeedName(sqlite3 *Db, int64_t FeedId, const std::string &FeedName) {
  TStatement(Db,
             "UPDATE item_search SET feed = ?1 WHERE rowid IN (SELECT id FROM item WHERE feed_id = ?2 AND kept = 1)")
      .Bind(1, FeedName)
      .Bind(2, FeedId)
      .Run();
}

} // namespace vesk
