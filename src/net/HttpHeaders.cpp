#include "net/HttpHeaders.h"

namespace vesk {

bool SameHeaderName(const std::string &A, const std::string &B) {
  if (A.size() != B.size())
    return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z')
      X = static_cast<char>(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z')
      Y = static_cast<char>(Y - 'A' + 'a');
    if (X != Y)
      return false;
  }
  return true;
}

std::string THttpHeaders::Value(const std::string &Name) const {
  for (const TLine &L : FLines)
    if (SameHeaderName(L.first, Name))
      return L.second;
  return std::string();
}

bool THttpHeaders::Has(const std::string &Name) const {
  for (const TLine &L : FLines)
    if (SameHeaderName(L.first, Name))
      return true;
  return false;
}

} // namespace vesk
