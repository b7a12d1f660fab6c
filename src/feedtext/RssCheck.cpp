// The pre-check and rebuild of a downloaded feed, and the decoder of references in CDATA text.
// Lines are views into the file's text (or into strings kept by a TArena) so that cutting,
// trimming and moving lines copies nothing; each step walks its lines once, front to back,
// which keeps the whole rebuild linear in the size of the feed.
#include "feedtext/RssCheck.h"

#include "feedtext/HtmlConvert.h"
#include "support/Errors.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

using TView = std::string_view;
using TViews = std::vector<TView>;
constexpr size_t npos = TView::npos;

// Owner of the lines that had to be built; views into them stay valid while it lives.
class TArena {
public:
  TView Keep(std::string &&S)
  {
    FStore.push_back(std::move(S));
    return FStore.back();
  }

private:
  std::deque<std::string> FStore;
};

const char *const ChannelTags[] = {"title", "link", "description", "language", "lastBuildDate", "copyright", "TTL"};
const char *const ImageTags[] = {"url", "title", "link", "description"};
const char *const ItemTags[] = {"title", "description", "link", "pubDate", "category"};
const char *const CdataTags[] = {"link", "url"};
const char *const EscapedTags[] = {"title", "description", "category", "copyright"};

constexpr TView CdataOpen = "<![CDATA[";
constexpr TView CdataClose = "]]>";

size_t Find(TView Text, TView What, size_t From = 0)
{
  if (From > Text.size())
    return npos;
  const void *P = memmem(Text.data() + From, Text.size() - From, What.data(), What.size());
  return P ? static_cast<size_t>(static_cast<const char *>(P) - Text.data()) : npos;
}

size_t FindChar(TView Text, char C, size_t From = 0)
{
  if (From >= Text.size())
    return npos;
  const void *P = std::memchr(Text.data() + From, C, Text.size() - From);
  return P ? static_cast<size_t>(static_cast<const char *>(P) - Text.data()) : npos;
}

bool Contains(TView Text, TView What) { return Find(Text, What) != npos; }

// Leading and trailing spaces and control characters go.
TView Trim(TView S)
{
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
    ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
    --E;
  return S.substr(B, E - B);
}

// Text gathered from pieces of lines, joined with nothing between them; a single piece is
// kept as a view and copied only when a second one arrives.
class TPieces {
public:
  void Clear()
  {
    FCount = 0;
    FFirst = {};
    FBuf.clear();
  }
  void Add(TView Piece)
  {
    if (FCount == 0)
      FFirst = Piece;
    else {
      if (FCount == 1)
        FBuf.assign(FFirst.data(), FFirst.size());
      FBuf.append(Piece.data(), Piece.size());
    }
    ++FCount;
  }
  TView Text() const { return FCount <= 1 ? FFirst : TView(FBuf); }
  // Whether Text() points into this object's own buffer, which the next Clear() reuses.
  bool Owned() const { return FCount > 1; }

private:
  size_t FCount = 0;
  TView FFirst;
  std::string FBuf;
};

void AppendSpaced(std::string &Acc, TView S)
{
  if (!Acc.empty() && Acc.back() != ' ')
    Acc.push_back(' ');
  Acc.append(S.data(), S.size());
}

// ---- steps of the rebuild, on views ----

bool SplitHeadV(TViews &Lines, TViews &Head, TArena &Arena)
{
  int State = 0; // 0 looking for the rss tag, 1 in the rss tag's text, 2 in the channel tag, 3 done
  std::string Acc;
  size_t I = 0;
  TView Last;
  // Empty lines met on the way are deleted along with the walked lines at the end.
  while (State < 3 && I < Lines.size()) {
    TView L = Lines[I];
    if (L.empty()) {
      ++I;
      continue;
    }
    if (State == 0) {
      const size_t P = Find(L, "<rss");
      if (P != npos) {
        if (P > 0)
          Head.push_back(L.substr(0, P));
        L.remove_prefix(P);
        State = 1;
      } else {
        Head.push_back(L);
      }
    }
    if (State == 1) {
      const size_t P = Find(L, "<channel");
      if (P != npos) {
        if (P > 0)
          AppendSpaced(Acc, L.substr(0, P));
        L.remove_prefix(P);
        Head.push_back(Arena.Keep(std::move(Acc)));
        Acc.clear();
        State = 2;
      } else {
        AppendSpaced(Acc, L);
        L = {};
      }
    }
    if (State == 2) {
      const size_t P = FindChar(L, '>');
      if (P != npos) {
        AppendSpaced(Acc, L.substr(0, P + 1));
        L.remove_prefix(P + 1);
        Head.push_back(Arena.Keep(std::move(Acc)));
        Acc.clear();
        State = 3;
      } else {
        AppendSpaced(Acc, L);
        L = {};
      }
    }
    Last = L;
    ++I;
  }
  Lines.erase(Lines.begin(), Lines.begin() + static_cast<std::ptrdiff_t>(I));
  if (State == 3 && !Last.empty())
    Lines.insert(Lines.begin(), Last);
  return State == 3;
}

// Moves every element Name out of Lines into Out as its opening tag, its trimmed content on one
// line and its closing tag. The lines before an element are final once the element has started,
// so the walk needs no deletions: it writes the kept lines to a new list. The lines of an element
// still open at the end stay, as far as they were cut.
bool ExtractElementsV(const std::string &Name, TViews &Lines, TViews &Out, TArena &Arena)
{
  const std::string Open = "<" + Name, Close = "</" + Name;
  const TView OpenTag = Arena.Keep("<" + Name + ">"), CloseTag = Arena.Keep("</" + Name + ">");
  TViews Rest;
  Rest.reserve(Lines.size());
  TViews Pending; // the cut lines of the element being read
  TPieces Content;
  int State = 0; // 0 outside, 1 in the opening tag, 2 in the content, 3 in the closing tag
  bool Any = false;
  for (TView L : Lines) {
    for (;;) {
      if (L.empty())
        break; // an empty line is deleted
      if (State == 0) {
        const size_t P = Find(L, Open);
        if (P == npos) {
          Rest.push_back(L);
          break;
        }
        if (P > 0) {
          Rest.push_back(Trim(L.substr(0, P)));
          L.remove_prefix(P);
        }
        Pending.clear();
        State = 1;
        continue; // the same line again
      }
      if (State == 1) {
        const size_t P = FindChar(L, '>');
        if (P == npos) {
          Pending.push_back(L);
          break;
        }
        L.remove_prefix(P + 1);
        Out.push_back(OpenTag);
        State = 2;
      }
      if (State == 2) {
        const size_t P = Find(L, Close);
        if (P == npos) {
          Content.Add(L);
          Pending.push_back(L);
          break;
        }
        Content.Add(L.substr(0, P));
        L.remove_prefix(P);
        const TView Text = Trim(Content.Text());
        Out.push_back(Content.Owned() ? Arena.Keep(std::string(Text)) : Text);
        State = 3;
      }
      // State 3
      const size_t P = FindChar(L, '>');
      if (P == npos) {
        Pending.push_back(L);
        break;
      }
      L.remove_prefix(P + 1);
      Out.push_back(CloseTag);
      Content.Clear();
      Pending.clear();
      State = 0;
      Any = true;
      if (L.empty())
        break;
      L = Trim(L); // what followed the element, examined again
    }
  }
  if (State != 0)
    Rest.insert(Rest.end(), Pending.begin(), Pending.end());
  Lines.swap(Rest);
  return Any;
}

std::string Escape(TView S)
{
  std::string Out;
  Out.reserve(S.size() + S.size() / 8);
  for (char C : S) {
    switch (C) {
    case '&': Out += "&amp;"; break;
    case '<': Out += "&lt;"; break;
    case '>': Out += "&gt;"; break;
    case '\'': Out += "&apos;"; break;
    case '"': Out += "&quot;"; break;
    default: Out.push_back(C);
    }
  }
  return Out;
}

// One entity replaced everywhere, in place; the inserted character is not rescanned.
void UnescapeOne(std::string &S, TView Entity, char C)
{
  size_t P = Find(S, Entity);
  if (P == npos)
    return;
  size_t W = P;
  while (P != npos) {
    S[W++] = C;
    size_t From = P + Entity.size();
    P = Find(S, Entity, From);
    const size_t End = P == npos ? S.size() : P;
    std::memmove(&S[W], S.data() + From, End - From);
    W += End - From;
  }
  S.resize(W);
}

// The entities one after another, "&amp;" first, so "&amp;lt;" gives "<".
void Unescape(std::string &S)
{
  if (S.find('&') == std::string::npos)
    return;
  UnescapeOne(S, "&amp;", '&');
  UnescapeOne(S, "&lt;", '<');
  UnescapeOne(S, "&gt;", '>');
  UnescapeOne(S, "&apos;", '\'');
  UnescapeOne(S, "&quot;", '"');
}

bool HoldsXmlEntity(TView S)
{
  for (size_t P = FindChar(S, '&'); P != npos; P = FindChar(S, '&', P + 1)) {
    const TView R = S.substr(P);
    if (R.compare(0, 5, "&amp;") == 0 || R.compare(0, 4, "&lt;") == 0 || R.compare(0, 4, "&gt;") == 0 ||
        R.compare(0, 6, "&apos;") == 0 || R.compare(0, 6, "&quot;") == 0)
      return true;
  }
  return false;
}

std::string EscapeText(TView Text)
{
  const bool Cdata = Contains(Text, CdataOpen);
  std::string Result;
  Result.reserve(Text.size() + 16);
  size_t Pos = 0;
  for (;;) {
    const size_t Q = Find(Text, CdataOpen, Pos);
    const TView Outside = Text.substr(Pos, (Q == npos ? Text.size() : Q) - Pos);
    if (!Outside.empty()) {
      if (Cdata) {
        std::string Part(Outside);
        Unescape(Part);
        Result += Part;
      } else if (!HoldsXmlEntity(Outside)) {
        Result += Escape(Outside);
      } else {
        Result.append(Outside.data(), Outside.size());
      }
    }
    if (Q == npos)
      break;
    Pos = Q;
    const size_t E = Find(Text, CdataClose, Pos);
    if (E == npos) {
      Pos += 2; // only "<!" goes; the rest is taken as outside text
      continue;
    }
    std::string Part(Text.substr(Pos + CdataOpen.size(), E - Pos - CdataOpen.size()));
    Unescape(Part);
    Result += Part;
    Pos = E + CdataClose.size();
    if (Pos >= Text.size())
      break;
  }
  if (Result.find("&amp;#") != std::string::npos)
    Result = ReplaceAll(Result, "&amp;#", "&#");
  if (Cdata)
    return std::string(CdataOpen) + Result + std::string(CdataClose);
  return Result;
}

struct TTags {
  const char *const *Names;
  size_t Count;
  const char *const *begin() const { return Names; }
  const char *const *end() const { return Names + Count; }
};

template <size_t N>
constexpr TTags Table(const char *const (&Names)[N])
{
  return {Names, N};
}

bool NormalizeChildrenV(TTags Tags, TViews &Lines, TArena &Arena)
{
  std::vector<std::string> New;
  for (const char *Tag : Tags) {
    const std::string Open = std::string("<") + Tag, Close = std::string("</") + Tag;
    int State = 0; // 0 looking, 2 in the opening tag, 3 in the content, 4 done
    size_t Start = 0;
    TPieces Content;
    for (size_t I = 0; I < Lines.size() && State != 4; ++I) {
      const TView L = Lines[I];
      if (State == 0) {
        const size_t P = Find(L, Open);
        if (P == npos)
          continue;
        Start = P;
        State = 2;
      }
      if (State == 2) {
        const size_t Q = FindChar(L, '>', Start);
        if (Q == npos) {
          Start = 0;
          continue;
        }
        Content.Clear();
        State = 3;
        if (Q + 1 == L.size()) {
          Start = 0;
          continue;
        }
        Start = Q + 1;
      }
      // State 3
      const size_t R = Find(L, Close, Start);
      if (R != npos) {
        Content.Add(L.substr(Start, R - Start));
        const TView Text = Trim(Content.Text());
        std::string Line;
        Line.reserve(Text.size() + 2 * std::strlen(Tag) + 5);
        Line.append("<").append(Tag).append(">").append(Text.data(), Text.size()).append("</").append(Tag).append(">");
        New.push_back(std::move(Line));
        State = 4;
      } else {
        Content.Add(L.substr(Start));
        Start = 0;
      }
    }
  }

  for (const char *Tag : CdataTags) {
    const std::string Open = std::string("<") + Tag + ">", Close = std::string("</") + Tag + ">";
    for (std::string &Line : New) {
      const size_t P = Find(Line, Open);
      if (P == npos || Contains(Line, CdataOpen))
        continue;
      Line.insert(P + Open.size(), CdataOpen.data(), CdataOpen.size());
      const size_t C = Find(Line, Close);
      if (C != npos)
        Line.insert(C, CdataClose.data(), CdataClose.size());
    }
  }

  for (const char *Tag : EscapedTags) {
    const std::string Open = std::string("<") + Tag + ">", Close = std::string("</") + Tag + ">";
    for (std::string &Line : New) {
      const size_t P = Find(Line, Open);
      if (P == npos)
        continue;
      const size_t C = Find(Line, Close);
      if (C == npos)
        continue;
      const size_t S = P + Open.size();
      const TView Inner = C > S ? TView(Line).substr(S, C - S) : TView();
      Line = Open + EscapeText(Inner) + Close;
    }
  }

  Lines.clear();
  for (std::string &Line : New)
    Lines.push_back(Arena.Keep(std::move(Line)));
  return !New.empty();
}

bool RebuildElementListV(const std::string &Name, TTags Tags, TViews &List, TArena &Arena)
{
  const TView OpenTag = Arena.Keep("<" + Name + ">"), CloseTag = Arena.Keep("</" + Name + ">");
  TViews Copy;
  Copy.swap(List);
  List.reserve(Copy.size() / 3 * (Tags.Count + 2) + 2);
  bool Any = false, InBlock = false;
  TViews Block;
  for (TView L : Copy) {
    if (!InBlock) {
      if (Contains(L, OpenTag)) {
        InBlock = true;
        Block.clear();
      }
    } else if (Contains(L, CloseTag)) {
      List.push_back(OpenTag);
      if (NormalizeChildrenV(Tags, Block, Arena))
        Any = true;
      List.insert(List.end(), Block.begin(), Block.end());
      List.push_back(CloseTag);
      InBlock = false;
    } else {
      Block.push_back(L);
    }
  }
  return Any;
}

TViews SplitLinesV(TView Text)
{
  const size_t Nul = FindChar(Text, '\0');
  if (Nul != npos)
    Text = Text.substr(0, Nul);
  TViews Lines;
  size_t I = 0;
  const size_t N = Text.size();
  while (I < N) {
    size_t E = I;
    while (E < N && Text[E] != '\n' && Text[E] != '\r')
      ++E;
    Lines.push_back(Text.substr(I, E - I));
    if (E < N && Text[E] == '\r' && E + 1 < N && Text[E + 1] == '\n')
      ++E;
    I = E + 1;
  }
  return Lines;
}

int RebuildV(TView Text, TLineList &Dest)
{
  TArena Arena;
  TViews Lines = SplitLinesV(Text), Head, Items, Images;
  if (!SplitHeadV(Lines, Head, Arena))
    return rcNoRssFormat;
  ExtractElementsV("item", Lines, Items, Arena);
  RebuildElementListV("item", Table(ItemTags), Items, Arena);
  ExtractElementsV("image", Lines, Images, Arena);
  RebuildElementListV("image", Table(ImageTags), Images, Arena);
  const bool Found = NormalizeChildrenV(Table(ChannelTags), Lines, Arena);
  Dest.reserve(Dest.size() + Head.size() + Lines.size() + Images.size() + Items.size() + 2);
  if (Found)
    for (TView L : Head)
      Dest.emplace_back(L);
  for (const TViews *Part : {&Lines, &Images, &Items})
    for (TView L : *Part)
      Dest.emplace_back(L);
  Dest.emplace_back("</channel>");
  Dest.emplace_back("</rss>");
  return rcOk;
}

TViews ToViews(const TLineList &Lines) { return TViews(Lines.begin(), Lines.end()); }

TLineList ToLines(const TViews &Views) { return TLineList(Views.begin(), Views.end()); }

// Calls a step on views for a list of strings, giving the tests the step's own signature.
template <typename TStep>
bool OnLines(TLineList &Lines, TLineList *Out, TStep Step)
{
  TArena Arena;
  TViews V = ToViews(Lines), O;
  if (Out)
    O = ToViews(*Out);
  const bool Result = Step(V, O, Arena);
  // Both lists may view into the other's old strings: build both before assigning either.
  TLineList NewLines = ToLines(V), NewOut = ToLines(O);
  Lines.swap(NewLines);
  if (Out)
    Out->swap(NewOut);
  return Result;
}

class TFileDescriptor {
public:
  explicit TFileDescriptor(int Fd) : FFd(Fd) {}
  ~TFileDescriptor()
  {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFileDescriptor(const TFileDescriptor &) = delete;
  TFileDescriptor &operator=(const TFileDescriptor &) = delete;
  int Get() const { return FFd; }

private:
  int FFd;
};

[[noreturn]] void RaiseFileError(const char *What, const std::string &FileName, int Error)
{
  throw EFileError(std::string(What) + " \"" + FileName + "\". " + std::strerror(Error));
}

} // namespace

std::string DecodeCharRefs(const std::string &Text)
{
  std::string Result = Text;
  detail::DecodeCharRefsInPlace(Result, std::string::npos);
  return Result;
}

int CheckRssFile(const std::string &FileName, TLineList &Dest)
{
  struct stat Info;
  if (::stat(FileName.c_str(), &Info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || FileName.empty())
      return rcFileNotFound;
    RaiseFileError("Cannot open file", FileName, errno);
  }
  if (S_ISDIR(Info.st_mode))
    return rcFileNotFound;

  TFileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (File.Get() < 0)
    RaiseFileError("Cannot open file", FileName, errno);
  std::string Text;
  if (S_ISREG(Info.st_mode) && Info.st_size > 0)
    Text.reserve(static_cast<size_t>(Info.st_size) + 1);
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = ::read(File.Get(), Buffer, sizeof Buffer);
    if (Got < 0) {
      if (errno == EINTR)
        continue;
      RaiseFileError("Cannot read file", FileName, errno);
    }
    if (Got == 0)
      break;
    Text.append(Buffer, static_cast<size_t>(Got));
  }
  return RebuildV(Text, Dest);
}

namespace detail {

int RebuildRssText(const std::string &Text, TLineList &Dest) { return RebuildV(Text, Dest); }

TLineList SplitTextLines(const std::string &Text) { return ToLines(SplitLinesV(Text)); }

bool SplitHead(TLineList &Lines, TLineList &Head)
{
  return OnLines(Lines, &Head, [](TViews &L, TViews &H, TArena &A) { return SplitHeadV(L, H, A); });
}

bool ExtractElements(const std::string &Name, TLineList &Lines, TLineList &Out)
{
  return OnLines(Lines, &Out, [&](TViews &L, TViews &O, TArena &A) { return ExtractElementsV(Name, L, O, A); });
}

namespace {

std::vector<const char *> TagPointers(const std::vector<std::string> &Tags)
{
  std::vector<const char *> P;
  for (const std::string &T : Tags)
    P.push_back(T.c_str());
  return P;
}

} // namespace

bool RebuildElementList(const std::string &Name, const std::vector<std::string> &Tags, TLineList &List)
{
  const std::vector<const char *> P = TagPointers(Tags);
  return OnLines(List, nullptr, [&](TViews &L, TViews &, TArena &A) {
    return RebuildElementListV(Name, TTags{P.data(), P.size()}, L, A);
  });
}

bool NormalizeChildren(const std::vector<std::string> &Tags, TLineList &Lines)
{
  const std::vector<const char *> P = TagPointers(Tags);
  return OnLines(Lines, nullptr,
                 [&](TViews &L, TViews &, TArena &A) { return NormalizeChildrenV(TTags{P.data(), P.size()}, L, A); });
}

std::string EscapeElementText(const std::string &Text) { return EscapeText(Text); }

void AppendWithSpace(std::string &Acc, const std::string &S)
{
  if (Acc.empty())
    Acc = S;
  else
    AppendSpaced(Acc, S);
}

} // namespace detail

} // namespace vesk
