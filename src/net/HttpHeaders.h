// A list of HTTP header lines as name and value, kept in the order given: the extra headers a
// request sends and the headers of the response it ends with. Names compare without regard to
// ASCII case, as HTTP wants.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vesk {

class THttpHeaders {
public:
  using TLine = std::pair<std::string, std::string>;

  void Add(std::string Name, std::string Value) { FLines.emplace_back(std::move(Name), std::move(Value)); }
  void Clear() { FLines.clear(); }
  bool Empty() const { return FLines.empty(); }
  const std::vector<TLine> &Lines() const { return FLines; }

  // The first value of Name; empty when absent.
  std::string Value(const std::string &Name) const;
  bool Has(const std::string &Name) const;

private:
  std::vector<TLine> FLines;
};

} // namespace vesk
