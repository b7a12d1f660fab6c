// What the window's status line shows while several parts of the reader speak: the loading
// chain's texts come first while it runs; the background refresh's and sync's texts show while it
// does not, and an empty text from either takes that part's last text away, if nothing else has
// replaced it since. Plain logic over the label it is given.
#pragma once

#include <functional>
#include <string>

namespace vesk {

class TStatusLine {
public:
  enum class TSource { Refresh, Sync };
  struct THost {
    std::function<bool()> ChainRunning;
    std::function<std::string()> Shown;
    std::function<void(const std::string &)> Show;
  };
  explicit TStatusLine(THost Host) : FHost(std::move(Host)) {}

  void Report(TSource Source, const std::string &Text);
  // The text a part showed last and still owns (empty: none).
  const std::string &Last(TSource Source) const { return FLast[static_cast<int>(Source)]; }

private:
  THost FHost;
  std::string FLast[2];
};

} // namespace vesk
