/*
 * Turns a comma-separated list of names into flags for the formats read besides RSS. Case and
 * surrounding blanks don't matter, and an unknown or empty word, "rss" included, changes nothing.
 */
#include "feedtext/FeedFormats.h"

namespace vesk {

TFeedFormats ParseFeedFormats(const std::string &List) {
  TFeedFormats Formats;
  size_t Start = 0;
  while (Start <= List.size()) {
    size_t End = List.find(',', Start);
    if (End == std::string::npos)
      End = List.size();
    size_t First = Start, Last = End;
    while (First < Last && (List[First] == ' ' || List[First] == '\t'))
      ++First;
    while (Last > First && (List[Last - 1] == ' ' || List[Last - 1] == '\t'))
      --Last;
    std::string Word;
    for (size_t I = First; I < Last; ++I) {
      const char C = List[I];
      Word += (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
    }
    if (Word == "atom")
      Formats.Atom = true;
    else if (Word == "rdf")
      Formats.Rdf = true;
    else if (Word == "json")
      Formats.Json = true;
    // After the last word End is List.size(), so Start passes it and the loop ends.
    Start = End + 1;
  }
  return Formats;
}

} // namespace vesk
