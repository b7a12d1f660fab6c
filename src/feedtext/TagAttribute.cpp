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
      Value = std::string(Tag.substr(P + 1, Close - P - 1));
      return true;
    }
    P = Close + 1;
  }
  return false;
}

} // namespace vesk
