/*
 * Turns the feeds of one refresh round into the title and body of a desktop notification.
 * RefreshNoticeText passes over feeds that bring no news, adds up the new items of the rest and
 * joins their names, which NoticeName has first cleaned and shortened. Name lengths are counted in
 * UTF-8 characters by two helpers, so that a cut does not split a character.
 */
#include "feedtext/RefreshNotice.h"

#include "feedtext/HtmlConvert.h"

#include <algorithm>
#include <exception>

namespace vesk {

namespace {

// Bytes of the first Count UTF-8 characters of Text.
size_t CharsPrefix(const std::string &Text, size_t Count) {
  size_t Pos = 0;
  for (size_t N = 0; N < Count && Pos < Text.size(); ++N) {
    // The lead byte is taken first, then its continuation bytes (10xxxxxx), so Pos stops where a
    // new character starts or at the end.
    ++Pos;
    while (Pos < Text.size() && (static_cast<unsigned char>(Text[Pos]) & 0xC0) == 0x80)
      ++Pos;
  }
  return Pos;
}

size_t CharCount(const std::string &Text) {
  size_t N = 0;
  for (unsigned char C : Text)
    N += (C & 0xC0) != 0x80;
  return N;
}

} // namespace

std::string NoticeName(const std::string &Name) {
  std::string Text;
  try {
    Text = HtmlToText(Name);
  } catch (const std::exception &) {
    // A refused character reference: the name without its tags is still a name.
    Text = detail::RemoveTags(Name);
  }
  std::string Plain;
  for (char C : Text) {
    const unsigned char U = static_cast<unsigned char>(C);
    // Whatever is left of markup never reaches a notification server that reads markup.
    if (U < 0x20 || U == 0x7F || C == '<' || C == '>')
      C = ' ';
    if (C == ' ' && (Plain.empty() || Plain.back() == ' '))
      continue;
    Plain += C;
  }
  while (!Plain.empty() && Plain.back() == ' ')
    Plain.pop_back();
  // Room is left for the ellipsis: a name of 65 characters becomes its first 63 plus the ellipsis,
  // 64 in all.
  if (CharCount(Plain) > NoticeNameChars)
    Plain = Plain.substr(0, CharsPrefix(Plain, NoticeNameChars - 1)) + "\u2026";
  return Plain;
}

TRefreshNotice RefreshNoticeText(const std::vector<TRoundFeed> &Feeds) {
  TRefreshNotice Notice;
  long Total = 0;
  std::vector<std::string> Names;
  for (const TRoundFeed &Feed : Feeds) {
    if (Feed.FirstFetch || Feed.NewItems <= 0)
      continue;
    Total += Feed.NewItems;
    Names.push_back(NoticeName(Feed.Name));
  }
  if (Total == 0)
    return Notice;
  Notice.Show = true;
  Notice.Title = Total == 1 ? "1 new item" : std::to_string(Total) + " new items";
  const size_t Shown = std::min(Names.size(), NoticeFeedNames);
  for (size_t I = 0; I < Shown; ++I) {
    // Two names give "A and B", three give "A, B and C"; with seven, commas join the first five
    // and " and 2 more" closes the list.
    if (I > 0)
      Notice.Body += I + 1 == Shown && Names.size() == Shown ? " and " : ", ";
    Notice.Body += Names[I];
  }
  if (Names.size() > Shown)
    Notice.Body += " and " + std::to_string(Names.size() - Shown) + " more";
  return Notice;
}

} // namespace vesk
