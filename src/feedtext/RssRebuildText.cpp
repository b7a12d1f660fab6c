// The repair of an element's text in the rebuild: escaping, CDATA unwrapping, entities.
#include "feedtext/RssRebuild.h"

#include "feedtext/HtmlConvert.h"

namespace vesk {
namespace rebuild {

namespace {

void AppendEscaped(std::string &Out, TView S) {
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
}

// One entity replaced everywhere, in place; the inserted character is not rescanned.
void UnescapeOne(std::string &S, TView Entity, char C) {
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
void Unescape(std::string &S) {
  if (S.find('&') == std::string::npos)
    return;
  UnescapeOne(S, "&amp;", '&');
  UnescapeOne(S, "&lt;", '<');
  UnescapeOne(S, "&gt;", '>');
  UnescapeOne(S, "&apos;", '\'');
  UnescapeOne(S, "&quot;", '"');
}

bool HoldsXmlEntity(TView S) {
  for (size_t P = FindChar(S, '&'); P != npos; P = FindChar(S, '&', P + 1)) {
    const TView R = S.substr(P);
    if (R.compare(0, 5, "&amp;") == 0 || R.compare(0, 4, "&lt;") == 0 || R.compare(0, 4, "&gt;") == 0 ||
        R.compare(0, 6, "&apos;") == 0 || R.compare(0, 6, "&quot;") == 0)
      return true;
  }
  return false;
}

} // namespace

// Appends the repaired form of an element's text to Result.
void AppendEscapedText(std::string &Result, TView Text) {
  thread_local std::string Part;
  const bool Cdata = Contains(Text, CdataOpen);
  const size_t Begin = Result.size();
  if (Cdata)
    Result.append(CdataOpen.data(), CdataOpen.size());
  size_t Pos = 0;
  bool CloseMissing = false; // once no "]]>" follows, none follows any later "<![CDATA[" either
  for (;;) {
    const size_t Q = Find(Text, CdataOpen, Pos);
    const TView Outside = Text.substr(Pos, (Q == npos ? Text.size() : Q) - Pos);
    if (!Outside.empty()) {
      if (Cdata) {
        Part.assign(Outside.data(), Outside.size());
        Unescape(Part);
        Result += Part;
      } else if (!HoldsXmlEntity(Outside)) {
        AppendEscaped(Result, Outside);
      } else {
        Result.append(Outside.data(), Outside.size());
      }
    }
    if (Q == npos)
      break;
    Pos = Q;
    const size_t E = CloseMissing ? npos : Find(Text, CdataClose, Pos);
    if (E == npos) {
      CloseMissing = true;
      Pos += 2; // only "<!" goes; the rest is taken as outside text
      continue;
    }
    Part.assign(Text.data() + Pos + CdataOpen.size(), E - Pos - CdataOpen.size());
    Unescape(Part);
    Result += Part;
    Pos = E + CdataClose.size();
    if (Pos >= Text.size())
      break;
  }
  // Numeric references survive the escaping; double-escaped ones become real ones.
  const size_t From = Begin + (Cdata ? CdataOpen.size() : 0);
  if (Find(Result, "&amp;#", From) != npos) {
    Part.assign(Result, From, std::string::npos);
    Result.resize(From);
    Result += ReplaceAll(Part, "&amp;#", "&#");
  }
  if (Cdata)
    Result.append(CdataClose.data(), CdataClose.size());
  ReleaseIfLarge(Part);
}

std::string EscapeText(TView Text) {
  std::string Result;
  AppendEscapedText(Result, Text);
  return Result;
}

} // namespace rebuild
} // namespace vesk
