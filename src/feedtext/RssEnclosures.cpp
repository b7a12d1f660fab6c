/*
 * Carries an item's enclosure tags through the feed's rebuild and supplies the texts shown for
 * them. AppendEnclosureLines scans the raw item content, reads three attributes of each tag,
 * decodes their references and writes them back escaped as one self-closed line. The decoding
 * comes first so that the escaping does not double what the feed had already escaped.
 * EnclosureLength and EnclosureFileName interpret the single values and answer bad input with -1
 * or the whole address instead of raising an error.
 */
#include "feedtext/RssEnclosures.h"

#include "feedtext/TagAttribute.h"
#include "support/Support.h"

#include <glib.h>

namespace vesk {

namespace {

constexpr std::string_view EnclosureTag = "<enclosure";

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The five predefined entities and numeric character references decoded; anything else (an
// unknown or malformed reference) stays as written.
std::string DecodeReferences(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '&') {
      Out += Text[I];
      continue;
    }
    const size_t Semi = Text.find(';', I);
    // With no semicolon within 12 bytes this is a bare "&", common in addresses such as
    // "?a=1&b=2"; it is kept and scanning goes on right after it.
    if (Semi == std::string_view::npos || Semi - I > 12) {
      Out += '&';
      continue;
    }
    const std::string_view Name = Text.substr(I + 1, Semi - I - 1);
    char Plain = 0;
    if (Name == "amp")
      Plain = '&';
    else if (Name == "lt")
      Plain = '<';
    else if (Name == "gt")
      Plain = '>';
    else if (Name == "quot")
      Plain = '"';
    else if (Name == "apos")
      Plain = '\'';
    if (Plain) {
      Out += Plain;
      // The loop's own step then passes the semicolon. The decoded character is not scanned again,
      // so "&amp;lt;" gives "&lt;" and not "<".
      I = Semi;
      continue;
    }
    gunichar Code = 0;
    bool Valid = Name.size() > 1 && Name[0] == '#';
    const bool Hex = Valid && (Name[1] == 'x' || Name[1] == 'X');
    const size_t From = Hex ? 2 : 1;
    Valid = Valid && Name.size() > From;
    for (size_t K = From; Valid && K < Name.size(); ++K) {
      const int Digit = Hex ? g_ascii_xdigit_value(Name[K]) : g_ascii_digit_value(Name[K]);
      // The range is tested before the multiplication, so an accepted digit takes Code to at most
      // 0x10FFFF * 16 + 15, which fits 32 bits.
      Valid = Digit >= 0 && Code <= 0x10FFFF;
      Code = Code * (Hex ? 16 : 10) + static_cast<gunichar>(Digit);
    }
    // Control characters, surrogates and values past 0x10FFFF stay as written, while "&#65;" and
    // "&#x41;" both give "A".
    if (!Valid || Code < 0x20 || !g_unichar_validate(Code)) {
      Out += '&';
      continue;
    }
    char Utf8[6];
    Out.append(Utf8, static_cast<size_t>(g_unichar_to_utf8(Code, Utf8)));
    I = Semi;
  }
  return Out;
}

// A value as an attribute of the rebuilt line: markup characters escaped, control bytes dropped.
void AppendAttribute(std::string &Line, const char *Name, const std::string &Value) {
  Line += ' ';
  Line += Name;
  Line += "=\"";
  for (char C : Value) {
    if (C == '&')
      Line += "&amp;";
    else if (C == '<')
      Line += "&lt;";
    else if (C == '"')
      Line += "&quot;";
    else if (static_cast<unsigned char>(C) >= 0x20)
      Line += C;
  }
  Line += '"';
}

// The tag's attributes (Tag runs from after the name up to its ">"): the wanted three by exact name.
void ReadAttributes(std::string_view Tag, std::string &Url, std::string &Type, std::string &Length) {
  for (auto [Name, Slot] : {std::pair<const char *, std::string *>{"url", &Url}, {"type", &Type}, {"length", &Length}}) {
    // Slot is written only when the attribute is found, so a missing one leaves the caller's
    // string empty.
    std::string Raw;
    if (TagAttribute(Tag, 0, Name, Raw))
      *Slot = DecodeReferences(Raw);
  }
}

} // namespace

void AppendEnclosureLines(std::string_view Content, TLineList &Out) {
  size_t Kept = 0;
  size_t I = 0;
  while (Kept < MaxEnclosures) {
    const size_t Tag = Content.find(EnclosureTag, I);
    // A CDATA section before the tag is text, not markup: skip past it.
    const size_t Cdata = Content.find("<![CDATA[", I);
    if (Tag == std::string_view::npos)
      return;
    if (Cdata != std::string_view::npos && Cdata < Tag) {
      const size_t CdataEnd = Content.find("]]>", Cdata);
      // An unclosed section turns all the remaining content into text, so no tag can follow.
      if (CdataEnd == std::string_view::npos)
        return;
      I = CdataEnd + 3;
      continue;
    }
    const size_t NameEnd = Tag + EnclosureTag.size();
    if (NameEnd < Content.size() && !IsSpace(Content[NameEnd]) && Content[NameEnd] != '/' && Content[NameEnd] != '>') {
      I = NameEnd; // a longer name that begins alike
      continue;
    }
    const size_t End = MarkupEnd(Content, NameEnd, false);
    // The tag has no end within the content, so there is nothing more to read.
    if (End == Content.size())
      return;
    std::string Url, Type, Length;
    ReadAttributes(Content.substr(NameEnd, End - NameEnd), Url, Type, Length);
    I = End + 1;
    // An enclosure without an address is dropped and does not count towards MaxEnclosures.
    if (Url.empty())
      continue;
    std::string Line = "<enclosure";
    AppendAttribute(Line, "url", Url);
    AppendAttribute(Line, "type", Type);
    AppendAttribute(Line, "length", Length);
    Line += "/>";
    Out.push_back(std::move(Line));
    ++Kept;
  }
}

int64_t EnclosureLength(std::string_view Text) {
  while (!Text.empty() && IsSpace(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && IsSpace(Text.back()))
    Text.remove_suffix(1);
  // 18 digits, at most 999999999999999999, fit int64_t, so the sum below needs no overflow check.
  // Leading zeros count as digits here.
  if (Text.empty() || Text.size() > 18)
    return -1;
  int64_t Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9')
      return -1;
    Value = Value * 10 + (C - '0');
  }
  return Value;
}

std::string EnclosureFileName(const std::string &Url) {
  // The query goes first, since it may hold slashes of its own: "a/b%20c.mp3?x=1/2" is cut to
  // "a/b%20c.mp3" and ends as "b c.mp3".
  std::string Path = Url.substr(0, Url.find_first_of("?#"));
  while (!Path.empty() && Path.back() == '/')
    Path.pop_back();
  const size_t Slash = Path.rfind('/');
  std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  // "http:" alone, or a host with no path, names no file.
  if (Name.empty() || Slash == std::string::npos || (Slash > 0 && Path[Slash - 1] == '/'))
    return Url;
  // The "/" argument makes GLib return null for an escaped slash, so decoding cannot bring a path
  // separator into the name. In that case, or when the result is empty or not UTF-8, the name
  // stays in its escaped form.
  char *Decoded = g_uri_unescape_string(Name.c_str(), "/");
  if (Decoded && g_utf8_validate(Decoded, -1, nullptr) && Decoded[0])
    Name = Decoded;
  g_free(Decoded);
  return Name;
}

std::string NoProgramText(const std::string &MimeType) {
  return "No program on this computer opens " + MimeType + " files. Save the file instead?";
}

std::string SavingText(int64_t Received) { return "saving... " + SizeText(Received); }

std::string SavedText(const std::string &Path) { return "saved: " + Path; }

} // namespace vesk
