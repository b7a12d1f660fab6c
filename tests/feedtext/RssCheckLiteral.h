// The pre-check's rules followed literally, line by line (deleting, inserting and restarting as
// they read), as the reference the differential tests of RssCheck_test.cpp compare the rebuild with.
#pragma once

#include "feedtext/HtmlConvert.h"
#include "feedtext/RssCheck.h"
#include "support/LineList.h"

#include <string>
#include <vector>

namespace vesk {
namespace literal {
namespace {

// Turns a feed's text into a list of rebuilt lines by plain, slow steps on strings and line lists,
// so that the result can serve as the expected value in a comparison. Rebuild drives the work: it
// breaks the text into lines, lets SplitHead take those up to the channel tag, pulls out items and
// then images with ExtractElements, and has RebuildElementList and NormalizeChildren rewrite the
// children of each group. The steps edit the line list in place and the next one sees what
// remains, so their order matters. DecodeCharRefs stands apart and works on a single text.
std::string Replace(std::string S, const std::string &Old, const std::string &New) {
  size_t P = 0;
  while ((P = S.find(Old, P)) != std::string::npos) {
    S.replace(P, Old.size(), New);
    // Moving past the inserted text ends the loop even when New contains Old, as with & and &amp;.
    P += New.size();
  }
  return S;
}

std::string Trim(const std::string &S) {
  size_t B = 0, E = S.size();
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and parts of
  // UTF-8 characters would be trimmed as blanks.
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
    ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
    --E;
  return S.substr(B, E - B);
}

// The ampersand has to come first, or Escape would turn a &lt; it had just written into &amp;lt;.
// Unescape runs in the same order, so &amp;lt; becomes &lt; and then < within one call.
const std::pair<const char *, const char *> XmlEscapes[] = {
    {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"'", "&apos;"}, {"\"", "&quot;"}};

std::string Escape(std::string S) {
  for (const auto &E : XmlEscapes)
    S = Replace(S, E.first, E.second);
  return S;
}

std::string Unescape(std::string S) {
  for (const auto &E : XmlEscapes)
    S = Replace(S, E.second, E.first);
  return S;
}

void AppendWithSpace(std::string &Acc, const std::string &S) {
  if (Acc.empty())
    Acc = S;
  else if (Acc.back() == ' ')
    Acc += S;
  else
    Acc += " " + S;
}

// State 0 looks for <rss, 1 for <channel, 2 for the > that closes the channel tag, and 3 means
// done. The ifs follow each other without else, so a single line can pass through several states.
// On false, Lines has already lost the lines read and Head may be partly filled.
bool SplitHead(TLineList &Lines, TLineList &Head) {
  int State = 0;
  std::string Acc, Cur;
  size_t I = 0;
  while (State < 3 && I < Lines.size()) {
    Cur = Lines[I];
    if (Cur.empty()) {
      Lines.erase(Lines.begin() + static_cast<long>(I));
      continue;
    }
    if (State == 0) {
      const size_t P = Cur.find("<rss");
      if (P != std::string::npos) {
        if (P > 0)
          Head.push_back(Cur.substr(0, P));
        Cur.erase(0, P);
        State = 1;
      } else {
        Head.push_back(Cur);
      }
    }
    if (State == 1) {
      const size_t P = Cur.find("<channel");
      if (P != std::string::npos) {
        if (P > 0)
          AppendWithSpace(Acc, Cur.substr(0, P));
        Cur.erase(0, P);
        // Acc holds the rss tag and whatever text came before the channel tag, so
        // <rss>text<channel> gives the head line <rss>text.
        Head.push_back(Acc);
        Acc.clear();
        State = 2;
      } else {
        AppendWithSpace(Acc, Cur);
      }
    }
    if (State == 2) {
      const size_t P = Cur.find('>');
      if (P != std::string::npos) {
        AppendWithSpace(Acc, Cur.substr(0, P + 1));
        Cur.erase(0, P + 1);
        Head.push_back(Acc);
        Acc.clear();
        State = 3;
      } else {
        AppendWithSpace(Acc, Cur);
      }
    }
    ++I;
  }
  // The line with the closing > is erased too; what followed the > survives in Cur and goes back
  // to the front.
  Lines.erase(Lines.begin(), Lines.begin() + static_cast<long>(I));
  if (State == 3 && !Cur.empty())
    Lines.insert(Lines.begin(), Cur);
  return State == 3;
}

// One line's piece of an element's text joined to the text before it: with one space, unless
// either side already has a blank at the join or the piece is empty.
void JoinPiece(std::string &Content, const std::string &Piece) {
  if (Piece.empty())
    return;
  if (!Content.empty() && static_cast<unsigned char>(Content.back()) > ' ' &&
      static_cast<unsigned char>(Piece.front()) > ' ')
    Content += ' ';
  Content += Piece;
}

// Out gets three lines per complete element: the opening tag without attributes, the content and
// the closing tag. The search takes the start of the name, so <items> counts as item. An element
// that is never closed leaves its opening tag in Out without a closing one, and what was not cut
// from it stays in Lines. True means at least one element was complete.
bool ExtractElements(const std::string &Name, TLineList &Lines, TLineList &Out) {
  int State = 0;
  size_t I = 0, First = 0;
  std::string Content;
  bool Result = false;
  while (I < Lines.size()) {
    if (Lines[I].empty()) {
      Lines.erase(Lines.begin() + static_cast<long>(I));
      continue;
    }
    if (State == 0) {
      const size_t P = Lines[I].find("<" + Name);
      if (P == std::string::npos) {
        ++I;
        continue;
      }
      if (P > 0) {
        // The line a <item>b becomes the two lines a and <item>b, so the later erase from First
        // spares the text before the element.
        const std::string Rest = Lines[I].substr(P);
        Lines[I] = Trim(Lines[I].substr(0, P));
        Lines.insert(Lines.begin() + static_cast<long>(I) + 1, Rest);
        ++I;
      }
      First = I;
      State = 1;
      continue;
    }
    if (State == 1) {
      const size_t P = Lines[I].find('>');
      if (P != std::string::npos) {
        Lines[I].erase(0, P + 1);
        Out.push_back("<" + Name + ">");
        State = 2;
      }
    }
    if (State == 2) {
      const size_t P = Lines[I].find("</" + Name);
      if (P == std::string::npos) {
        JoinPiece(Content, Lines[I]);
        ++I;
        continue;
      }
      JoinPiece(Content, Lines[I].substr(0, P));
      Lines[I].erase(0, P);
      Out.push_back(Trim(Content));
      State = 3;
    }
    if (State == 3) {
      const size_t P = Lines[I].find('>');
      if (P != std::string::npos) {
        Lines[I].erase(0, P + 1);
        size_t End = I + 1; // one past the last used line
        if (!Lines[I].empty()) {
          Lines[I] = Trim(Lines[I]);
          // Text after the closing tag is kept by ending the erase before this line. The scan then
          // resumes at First, where that text now stands, and so finds further elements on the
          // same line.
          End = I;
        }
        Lines.erase(Lines.begin() + static_cast<long>(First), Lines.begin() + static_cast<long>(End));
        Out.push_back("</" + Name + ">");
        Content.clear();
        State = 0;
        Result = true;
        I = First;
        continue;
      }
    }
    ++I;
  }
  return Result;
}

// Text with a CDATA marker ends up unescaped inside one section around the whole. Text without one
// is escaped only if it holds none of the five entities: Tom & Jerry becomes Tom &amp; Jerry, but
// one &amp; anywhere leaves the other ampersands bare.
std::string EscapeElementText(const std::string &Text) {
  const bool Cdata = Text.find("<![CDATA[") != std::string::npos;
  std::string Result, Rest = Text;
  for (;;) {
    const size_t Q = Rest.find("<![CDATA[");
    std::string Part = Rest.substr(0, Q);
    Rest.erase(0, Q == std::string::npos ? Rest.size() : Q);
    if (!Part.empty()) {
      if (Cdata)
        Part = Unescape(Part);
      else {
        bool HasEntity = false;
        for (const auto &E : XmlEscapes)
          HasEntity = HasEntity || Part.find(E.second) != std::string::npos;
        if (!HasEntity)
          Part = Escape(Part);
      }
      Result += Part;
    }
    if (Q == std::string::npos)
      break;
    const size_t E = Rest.find("]]>");
    if (E == std::string::npos) {
      // The section has no end. Dropping <! stops the marker from matching here again, so the loop
      // advances and the rest counts as text starting with [CDATA[.
      Rest.erase(0, 2);
      continue;
    }
    Result += Unescape(Rest.substr(9, E - 9));
    Rest.erase(0, E + 3);
    if (Rest.empty())
      break;
  }
  // Escape has turned &#233; into &amp;#233; because the table knows no character references; this
  // turns it back, and does the same for references that arrived that way.
  Result = Replace(Result, "&amp;#", "&#");
  return Cdata ? "<![CDATA[" + Result + "]]>" : Result;
}

// Each tag is searched from the top of an unchanged copy, so the output follows the order of Tags,
// keeps the first match of each, and can find a link again that lies inside a title. State 2 waits
// for the end of the opening tag, 3 collects text, 4 is done. An unclosed child gives no line.
bool NormalizeChildren(const std::vector<std::string> &Tags, TLineList &Lines) {
  const TLineList Copy = Lines;
  Lines.clear();
  for (const std::string &T : Tags) {
    int State = 0;
    size_t Start = 0, I = 0;
    std::string Content;
    while (I < Copy.size() && State != 4) {
      const std::string &L = Copy[I];
      if (State == 0) {
        const size_t P = L.find("<" + T);
        if (P != std::string::npos) {
          Start = P;
          State = 2;
        }
      }
      if (State == 2) {
        const size_t Q = L.find('>', Start);
        if (Q == std::string::npos) {
          Start = 0;
          ++I;
          continue;
        }
        Content.clear();
        State = 3;
        if (Q == L.size() - 1) {
          Start = 0;
          ++I;
          continue;
        }
        Start = Q + 1;
      }
      if (State == 3) {
        const size_t R = L.find("</" + T, Start);
        if (R != std::string::npos) {
          JoinPiece(Content, L.substr(Start, R - Start));
          Lines.push_back("<" + T + ">" + Trim(Content) + "</" + T + ">");
          State = 4;
        } else {
          JoinPiece(Content, L.substr(Start));
          Start = 0;
        }
      }
      ++I;
    }
  }
  // Links are wrapped before titles are escaped. A link inside a title thus brings a CDATA marker
  // into it, and EscapeElementText then puts the whole title into one section.
  for (const std::string T : {"link", "url"})
    for (std::string &L : Lines) {
      const size_t P = L.find("<" + T + ">");
      if (P == std::string::npos || L.find("<![CDATA[") != std::string::npos)
        continue;
      L.insert(P + T.size() + 2, "<![CDATA[");
      const size_t C = L.find("</" + T + ">");
      if (C != std::string::npos)
        L.insert(C, "]]>");
    }
  for (const std::string T : {"title", "description", "category", "copyright"})
    for (std::string &L : Lines) {
      const std::string O = "<" + T + ">", C = "</" + T + ">";
      const size_t P = L.find(O), Q = L.find(C);
      if (P == std::string::npos || Q == std::string::npos)
        continue;
      const std::string Inner = Q > P + O.size() ? L.substr(P + O.size(), Q - P - O.size()) : "";
      L = O + EscapeElementText(Inner) + C;
    }
  return !Lines.empty();
}

bool RebuildElementList(const std::string &Name, const std::vector<std::string> &Tags, TLineList &List) {
  const TLineList Copy = List;
  List.clear();
  bool Result = false;
  for (size_t I = 0; I < Copy.size(); ++I) {
    if (Copy[I].find("<" + Name + ">") == std::string::npos)
      continue;
    TLineList Block;
    size_t J = I + 1;
    while (J < Copy.size() && Copy[J].find("</" + Name + ">") == std::string::npos)
      Block.push_back(Copy[J++]);
    if (J == Copy.size())
      break;
    List.push_back("<" + Name + ">");
    // The call stands before Result because || would skip it for later blocks once one block had
    // kept a child.
    Result = NormalizeChildren(Tags, Block) || Result;
    List.insert(List.end(), Block.begin(), Block.end());
    List.push_back("</" + Name + ">");
    I = J;
  }
  return Result;
}

int Rebuild(const std::string &Text, TLineList &Dest) {
  TLineList Lines, Head, Items, Images;
  std::string Cur;
  for (size_t I = 0; I < Text.size() && Text[I] != '\0'; ++I) {
    if (Text[I] == '\r' || Text[I] == '\n') {
      Lines.push_back(Cur);
      Cur.clear();
      if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')
        ++I;
    } else {
      Cur += Text[I];
    }
  }
  if (!Cur.empty())
    Lines.push_back(Cur);
  if (!SplitHead(Lines, Head))
    return rcNoRssFormat;
  // Items leave Lines first, then images, so that their titles and links cannot be taken for the
  // channel's own further down.
  ExtractElements("item", Lines, Items);
  RebuildElementList("item", {"title", "description", "link", "pubDate", "category"}, Items);
  ExtractElements("image", Lines, Images);
  RebuildElementList("image", {"url", "title", "link", "description"}, Images);
  if (NormalizeChildren({"title", "link", "description", "language", "lastBuildDate", "copyright", "TTL"}, Lines))
    Dest.insert(Dest.end(), Head.begin(), Head.end());
  for (const TLineList *Part : {&Lines, &Images, &Items})
    Dest.insert(Dest.end(), Part->begin(), Part->end());
  Dest.push_back("</channel>");
  Dest.push_back("</rss>");
  return rcOk;
}

// Each decoded reference restarts the search at the beginning, since its text may complete a new
// one: &#38;#65; becomes &#65; and then A.
std::string DecodeCharRefs(std::string S) {
  size_t From = 0;
  for (;;) {
    const size_t A = S.find("&#", From);
    if (A == std::string::npos)
      return S;
    const size_t Semi = S.find(';', A);
    if (Semi == std::string::npos) {
      From = A + 1;
      continue;
    }
    S = S.substr(0, A) + Utf16ToUtf8(CharRefToText(S.substr(A, Semi - A + 1))) + S.substr(Semi + 1);
    From = 0;
  }
}

} // namespace
} // namespace literal
} // namespace vesk
