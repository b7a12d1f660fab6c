/*
 * Walks raw markup in forward passes, keeping no state between calls: TagAttribute steps over
 * whole attributes, while MarkupEnd tracks just the open quote and the bracket depth.
 */
#include "feedtext/TagAttribute.h"

namespace vesk {

namespace {

bool IsTagBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

} // namespace

bool TagAttribute(std::string_view Tag, size_t From, std::string_view Name, std::string &Value) {
  size_t P = From;
  while (P < Tag.size()) {
    while (P < Tag.size() && (IsTagBlank(Tag[P]) || Tag[P] == '/'))
      ++P;
    const size_t NameStart = P;
    while (P < Tag.size() && !IsTagBlank(Tag[P]) && Tag[P] != '=' && Tag[P] != '/')
      ++P;
    const std::string_view AttrName = Tag.substr(NameStart, P - NameStart);
    while (P < Tag.size() && IsTagBlank(Tag[P]))
      ++P;
    // A name without "=" has no value and is passed over, even when it equals Name. An empty name
    // here means the text ran out.
    if (P >= Tag.size() || Tag[P] != '=') {
      if (AttrName.empty())
        return false;
      continue;
    }
    ++P;
    while (P < Tag.size() && IsTagBlank(Tag[P]))
      ++P;
    if (P >= Tag.size() || (Tag[P] != '"' && Tag[P] != '\''))
      return false;
    const size_t Close = Tag.find(Tag[P], P + 1);
    if (Close == std::string_view::npos)
      return false;
    if (AttrName == Name) {
      // For url="a" from 0, P is 4 and Close is 6, so substr(5, 1) gives a; entities stay
      // undecoded.
      Value = std::string(Tag.substr(P + 1, Close - P - 1));
      return true;
    }
    P = Close + 1;
  }
  return false;
}

size_t MarkupEnd(std::string_view Text, size_t From, bool Brackets) {
  char Quote = 0;
  int Depth = 0;
  for (size_t P = From; P < Text.size(); ++P) {
    const char C = Text[P];
    if (Quote) {
      if (C == Quote)
        Quote = 0;
    } else if (C == '"' || C == '\'') {
      Quote = C;
    } else if (Brackets && C == '[') {
      ++Depth;
    } else if (Brackets && C == ']') {
      // A stray "]" can take Depth below 0, which the test for ">" allows.
      --Depth;
    } else if (C == '>' && Depth <= 0) {
      return P;
    }
  }
  return Text.size();
}

} // namespace vesk
