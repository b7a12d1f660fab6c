/*
 * Looks headers up line by line, so the first of a repeated name wins.
 */
#include "net/HttpHeaders.h"

#include "support/Support.h"

namespace vesk {

std::string THttpHeaders::Value(const std::string &Name) const {
  for (const TLine &L : FLines)
    if (SameAsciiName(L.first, Name))
      return L.second;
  return std::string();
}

// Tells an empty value from an absent header, which Value can't.
bool THttpHeaders::Has(const std::string &Name) const {
  for (const TLine &L : FLines)
    if (SameAsciiName(L.first, Name))
      return true;
  return false;
}

} // namespace vesk
