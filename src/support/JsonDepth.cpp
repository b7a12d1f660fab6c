#include "support/JsonDepth.h"

namespace vesk {

int JsonDepth(std::string_view Text, int Limit) {
  int Depth = 0, Deepest = 0;
  const char *P = Text.data(), *End = P + Text.size();
  while (P < End) {
    const char C = *P++;
    if (C == '"') {
      // A string's text is passed over in one run, its escapes with it.
      while (P < End && *P != '"') {
        if (*P == '\\')
          ++P;
        ++P;
      }
      ++P;
    } else if (C == '[' || C == '{') {
      if (++Depth > Deepest && (Deepest = Depth) > Limit)
        return Deepest;
    } else if ((C == ']' || C == '}') && Depth > 0) {
      --Depth;
    }
  }
  return Deepest;
}

} // namespace vesk
