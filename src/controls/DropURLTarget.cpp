/*
 * Turns the data of a drag and drop into a link address with a title, or into the path of an OPML
 * file. HasLinkFormat tells whether an offer is of interest, WantedTargets picks the formats to
 * ask for, and ReadLinkData reads what was delivered into LinkURL, LinkTitle and OpmlFile. Browser
 * link formats come before plain text, and plain text before a dropped link file. The helpers
 * above the class's methods deal with encodings, line breaks and file names.
 */
#include "controls/DropURLTarget.h"

#include "feedtext/Opml.h"
#include "support/LinkFiles.h"

#include <glib.h>
#include <gtkmm/selectiondata.h>

#include <algorithm>
#include <memory>

namespace vesk {

namespace {

// The browser link formats (a URL on the first line, the page title on the second).
const char *const LinkTargets[] = {"_NETSCAPE_URL", "text/x-moz-url"};
// A title alone, as browsers offer it beside the link.
const char *const DescriptorTarget = "text/x-moz-url-desc";
// The order is the preference: the first of these that is delivered supplies the link.
const char *const TextTargets[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
const char *const FileDropTarget = "text/uri-list";

bool Contains(const std::vector<std::string> &List, const std::string &Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

// Taking the array by reference lets the compiler work out N, so the lists can grow without a
// count to keep in step.
template <size_t N> bool IsOneOf(const std::string &Target, const char *const (&Names)[N]) {
  for (const char *name : Names)
    if (Target == name)
      return true;
  return false;
}

// Firefox hands its link formats over in UTF-16; everything else here is UTF-8.
std::string AsUtf8(const std::string &Bytes) {
  // The data counts as UTF-16, low byte first, when its length is even and it starts with the mark
  // FF FE or with a character whose high byte is zero. "http" arrives as 68 00 74 00 and passes
  // the second test.
  bool utf16 = Bytes.size() >= 2 && Bytes.size() % 2 == 0 &&
               ((Bytes[0] != 0 && Bytes[1] == 0) ||
                (static_cast<unsigned char>(Bytes[0]) == 0xFF && static_cast<unsigned char>(Bytes[1]) == 0xFE));
  if (!utf16)
    return Bytes;
  size_t units = Bytes.size() / 2;
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                    (static_cast<unsigned char>(Bytes[2 * i + 1]) << 8));
  // The byte order mark is dropped, or it would become part of the address.
  if (!text.empty() && text[0] == 0xFEFF)
    text.erase(0, 1);
  // The conversion gives null for broken UTF-16, such as half a surrogate pair, and the result is
  // then an empty string. The unique_ptr frees GLib's buffer on both ways out.
  std::unique_ptr<gchar, decltype(&g_free)> utf8(g_utf16_to_utf8(reinterpret_cast<const gunichar2 *>(text.data()),
                                                                 static_cast<glong>(text.size()), nullptr, nullptr,
                                                                 nullptr),
                                                 &g_free);
  return utf8 ? std::string(utf8.get()) : std::string();
}

// Cuts off a terminating zero and whatever follows it; text without one is kept whole, as find
// then gives npos.
std::string UpToZero(const std::string &Text) { return Text.substr(0, Text.find('\0')); }

// Splits "first\nsecond..." at the first line break (CR LF or LF).
void SplitFirstLine(const std::string &Text, std::string &First, std::string &Rest, bool &HasRest) {
  size_t br = Text.find_first_of("\r\n");
  HasRest = br != std::string::npos;
  First = Text.substr(0, br);
  if (!HasRest) {
    Rest.clear();
    return;
  }
  // CR LF counts as one break: in "a\r\nb" the break is at 1 and the second line starts at 3.
  // Without the extra step, Rest would come out empty.
  size_t next = br + 1;
  if (Text[br] == '\r' && next < Text.size() && Text[next] == '\n')
    ++next;
  // Rest gets the second line only; a third and later ones are dropped.
  size_t end = Text.find_first_of("\r\n", next);
  Rest = Text.substr(next, end == std::string::npos ? std::string::npos : end - next);
}

std::string BaseName(const std::string &Path) {
  size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Changes A to Z only and does not depend on the locale, so the bytes of other UTF-8 characters
// stay as they are.
std::string LowerAscii(std::string Text) {
  for (char &c : Text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return Text;
}

bool EndsWith(const std::string &Text, const std::string &Tail) {
  return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// The first entry of a URI list, as a local file path; empty when it is no local file.
std::string FirstLocalFile(const std::string &UriList) {
  size_t pos = 0;
  while (pos < UriList.size()) {
    size_t end = UriList.find_first_of("\r\n", pos);
    std::string line = UriList.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Steps over one character of the break; after CR LF the LF left over reads as an empty line,
    // which the next test skips.
    pos = end == std::string::npos ? UriList.size() : end + 1;
    if (line.empty() || line[0] == '#')
      continue;
    GError *error = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> path(g_filename_from_uri(line.c_str(), nullptr, &error), &g_free);
    if (error) // not a local file URI: the drop offers no link file
      g_error_free(error);
    // The first entry that is neither empty nor a comment decides: if it is no local file, the
    // ones after it are not tried.
    return path ? std::string(path.get()) : std::string();
  }
  return std::string();
}

} // namespace

TDropURLTarget::TDropURLTarget() = default;

TDropURLTarget::~TDropURLTarget() { Detach(); }

// A title format alone does not count, since it carries no address.
bool TDropURLTarget::HasLinkFormat(const std::vector<std::string> &Targets) {
  for (const std::string &target : Targets)
    if (IsOneOf(target, LinkTargets) || IsOneOf(target, TextTargets) || target == FileDropTarget)
      return true;
  return false;
}

// The result follows this class's order of preference, not the order in which the source offered
// the formats.
std::vector<std::string> TDropURLTarget::WantedTargets(const std::vector<std::string> &Offered) {
  std::vector<std::string> wanted;
  auto add = [&](const char *name) {
    if (Contains(Offered, name))
      wanted.emplace_back(name);
  };
  for (const char *name : LinkTargets)
    add(name);
  add(DescriptorTarget);
  for (const char *name : TextTargets)
    add(name);
  add(FileDropTarget);
  return wanted;
}

// Returns whether a link was read. An OPML file is reported through OpmlFile alone, so that can be
// set even when the result is false.
bool TDropURLTarget::ReadLinkData(const TDragOffer &Offer) {
  LinkURL.clear();
  LinkTitle.clear();
  OpmlFile.clear();
  if (Offer.Delivers(FileDropTarget)) {
    // File managers offer the file's address as text too, which would otherwise become a link.
    std::string path = FirstLocalFile(Offer.Data.at(FileDropTarget));
    if (!path.empty() && IsOpmlFile(path))
      OpmlFile = path;
  }
  bool flag = false;
  bool haveDescriptor = false;
  std::string descriptorName;

  const std::string *linkData = nullptr;
  // The test of linkData keeps the first delivered format in list order; later ones do not replace
  // it.
  for (const char *name : LinkTargets)
    if (!linkData && Offer.Delivers(name))
      linkData = &Offer.Data.at(name);

  if (linkData) {
    std::string first, second;
    bool hasSecond = false;
    SplitFirstLine(UpToZero(AsUtf8(*linkData)), first, second, hasSecond);
    LinkURL = first;
    flag = true;
    if (hasSecond) {
      haveDescriptor = true;
      descriptorName = second;
    }
  } else {
    const std::string *text = nullptr;
    for (const char *name : TextTargets)
      if (!text && Offer.Delivers(name))
        text = &Offer.Data.at(name);
    if (text) {
      // Plain text is taken as UTF-8 and kept with its line breaks; only the browser formats are
      // split into address and title.
      LinkURL = UpToZero(*text);
      flag = true;
    } else if (Offer.Delivers(FileDropTarget)) {
      std::string path = FirstLocalFile(Offer.Data.at(FileDropTarget));
      std::string base = BaseName(path);
      std::string link, name;
      // The extension is compared in lower case but cut from the original name, so "News.URL"
      // gives the title "News". With no local file the base name is empty and neither extension
      // matches.
      if (EndsWith(LowerAscii(base), ".url") && ReadUrlFile(path, link)) {
        LinkURL = link;
        LinkTitle = base.substr(0, base.size() - 4);
        flag = true;
      } else if (EndsWith(LowerAscii(base), ".desktop") && ReadDesktopLinkFile(path, link, name)) {
        LinkURL = link;
        // The name inside the file comes first; otherwise the file name loses the 8 characters of
        // ".desktop".
        LinkTitle = name.empty() ? base.substr(0, base.size() - 8) : name;
        flag = true;
      }
    }
  }

  // The separate title format is read only if the link data brought no second line.
  if (!haveDescriptor && Offer.Delivers(DescriptorTarget)) {
    haveDescriptor = true;
    std::string first, rest;
    bool more = false;
    SplitFirstLine(UpToZero(AsUtf8(Offer.Data.at(DescriptorTarget))), first, rest, more);
    descriptorName = first;
  }
  // A title delivered with the drop replaces one taken from a file; with neither, the address
  // serves as the title.
  if (haveDescriptor)
    LinkTitle = descriptorName;
  else if (LinkTitle.empty())
    LinkTitle = LinkURL;
  return flag;
}

void TDropURLTarget::ClearLinkData() {
  LinkURL.clear();
  OpmlFile.clear();
}

} // namespace vesk
