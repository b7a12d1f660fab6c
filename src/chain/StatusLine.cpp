// The status line's rule for the background's texts.
#include "chain/StatusLine.h"

namespace vesk {

void TStatusLine::Report(TSource Source, const std::string &Text) {
  std::string &Last = FLast[static_cast<int>(Source)];
  if (Text.empty()) {
    if (!Last.empty() && FHost.Shown() == Last)
      FHost.Show("");
    Last.clear();
  } else if (!FHost.ChainRunning()) {
    FHost.Show(Text);
    Last = Text;
  }
}

} // namespace vesk
