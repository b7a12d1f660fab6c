// Markup to plain text and the numeric character reference decoder.
// Every routine works on bytes and in a single pass (or a bounded number of passes), so a text
// of many megabytes full of tags and references converts in linear time.
#include "feedtext/HtmlConvert.h"

#include "support/Errors.h"

#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vesk {

namespace {

struct TEntity {
  const char *Name;
  const char *Ref;
};

// Looked up in this order, first equal entry wins (circ and tilde appear twice; the second
// entries are never reached). nbsp is a plain space and minus the hyphen-minus on purpose.
constexpr TEntity HtmlEntities[] = {
    {"&nbsp;", "&#32;"},     {"&quot;", "&#34;"},     {"&amp;", "&#38;"},      {"&minus;", "&#45;"},
    {"&lt;", "&#60;"},       {"&gt;", "&#62;"},       {"&circ;", "&#136;"},    {"&tilde;", "&#152;"},
    {"&iexcl;", "&#161;"},   {"&curren;", "&#164;"},  {"&cent;", "&#162;"},    {"&pound;", "&#163;"},
    {"&yen;", "&#165;"},     {"&brvbar;", "&#166;"},  {"&sect;", "&#167;"},    {"&uml;", "&#168;"},
    {"&copy;", "&#169;"},    {"&ordf;", "&#170;"},    {"&laquo;", "&#171;"},   {"&not;", "&#172;"},
    {"&shy;", "&#173;"},     {"&reg;", "&#174;"},     {"&trade;", "&#8482;"},  {"&macr;", "&#175;"},
    {"&deg;", "&#176;"},     {"&plusmn;", "&#177;"},  {"&sup2;", "&#178;"},    {"&sup3;", "&#179;"},
    {"&acute;", "&#180;"},   {"&micro;", "&#181;"},   {"&para;", "&#182;"},    {"&middot;", "&#183;"},
    {"&cedil;", "&#184;"},   {"&sup1;", "&#185;"},    {"&ordm;", "&#186;"},    {"&raquo;", "&#187;"},
    {"&frac14;", "&#188;"},  {"&frac12;", "&#189;"},  {"&frac34;", "&#190;"},  {"&iquest;", "&#191;"},
    {"&times;", "&#215;"},   {"&divide;", "&#247;"},  {"&Agrave;", "&#192;"},  {"&Aacute;", "&#193;"},
    {"&Acirc;", "&#194;"},   {"&Atilde;", "&#195;"},  {"&Auml;", "&#196;"},    {"&Aring;", "&#197;"},
    {"&AElig;", "&#198;"},   {"&Ccedil;", "&#199;"},  {"&Egrave;", "&#200;"},  {"&Eacute;", "&#201;"},
    {"&Ecirc;", "&#202;"},   {"&Euml;", "&#203;"},    {"&Igrave;", "&#204;"},  {"&Iacute;", "&#205;"},
    {"&Icirc;", "&#206;"},   {"&Iuml;", "&#207;"},    {"&ETH;", "&#208;"},     {"&Ntilde;", "&#209;"},
    {"&Ograve;", "&#210;"},  {"&Oacute;", "&#211;"},  {"&Ocirc;", "&#212;"},   {"&Otilde;", "&#213;"},
    {"&Ouml;", "&#214;"},    {"&Oslash;", "&#216;"},  {"&Ugrave;", "&#217;"},  {"&Uacute;", "&#218;"},
    {"&Ucirc;", "&#219;"},   {"&Uuml;", "&#220;"},    {"&Yacute;", "&#221;"},  {"&THORN;", "&#222;"},
    {"&szlig;", "&#223;"},   {"&agrave;", "&#224;"},  {"&aacute;", "&#225;"},  {"&acirc;", "&#226;"},
    {"&atilde;", "&#227;"},  {"&auml;", "&#228;"},    {"&aring;", "&#229;"},   {"&aelig;", "&#230;"},
    {"&ccedil;", "&#231;"},  {"&egrave;", "&#232;"},  {"&eacute;", "&#233;"},  {"&ecirc;", "&#234;"},
    {"&euml;", "&#235;"},    {"&igrave;", "&#236;"},  {"&iacute;", "&#237;"},  {"&icirc;", "&#238;"},
    {"&iuml;", "&#239;"},    {"&eth;", "&#240;"},     {"&ntilde;", "&#241;"},  {"&ograve;", "&#242;"},
    {"&oacute;", "&#243;"},  {"&ocirc;", "&#244;"},   {"&otilde;", "&#245;"},  {"&ouml;", "&#246;"},
    {"&oslash;", "&#248;"},  {"&ugrave;", "&#249;"},  {"&uacute;", "&#250;"},  {"&ucirc;", "&#251;"},
    {"&uuml;", "&#252;"},    {"&yacute;", "&#253;"},  {"&thorn;", "&#254;"},   {"&yuml;", "&#255;"},
    {"&OElig;", "&#338;"},   {"&oelig;", "&#339;"},   {"&Scaron;", "&#352;"},  {"&scaron;", "&#353;"},
    {"&Yuml;", "&#376;"},    {"&circ;", "&#710;"},    {"&tilde;", "&#732;"},   {"&ensp;", "&#8194;"},
    {"&emsp;", "&#8195;"},   {"&thinsp;", "&#8201;"}, {"&zwnj;", "&#8204;"},   {"&zwj;", "&#8205;"},
    {"&lrm;", "&#8206;"},    {"&rlm;", "&#8207;"},    {"&ndash;", "&#8211;"},  {"&mdash;", "&#8212;"},
    {"&lsquo;", "&#8216;"},  {"&rsquo;", "&#8217;"},  {"&sbquo;", "&#8218;"},  {"&ldquo;", "&#8220;"},
    {"&rdquo;", "&#8221;"},  {"&bdquo;", "&#8222;"},  {"&dagger;", "&#8224;"}, {"&Dagger;", "&#8225;"},
    {"&hellip;", "&#8230;"}, {"&permil;", "&#8240;"}, {"&lsaquo;", "&#8249;"}, {"&rsaquo;", "&#8250;"},
    {"&euro;", "&#8364;"},
};
static_assert(sizeof(HtmlEntities) / sizeof(HtmlEntities[0]) == 133, "the entity table has 133 entries");

// Name -> reference, keeping the first entry of a name that appears twice.
const std::unordered_map<std::string_view, std::string_view> &EntityIndex() {
  static const auto Index = [] {
    std::unordered_map<std::string_view, std::string_view> Map;
    for (const TEntity &E : HtmlEntities)
      Map.emplace(E.Name, E.Ref); // emplace keeps an existing key
    return Map;
  }();
  return Index;
}

[[noreturn]] void RaiseBadCharRef(std::string_view Ref) {
  throw EConvertError(std::string(Ref) + " is not a valid XmlCharRef value.");
}

bool IsDecDigit(char C) { return C >= '0' && C <= '9'; }

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  return -1;
}

bool WellFormed(std::string_view Ref) {
  if (Ref.empty() || Ref.back() != ';')
    return false;
  if (Ref.compare(0, 3, "&#x") == 0) {
    if (Ref.size() < 5)
      return false;
    for (size_t I = 3; I + 1 < Ref.size(); ++I)
      if (HexDigitValue(Ref[I]) < 0)
        return false;
    return true;
  }
  if (Ref.size() < 4 || Ref.compare(0, 2, "&#") != 0)
    return false;
  for (size_t I = 2; I + 1 < Ref.size(); ++I)
    if (!IsDecDigit(Ref[I]))
      return false;
  return true;
}

int32_t RefValue(std::string_view Ref) {
  if (!WellFormed(Ref))
    RaiseBadCharRef(Ref);
  const bool Hex = Ref[2] == 'x';
  const std::string_view Digits = Ref.substr(Hex ? 3 : 2, Ref.size() - (Hex ? 4 : 3));
  int64_t Value = 0;
  for (char C : Digits) {
    Value = Value * (Hex ? 16 : 10) + (Hex ? HexDigitValue(C) : C - '0');
    if (Value > INT32_MAX) // the number itself does not fit a 32-bit integer
      throw EConvertError("The number in " + std::string(Ref) + " is not a valid integer value.");
  }
  const bool Accepted =
      Value <= 0x10FFFF && (Value >= 0x10000 || (IsXmlTextChar(Value) && (Value < 0xD800 || Value > 0xDFFF)));
  if (!Accepted)
    RaiseBadCharRef(Ref);
  return static_cast<int32_t>(Value);
}

// Appends the UTF-8 bytes of a code point that is known to be valid.
void AppendUtf8(std::string &Out, uint32_t V) {
  if (V < 0x80) {
    Out.push_back(static_cast<char>(V));
  } else if (V < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (V >> 6)));
    Out.push_back(static_cast<char>(0x80 | (V & 0x3F)));
  } else if (V < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (V >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((V >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (V & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (V >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((V >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((V >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (V & 0x3F)));
  }
}

// The UTF-8 form of what CharRefToText gives: a valid reference yields a scalar value
// (surrogates are refused), so going through 16-bit units changes nothing.
void AppendRefUtf8(std::string &Out, std::string_view Ref) { AppendUtf8(Out, static_cast<uint32_t>(RefValue(Ref))); }

} // namespace

bool IsXmlTextChar(int64_t Value) {
  return Value == 9 || Value == 10 || Value == 13 || (Value >= 32 && Value <= 65533);
}

bool IsWellFormedCharRef(const std::string &Ref) { return WellFormed(Ref); }

int32_t CharRefValue(const std::string &Ref) { return RefValue(Ref); }

std::u16string CharRefToText(const std::string &Ref) {
  const uint32_t V = static_cast<uint32_t>(RefValue(Ref));
  if (V > 0xFFFF)
    return {static_cast<char16_t>(0xD800 + ((V - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (V & 0x3FF))};
  return std::u16string(1, static_cast<char16_t>(V));
}

std::string Utf16ToUtf8(const std::u16string &Text) {
  std::string Out;
  Out.reserve(Text.size() * 3);
  for (size_t I = 0; I < Text.size(); ++I) {
    const uint32_t U = Text[I];
    if (U >= 0xD800 && U <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      AppendUtf8(Out, 0x10000 + ((U - 0xD800) << 10) + (Text[I + 1] - 0xDC00));
      ++I;
    } else if (U >= 0xD800 && U <= 0xDFFF) {
      Out.push_back('?');
    } else {
      AppendUtf8(Out, U);
    }
  }
  return Out;
}

std::string ReplaceAll(const std::string &Text, const std::string &Old, const std::string &New) {
  if (Old.empty())
    return Text;
  size_t Pos = Text.find(Old);
  if (Pos == std::string::npos)
    return Text;
  std::string Out;
  Out.reserve(Text.size());
  size_t From = 0;
  while (Pos != std::string::npos) {
    Out.append(Text, From, Pos - From);
    Out.append(New);
    From = Pos + Old.size();
    Pos = Text.find(Old, From);
  }
  Out.append(Text, From, std::string::npos);
  return Out;
}

namespace detail {

void DecodeCharRefsInPlace(std::string &Text, std::size_t MaxDistance) {
  // A gap buffer inside Text: the settled left part is Text[0, W), the part still to scan is
  // Text[R, N). Every replacement is shorter than its reference, so W <= R always holds and
  // the decoded bytes fit in place. Invariant: no "&#" that starts in the left part can be
  // replaced, which lets a replacement rescan only the few bytes before it instead of restarting.
  const size_t N = Text.size();
  char *const S = &Text[0];
  size_t W = 0, R = 0;
  auto MoveLeft = [&](size_t Count) {
    if (W != R)
      std::memmove(S + W, S + R, Count);
    W += Count;
    R += Count;
  };
  // An "&#" whose ";" is at most 9 bytes away (HtmlToText's limit) can be completed by a
  // replacement only if it starts within that many bytes before it; with no limit there is
  // never an unreplaced "&#" left of the gap except one just formed with the decoded byte.
  const size_t Rescan = MaxDistance == std::string::npos ? 1 : MaxDistance;
  std::string Decoded;
  while (R < N) {
    const char *Amp = static_cast<const char *>(std::memchr(S + R, '&', N - R));
    if (!Amp) {
      MoveLeft(N - R);
      break;
    }
    const size_t A = static_cast<size_t>(Amp - S);
    if (A + 1 >= N || S[A + 1] != '#') {
      MoveLeft(A + 1 - R);
      continue;
    }
    const size_t Limit = MaxDistance == std::string::npos ? N : std::min(N, A + MaxDistance + 1);
    const char *Semi = Limit > A + 2 ? static_cast<const char *>(std::memchr(S + A + 2, ';', Limit - A - 2)) : nullptr;
    if (!Semi) {
      if (MaxDistance == std::string::npos) { // no ";" anywhere after: nothing further can change
        MoveLeft(N - R);
        break;
      }
      MoveLeft(A + 2 - R);
      continue;
    }
    const size_t E = static_cast<size_t>(Semi - S) + 1; // one past the ";"
    Decoded.clear();
    AppendRefUtf8(Decoded, std::string_view(S + A, E - A));
    MoveLeft(A - R);
    R = E - Decoded.size();
    std::memcpy(S + R, Decoded.data(), Decoded.size());
    const size_t Back = std::min(W, Rescan);
    W -= Back;
    R -= Back;
    std::memmove(S + R, S + W, Back);
  }
  Text.resize(W);
}

// Removes the tags in place: the kept text never runs ahead of the text read.
void RemoveTagsInPlace(std::string &Text) {
  // An opening "<" stays pending while inner tags ("<" ... ">" before the next ">") are cut
  // out after it; the first ">" with no "<" between it and the pending "<" removes the whole
  // tag. A "<" with no ">" after it ends the work and keeps the rest as it is.
  const size_t N = Text.size();
  char *const S = &Text[0];
  size_t W = 0; // end of the kept text
  auto Keep = [&](size_t From, size_t Count) {
    if (W != From)
      std::memmove(S + W, S + From, Count);
    W += Count;
  };
  size_t I = 0;
  while (I < N) {
    const char *Lt = static_cast<const char *>(std::memchr(S + I, '<', N - I));
    if (!Lt) {
      Keep(I, N - I);
      break;
    }
    const size_t P1 = static_cast<size_t>(Lt - S);
    Keep(I, P1 - I);
    const size_t Pending = W;
    Keep(P1, 1);
    size_t J = P1 + 1;
    bool Ended = false;
    for (;;) {
      size_t Q = J;
      while (Q < N && S[Q] != '<' && S[Q] != '>')
        ++Q;
      if (Q == N) { // no ">" after the pending "<"
        Keep(J, N - J);
        Ended = true;
        break;
      }
      if (S[Q] == '>') {
        W = Pending;
        I = Q + 1;
        break;
      }
      const char *Gt = static_cast<const char *>(std::memchr(S + Q + 1, '>', N - Q - 1));
      if (!Gt) {
        Keep(J, N - J);
        Ended = true;
        break;
      }
      Keep(J, Q - J); // inner tag Q..Gt goes
      J = static_cast<size_t>(Gt - S) + 1;
    }
    if (Ended)
      break;
  }
  Text.resize(W);
}

std::string RemoveTags(const std::string &Text) {
  std::string S = Text;
  RemoveTagsInPlace(S);
  return S;
}

std::string ReplaceNamedEntities(const std::string &Text) {
  const auto &Index = EntityIndex();
  const size_t N = Text.size();
  const char *S = Text.data();
  std::string Out;
  Out.reserve(N + N / 8);
  size_t I = 0;
  while (I < N) {
    const char *Amp = static_cast<const char *>(std::memchr(S + I, '&', N - I));
    if (!Amp)
      break;
    const size_t A = static_cast<size_t>(Amp - S);
    Out.append(S + I, A - I);
    I = A + 1;
    Out.push_back('&');
    if (A + 1 >= N || S[A + 1] == '#')
      continue;
    // The candidate, "&" and ";" included, is at most 10 bytes long.
    const size_t Limit = std::min(N, A + 10);
    const char *Semi = static_cast<const char *>(std::memchr(S + A + 1, ';', Limit - A - 1));
    if (!Semi)
      continue;
    const size_t E = static_cast<size_t>(Semi - S) + 1;
    const auto Found = Index.find(std::string_view(S + A, E - A));
    if (Found == Index.end())
      continue;
    // The inserted reference holds no "&" after its first byte, so scanning on after the
    // candidate is what scanning on after the "&" would find.
    Out.pop_back();
    Out.append(Found->second.data(), Found->second.size());
    I = E;
  }
  if (I < N)
    Out.append(S + I, N - I);
  return Out;
}

} // namespace detail

std::string HtmlToText(const std::string &Text) {
  std::string S = Text;
  // CR LF pairs go (in place, as a replace-all of the pair would).
  if (S.find('\r') != std::string::npos) {
    size_t W = 0;
    for (size_t R = 0; R < S.size(); ++R) {
      if (S[R] == '\r' && R + 1 < S.size() && S[R + 1] == '\n') {
        ++R;
        continue;
      }
      S[W++] = S[R];
    }
    S.resize(W);
  }
  if (S.find('<') != std::string::npos)
    detail::RemoveTagsInPlace(S);

  // Runs of spaces and runs of tabs become one each, then tabs become spaces; judging each byte
  // by the byte before it in this text gives the same as the three passes one after another.
  {
    size_t W = 0;
    char Prev = 0;
    for (size_t R = 0; R < S.size(); ++R) {
      const char C = S[R];
      if (!((C == ' ' || C == '\t') && C == Prev))
        S[W++] = C == '\t' ? ' ' : C;
      Prev = C;
    }
    S.resize(W);
  }

  if (S.find('&') == std::string::npos)
    return S;
  S = detail::ReplaceNamedEntities(S);
  detail::DecodeCharRefsInPlace(S, 9);
  return S;
}

} // namespace vesk
