// The steps of the feed rebuild on views: the head split, the element extraction, the children's
// normal form and the whole rebuild; each step walks its lines once, front to back, which keeps
// the whole rebuild linear in the size of the feed. Also the steps on line lists for the tests.
#include "feedtext/RssCheck.h"
#include "feedtext/RssRebuild.h"
#include "feedtext/RssEnclosures.h"

#include <cstdint>

namespace vesk {
namespace rebuild {

namespace {

const char *const ChannelTags[] = {"title", "link", "description", "language", "lastBuildDate", "copyright", "TTL"};
const char *const ImageTags[] = {"url", "title", "link", "description"};
// guid comes last: it only names the item for the reader's memory and is never shown.
const char *const ItemTags[] = {"title", "description", "link", "pubDate", "category", "guid"};
const char *const CdataTags[] = {"link", "url"};
const char *const EscapedTags[] = {"title", "description", "category", "copyright", "guid"};

// ---- steps of the rebuild, on views ----

// Reads lines from Source up to the channel's opening tag. On success Rest is what followed
// that tag's ">" on its line (empty if nothing), and Source holds the lines after it.
template <typename TSource> bool SplitHeadV(TSource &Source, TViews &Head, TArena &Arena, TView &Rest) {
  int State = 0; // 0 looking for the rss tag, 1 in the rss tag's text, 2 in the channel tag, 3 done
  std::string Acc;
  TView Last;
  TView L;
  // Empty lines met on the way are deleted along with the walked lines.
  while (State < 3 && Source.Next(L)) {
    if (L.empty())
      continue;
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
        Head.push_back(Arena.Keep(Acc));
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
        Head.push_back(Arena.Keep(Acc));
        Acc.clear();
        State = 3;
      } else {
        AppendSpaced(Acc, L);
        L = {};
      }
    }
    Last = L;
  }
  Rest = State == 3 ? Last : TView();
  return State == 3;
}

// Moves every element Name out of the lines of Source, handing each to Sink as its opening tag
// (Open), its content joined and trimmed (Content; the view lasts until Close) and its closing
// tag (Close); the lines kept go to Rest. The lines before an element are final once the element
// has started, so the walk needs no deletions. The lines of an element still open at the end
// stay, as far as they were cut.
template <typename TSource, typename TSink>
bool ExtractElementsV(const std::string &Name, TSource &Source, TViews &Rest, TSink &Sink) {
  const std::string Open = "<" + Name, Close = "</" + Name;
  TViews Pending; // the cut lines of the element being read
  TPieces Content;
  int State = 0; // 0 outside, 1 in the opening tag, 2 in the content, 3 in the closing tag
  bool Any = false;
  for (TView L; Source.Next(L);) {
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
        Sink.Open();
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
        Sink.Content(Trim(Content.Text()), Content.Owned());
        State = 3;
      }
      // State 3
      const size_t P = FindChar(L, '>');
      if (P == npos) {
        Pending.push_back(L);
        break;
      }
      L.remove_prefix(P + 1);
      Sink.Close();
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
  return Any;
}

// An element name with the search texts made from it.
struct TTag {
  std::string Name, Start, End, OpenTag, CloseTag; // "<n", "</n", "<n>", "</n>"
  explicit TTag(const std::string &N)
      : Name(N), Start("<" + N), End("</" + N), OpenTag(Start + ">"), CloseTag(End + ">") {}
};

using TTags = std::vector<TTag>;

TTags MakeTags(const char *const *Names, size_t Count) {
  TTags Tags;
  for (size_t I = 0; I < Count; ++I)
    Tags.emplace_back(Names[I]);
  return Tags;
}

const TTags &Table(const char *const *Names) {
  // One set per table; the tables are few and fixed.
  static const TTags ChannelSet = MakeTags(ChannelTags, std::size(ChannelTags));
  static const TTags ImageSet = MakeTags(ImageTags, std::size(ImageTags));
  static const TTags ItemSet = MakeTags(ItemTags, std::size(ItemTags));
  static const TTags CdataSet = MakeTags(CdataTags, std::size(CdataTags));
  static const TTags EscapedSet = MakeTags(EscapedTags, std::size(EscapedTags));
  if (Names == ChannelTags)
    return ChannelSet;
  if (Names == ImageTags)
    return ImageSet;
  if (Names == ItemTags)
    return ItemSet;
  if (Names == CdataTags)
    return CdataSet;
  return EscapedSet;
}

constexpr uint32_t CdataBit = 1u << 31;

// Which of the opening tags of the two repair tables (bits in table order, CDATA tables first)
// and whether "<![CDATA[" occur in Line.
uint32_t OpeningsIn(TView Line, const TTags &Cdata, const TTags &Escaped) {
  uint32_t Present = 0;
  for (size_t P = FindChar(Line, '<'); P != npos; P = FindChar(Line, '<', P + 1)) {
    const TView At = Line.substr(P);
    if (StartsWith(At, CdataOpen))
      Present |= CdataBit;
    size_t Bit = 0;
    for (const TTags *Table : {&Cdata, &Escaped})
      for (const TTag &Tag : *Table) {
        if (StartsWith(At, Tag.OpenTag))
          Present |= 1u << Bit;
        ++Bit;
      }
  }
  return Present;
}

// Appends to Out one line for each tag of Tags found in Lines (Count lines), in Tags order, with
// links wrapped in CDATA and texts repaired. True if it found at least one element.
bool NormalizeChildrenV(const TTags &Tags, const TView *Lines, size_t Count, TLineList &Out) {
  thread_local std::string Scratch; // its buffer is reused from call to call
  thread_local std::vector<size_t> FirstStart;
  thread_local std::vector<const TTag *> Plain; // per new line: its tag when its text holds no "<"
  const size_t First = Out.size();
  // A single line (an item's or image's content) is swept once for the first place of every tag
  // instead of once per tag.
  if (Count == 1) {
    FirstStart.assign(Tags.size(), npos);
    const TView L = Lines[0];
    size_t Missing = Tags.size();
    for (size_t P = FindChar(L, '<'); P != npos && Missing > 0; P = FindChar(L, '<', P + 1)) {
      const TView At = L.substr(P);
      for (size_t T = 0; T < Tags.size(); ++T)
        if (FirstStart[T] == npos && StartsWith(At, Tags[T].Start)) {
          FirstStart[T] = P;
          --Missing;
        }
    }
  }
  Plain.clear();
  for (size_t T = 0; T < Tags.size(); ++T) {
    const TTag &Tag = Tags[T];
    int State = 0; // 0 looking, 2 in the opening tag, 3 in the content, 4 done
    size_t Start = 0;
    TPieces Content;
    for (size_t I = 0; I < Count && State != 4; ++I) {
      const TView L = Lines[I];
      if (State == 0) {
        const size_t P = Count == 1 ? FirstStart[T] : Find(L, Tag.Start);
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
      const size_t R = Find(L, Tag.End, Start);
      if (R != npos) {
        Content.Add(L.substr(Start, R - Start));
        const TView Text = Trim(Content.Text());
        std::string &Line = Out.emplace_back();
        Line.reserve(Text.size() + Tag.OpenTag.size() + Tag.CloseTag.size());
        Line.append(Tag.OpenTag).append(Text.data(), Text.size()).append(Tag.CloseTag);
        // Without a "<" in its text, the line's only tags are its own two.
        Plain.push_back(FindChar(Text, '<') == npos ? &Tag : nullptr);
        State = 4;
      } else {
        Content.Add(L.substr(Start));
        Start = 0;
      }
    }
  }

  const TTags &Cdata = Table(CdataTags), &Escaped = Table(EscapedTags);
  for (size_t K = First; K < Out.size(); ++K) {
    if (!Plain[K - First])
      continue;
    // The repairs below come down to the line's own tag: a link is wrapped, a text escaped.
    std::string &Line = Out[K];
    const TTag &Own = *Plain[K - First];
    if (std::any_of(Cdata.begin(), Cdata.end(), [&](const TTag &T) { return T.Name == Own.Name; })) {
      Line.insert(Own.OpenTag.size(), CdataOpen.data(), CdataOpen.size());
      Line.insert(Line.size() - Own.CloseTag.size(), CdataClose.data(), CdataClose.size());
    } else if (std::any_of(Escaped.begin(), Escaped.end(), [&](const TTag &T) { return T.Name == Own.Name; })) {
      const TView Inner =
          TView(Line).substr(Own.OpenTag.size(), Line.size() - Own.OpenTag.size() - Own.CloseTag.size());
      Scratch.assign(Own.OpenTag);
      AppendEscapedText(Scratch, Inner);
      Scratch.append(Own.CloseTag);
      Line.swap(Scratch);
    }
  }

  // Other lines: each repair looks for its tags, judged from one sweep of the line's "<" that
  // is made again whenever a repair has changed the line.
  for (size_t K = First; K < Out.size(); ++K) {
    if (Plain[K - First])
      continue;
    std::string &Line = Out[K];
    uint32_t Present = OpeningsIn(Line, Cdata, Escaped);
    for (size_t T = 0; T < Cdata.size(); ++T) {
      if (!(Present & (1u << T)) || (Present & CdataBit))
        continue;
      const TTag &Tag = Cdata[T];
      Line.insert(Find(Line, Tag.OpenTag) + Tag.OpenTag.size(), CdataOpen.data(), CdataOpen.size());
      const size_t C = Find(Line, Tag.CloseTag);
      if (C != npos)
        Line.insert(C, CdataClose.data(), CdataClose.size());
      Present = OpeningsIn(Line, Cdata, Escaped);
    }
    for (size_t T = 0; T < Escaped.size(); ++T) {
      if (!(Present & (1u << (Cdata.size() + T))))
        continue;
      const TTag &Tag = Escaped[T];
      const size_t C = Find(Line, Tag.CloseTag);
      if (C == npos)
        continue;
      const size_t S = Find(Line, Tag.OpenTag) + Tag.OpenTag.size();
      const TView Inner = C > S ? TView(Line).substr(S, C - S) : TView();
      Scratch.assign(Tag.OpenTag);
      AppendEscapedText(Scratch, Inner);
      Scratch.append(Tag.CloseTag);
      Line.swap(Scratch);
      Present = OpeningsIn(Line, Cdata, Escaped);
    }
  }
  ReleaseIfLarge(Scratch);
  return Out.size() > First;
}

bool IsGuidLine(TView Line) { return StartsWith(Line, TView("<guid")); }

// "<guid>" text "</guid>" whose text is printable ASCII with no markup and no character reference.
bool IsPlainGuidLine(TView Line) {
  const TView Open("<guid>"), Close("</guid>");
  if (Line.size() < Open.size() + Close.size() || !StartsWith(Line, Open) ||
      Line.substr(Line.size() - Close.size()) != Close)
    return false;
  const TView Text = Line.substr(Open.size(), Line.size() - Open.size() - Close.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (C < 0x20 || C > 0x7E || C == '<' || C == '>' || (C == '&' && I + 1 < Text.size() && Text[I + 1] == '#'))
      return false;
  }
  return true;
}

// Rebuilds the elements that ExtractElements hands over, each as its opening tag, its kept
// children and its closing tag, straight into the output lines.
class TElementRebuilder {
public:
  TElementRebuilder(const std::string &Name, const TTags &Tags, TLineList &Out, bool Enclosures = false)
      : FOpenTag("<" + Name + ">"), FCloseTag("</" + Name + ">"), FTags(Tags), FOut(Out), FEnclosures(Enclosures) {}
  void Open() {}
  void Content(TView Text, bool) { FContent = Text; }
  void Close() {
    FOut.push_back(FOpenTag);
    const size_t First = FOut.size();
    NormalizeChildrenV(FTags, &FContent, 1, FOut);
    // A guid only names the item for the reader's memory: it stays only in a form that can never
    // make the document fail to load, and on its own it is no element found.
    if (FOut.size() > First && IsGuidLine(FOut.back()) && !IsPlainGuidLine(FOut.back()))
      FOut.pop_back();
    const size_t Kept = FOut.size() - First;
    if (Kept > 1 || (Kept == 1 && !IsGuidLine(FOut.back())))
      FAny = true;
    // An item's files follow its texts; alone they are no element found.
    if (FEnclosures)
      AppendEnclosureLines(FContent, FOut);
    FOut.push_back(FCloseTag);
  }
  bool Any() const { return FAny; }

private:
  std::string FOpenTag, FCloseTag;
  const TTags &FTags;
  TLineList &FOut;
  TView FContent;
  bool FEnclosures;
  bool FAny = false;
};

// The element list as three lines per element (what a list rebuild reads).
class TElementLister {
public:
  TElementLister(const std::string &Name, TViews &Out, TArena &Arena)
      : FOpenTag(Arena.Keep("<" + Name + ">")), FCloseTag(Arena.Keep("</" + Name + ">")), FOut(Out), FArena(Arena) {}
  void Open() { FOut.push_back(FOpenTag); }
  void Content(TView Text, bool Owned) { FOut.push_back(Owned ? FArena.Keep(Text) : Text); }
  void Close() { FOut.push_back(FCloseTag); }

private:
  TView FOpenTag, FCloseTag;
  TViews &FOut;
  TArena &FArena;
};

bool RebuildElementListV(const std::string &Name, const TTags &Tags, const TViews &List, TLineList &Out) {
  const std::string OpenTag = "<" + Name + ">", CloseTag = "</" + Name + ">";
  bool Any = false, InBlock = false;
  TViews Block;
  for (TView L : List) {
    if (!InBlock) {
      if (Contains(L, OpenTag)) {
        InBlock = true;
        Block.clear();
      }
    } else if (Contains(L, CloseTag)) {
      Out.push_back(OpenTag);
      if (NormalizeChildrenV(Tags, Block.data(), Block.size(), Out))
        Any = true;
      Out.push_back(CloseTag);
      InBlock = false;
    } else {
      Block.push_back(L);
    }
  }
  return Any;
}

} // namespace

int RebuildText(TView Text, TLineList &Dest) {
  TArena Arena;
  TTextSource Source(Text);
  TViews Head;
  TView AfterHead;
  if (!SplitHeadV(Source, Head, Arena, AfterHead))
    return rcNoRssFormat;
  // The items, the bulk of the output, go straight into Dest; what precedes them in the rebuilt
  // document (head, channel elements, images) is known only afterwards and is put before them.
  // The reserve is a guess that spares most regrowth of a large list.
  const size_t Base = Dest.size();
  Dest.reserve(Base + Text.size() / 48 + 16);
  TPrependSource<TTextSource> Body(AfterHead, !AfterHead.empty(), Source);
  TViews Lines; // the body without its items, then without its images
  TElementRebuilder ItemRebuilder("item", Table(ItemTags), Dest, true);
  ExtractElementsV("item", Body, Lines, ItemRebuilder);
  TLineList Front;
  TViews Channel;
  TListSource LinesSource(Lines);
  TElementRebuilder ImageRebuilder("image", Table(ImageTags), Front);
  ExtractElementsV("image", LinesSource, Channel, ImageRebuilder);
  TLineList ChannelLines;
  if (NormalizeChildrenV(Table(ChannelTags), Channel.data(), Channel.size(), ChannelLines))
    ChannelLines.insert(ChannelLines.begin(), Head.begin(), Head.end());
  Front.insert(Front.begin(), std::make_move_iterator(ChannelLines.begin()),
               std::make_move_iterator(ChannelLines.end()));
  Dest.reserve(Dest.size() + Front.size() + 2);
  Dest.insert(Dest.begin() + static_cast<std::ptrdiff_t>(Base), std::make_move_iterator(Front.begin()),
              std::make_move_iterator(Front.end()));
  Dest.emplace_back("</channel>");
  Dest.emplace_back("</rss>");
  return rcOk;
}

} // namespace rebuild

namespace {

using namespace rebuild;

TViews ToViews(const TLineList &Lines) { return TViews(Lines.begin(), Lines.end()); }

TLineList ToLines(const TViews &Views) { return TLineList(Views.begin(), Views.end()); }

// Calls a step on views for a list of strings, giving the tests the step's own signature.
template <typename TStep> bool OnLines(TLineList &Lines, TLineList *Out, TStep Step) {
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

} // namespace

namespace detail {

bool SplitHead(TLineList &Lines, TLineList &Head) {
  return OnLines(Lines, &Head, [](TViews &L, TViews &H, TArena &A) {
    TListSource Source(L);
    TView Rest;
    const bool Found = SplitHeadV(Source, H, A, Rest);
    // The walked lines go; what followed the channel tag becomes the first line.
    TViews Left(L.begin() + static_cast<std::ptrdiff_t>(Source.Index()), L.end());
    if (!Rest.empty())
      Left.insert(Left.begin(), Rest);
    L.swap(Left);
    return Found;
  });
}

bool ExtractElements(const std::string &Name, TLineList &Lines, TLineList &Out) {
  return OnLines(Lines, &Out, [&](TViews &L, TViews &O, TArena &A) {
    TElementLister Lister(Name, O, A);
    TListSource Source(L);
    TViews Rest;
    const bool Any = ExtractElementsV(Name, Source, Rest, Lister);
    L.swap(Rest);
    return Any;
  });
}

namespace {

TTags TagSet(const std::vector<std::string> &Names) {
  TTags Tags;
  for (const std::string &N : Names)
    Tags.emplace_back(N);
  return Tags;
}

} // namespace

bool RebuildElementList(const std::string &Name, const std::vector<std::string> &Tags, TLineList &List) {
  const TViews Copy = ToViews(List);
  TLineList Out;
  const bool Any = RebuildElementListV(Name, TagSet(Tags), Copy, Out);
  List.swap(Out);
  return Any;
}

bool NormalizeChildren(const std::vector<std::string> &Tags, TLineList &Lines) {
  const TViews Copy = ToViews(Lines);
  TLineList Out;
  const bool Any = NormalizeChildrenV(TagSet(Tags), Copy.data(), Copy.size(), Out);
  Lines.swap(Out);
  return Any;
}

std::string EscapeElementText(const std::string &Text) { return EscapeText(Text); }

void AppendWithSpace(std::string &Acc, const std::string &S) {
  if (Acc.empty())
    Acc = S;
  else
    AppendSpaced(Acc, S);
}

} // namespace detail

} // namespace vesk