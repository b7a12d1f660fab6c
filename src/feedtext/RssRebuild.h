// The rebuild's line machinery, shared by its files: lines are views into the feed's text (or into
// strings kept by a TArena) so that cutting, trimming and moving lines copies nothing; sources hand
// the steps their lines one by one. Also the rebuild's entry on a text in memory and the repair
// of an element's text. Internal to the pre-check (RssCheck.cpp, RssRebuild.cpp, RssRebuildText.cpp).
#pragma once

#include "support/LineList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {
namespace rebuild {

using TView = std::string_view;
using TViews = std::vector<TView>;
constexpr size_t npos = TView::npos;

// Owner of the lines that had to be built: copies them into large blocks, so keeping a line
// costs no allocation of its own; views into them stay valid while the arena lives.
class TArena {
public:
  TView Keep(TView S) {
    if (S.empty())
      return TView("", 0);
    if (S.size() > FLeft) {
      const size_t Size = std::max(BlockSize, S.size());
      FBlocks.emplace_back(new char[Size]);
      FNext = FBlocks.back().get();
      FLeft = Size;
    }
    std::memcpy(FNext, S.data(), S.size());
    const TView Kept(FNext, S.size());
    FNext += S.size();
    FLeft -= S.size();
    return Kept;
  }
  TView Keep(const std::string &S) { return Keep(TView(S)); }

private:
  static constexpr size_t BlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> FBlocks;
  char *FNext = nullptr;
  size_t FLeft = 0;
};

constexpr TView CdataOpen = "<![CDATA[";
constexpr TView CdataClose = "]]>";

// Whether the N bytes at A and B are equal; the patterns compared are short.
inline bool SameBytes(const char *A, const char *B, size_t N) {
  for (size_t I = 0; I < N; ++I)
    if (A[I] != B[I])
      return false;
  return true;
}

// Whether Text begins with What.
inline bool StartsWith(TView Text, TView What) {
  return Text.size() >= What.size() && SameBytes(Text.data(), What.data(), What.size());
}

// First occurrence at or after From. The texts searched are mostly short lines, where a scan
// for the first byte beats the setup of a general substring search.
inline size_t Find(TView Text, TView What, size_t From = 0) {
  if (What.empty())
    return From <= Text.size() ? From : npos;
  if (What.size() > Text.size() || From > Text.size() - What.size())
    return npos;
  const char *P = Text.data() + From;
  const char *const Last = Text.data() + Text.size() - What.size();
  while (P <= Last) {
    P = static_cast<const char *>(std::memchr(P, What[0], static_cast<size_t>(Last - P) + 1));
    if (!P)
      return npos;
    if (SameBytes(P + 1, What.data() + 1, What.size() - 1))
      return static_cast<size_t>(P - Text.data());
    ++P;
  }
  return npos;
}

inline size_t FindChar(TView Text, char C, size_t From = 0) {
  if (From >= Text.size())
    return npos;
  const void *P = std::memchr(Text.data() + From, C, Text.size() - From);
  return P ? static_cast<size_t>(static_cast<const char *>(P) - Text.data()) : npos;
}

inline bool Contains(TView Text, TView What) { return Find(Text, What) != npos; }

// Leading and trailing spaces and control characters go.
inline TView Trim(TView S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
    ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
    --E;
  return S.substr(B, E - B);
}

// Text gathered from pieces of lines. A line's piece joins the text before it with one space, so
// words wrapped over lines stay apart; no space is added where either side already has a blank
// (a space or control character) at the join, nor for an empty piece. A single piece is kept as a
// view and copied only when a second one arrives.
class TPieces {
public:
  void Clear() {
    FCount = 0;
    FFirst = {};
    FBuf.clear();
  }
  void Add(TView Piece) {
    if (Piece.empty())
      return;
    if (FCount == 0)
      FFirst = Piece;
    else {
      if (FCount == 1)
        FBuf.assign(FFirst.data(), FFirst.size());
      if (static_cast<unsigned char>(FBuf.back()) > ' ' && static_cast<unsigned char>(Piece.front()) > ' ')
        FBuf.push_back(' ');
      FBuf.append(Piece.data(), Piece.size());
    }
    ++FCount;
  }
  TView Text() const { return FCount == 0 ? TView("", 0) : FCount == 1 ? FFirst : TView(FBuf); }
  // Whether Text() points into this object's own buffer, which the next Clear() reuses.
  bool Owned() const { return FCount > 1; }

private:
  size_t FCount = 0;
  TView FFirst;
  std::string FBuf;
};

inline void AppendSpaced(std::string &Acc, TView S) {
  if (!Acc.empty() && Acc.back() != ' ')
    Acc.push_back(' ');
  Acc.append(S.data(), S.size());
}

// Scratch text kept from call to call gives its memory back once it has grown large.
inline void ReleaseIfLarge(std::string &Scratch) {
  if (Scratch.capacity() > (256u << 10))
    std::string().swap(Scratch);
}

// ---- line sources: the steps read their lines one by one ----

// The lines of a list.
class TListSource {
public:
  explicit TListSource(const TViews &Lines) : FLines(Lines) {}
  bool Next(TView &Line) {
    if (FIndex >= FLines.size())
      return false;
    Line = FLines[FIndex++];
    return true;
  }
  size_t Index() const { return FIndex; }

private:
  const TViews &FLines;
  size_t FIndex = 0;
};

// The lines of a text, split at CR LF, CR or LF as they are asked for; a NUL byte ends the text.
class TTextSource {
public:
  explicit TTextSource(TView Text)
      : FText(Text.substr(0, std::min(Text.size(), FindChar(Text, '\0')))), FHasCr(FindChar(FText, '\r') != npos) {}
  bool Next(TView &Line) {
    const char *const S = FText.data();
    const size_t N = FText.size();
    if (FPos >= N)
      return false;
    if (FLf < FPos || FLf == npos) {
      const void *P = std::memchr(S + FPos, '\n', N - FPos);
      FLf = P ? static_cast<size_t>(static_cast<const char *>(P) - S) : N;
    }
    const void *Cr = FHasCr ? std::memchr(S + FPos, '\r', FLf - FPos) : nullptr;
    if (Cr) {
      const size_t C = static_cast<size_t>(static_cast<const char *>(Cr) - S);
      Line = FText.substr(FPos, C - FPos);
      FPos = C + 1 < N && S[C + 1] == '\n' ? C + 2 : C + 1;
    } else {
      Line = FText.substr(FPos, FLf - FPos);
      FPos = FLf + 1;
    }
    return true;
  }

private:
  TView FText;
  bool FHasCr; // texts with LF line breaks only need no search for CR
  size_t FPos = 0, FLf = npos;
};

// One line first, then the lines of another source.
template <typename TSource> class TPrependSource {
public:
  TPrependSource(TView First, bool HasFirst, TSource &Rest) : FFirst(First), FHasFirst(HasFirst), FRest(Rest) {}
  bool Next(TView &Line) {
    if (FHasFirst) {
      FHasFirst = false;
      Line = FFirst;
      return true;
    }
    return FRest.Next(Line);
  }

private:
  TView FFirst;
  bool FHasFirst;
  TSource &FRest;
};

// Appends the repaired form of an element's text to Result (RssRebuildText.cpp).
void AppendEscapedText(std::string &Result, TView Text);
std::string EscapeText(TView Text);

// Rebuilds Text into Dest: rcOk with the document appended, or rcNoRssFormat with Dest untouched
// (RssRebuild.cpp).
int RebuildText(TView Text, TLineList &Dest);

} // namespace rebuild
} // namespace vesk
