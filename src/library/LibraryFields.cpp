/*
 * Carries an item's fields between memory and its database row, in one fixed order for binding and
 * reading. The enclosure list passes through an encoder and a matching decoder so that it fits one
 * text column. The remaining functions derive what sorting and searching need: a time never later
 * than the first sighting, and text without tags.
 */
#include "library/LibraryFields.h"

#include "feedtext/HtmlConvert.h"
#include "feedtext/ItemDate.h"

#include <exception>

namespace vesk {

namespace {

constexpr char FieldMark = '\x1f', RecordMark = '\x1e';

// Control characters can't come from an XML text; should one come all the same, it goes.
std::string Clean(const std::string &Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (char C : Text)
    if (C != FieldMark && C != RecordMark)
      Out += C;
  return Out;
}

} // namespace

// This order, the one in ReadItemFields and SItemFieldColumns must change together, or a field
// lands in another's column without an error.
void BindItemFields(TStatement &Q, int First, const TRssItem &Item) {
  Q.Bind(First, Item.Title).Bind(First + 1, Item.Link).Bind(First + 2, Item.Description);
  Q.Bind(First + 3, Item.PubDate).Bind(First + 4, Item.Category).Bind(First + 5, Item.Guid);
  Q.Bind(First + 6, EncodeEnclosures(Item.Enclosures));
}

void ReadItemFields(const TStatement &Q, int First, TRssItem &Item) {
  Item.Title = Q.Text(First);
  Item.Link = Q.Text(First + 1);
  Item.Description = Q.Text(First + 2);
  Item.PubDate = Q.Text(First + 3);
  Item.Category = Q.Text(First + 4);
  Item.Guid = Q.Text(First + 5);
  Item.Enclosures = DecodeEnclosures(Q.Text(First + 6));
}

std::string EncodeEnclosures(const std::vector<TRssEnclosure> &Enclosures) {
  std::string Text;
  for (const TRssEnclosure &E : Enclosures) {
    if (!Text.empty())
      Text += RecordMark;
    Text += Clean(E.Url) + FieldMark + Clean(E.Type) + FieldMark + std::to_string(E.Length);
  }
  return Text;
}

std::vector<TRssEnclosure> DecodeEnclosures(const std::string &Text) {
  std::vector<TRssEnclosure> List;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find(RecordMark, Start);
    if (End == std::string::npos)
      End = Text.size();
    const std::string Record = Text.substr(Start, End - Start);
    // Without a first mark both A and B are npos: the whole record becomes the address, and type
    // and length keep their defaults.
    const size_t A = Record.find(FieldMark), B = A == std::string::npos ? A : Record.find(FieldMark, A + 1);
    TRssEnclosure E;
    E.Url = Record.substr(0, A);
    if (B != std::string::npos) {
      E.Type = Record.substr(A + 1, B - A - 1);
      try {
        E.Length = std::stoll(Record.substr(B + 1));
      } catch (const std::exception &) {
        // No leading number, or one out of range: the enclosure is kept with length -1.
        E.Length = -1;
      }
    }
    List.push_back(std::move(E));
    Start = End + 1;
  }
  return List;
}

int64_t ItemSortTime(const std::string &PubDate, int64_t FirstSeen) {
  int64_t Date = 0;
  // First seen at 1000, a date of 900 sorts at 900; a date of 1100 or an unreadable one sorts at
  // 1000.
  if (!PubDate.empty() && ParseItemDate(PubDate, Date) && Date <= FirstSeen)
    return Date;
  return FirstSeen;
}

std::string SearchableText(const std::string &Html) {
  try {
    return HtmlToText(Html);
  } catch (const std::exception &) {
    return detail::RemoveTags(Html);
  }
}

} // namespace vesk
