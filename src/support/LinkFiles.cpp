/*
 * Finds the link address in shortcut and desktop-entry files. Each reader loads the file whole and
 * hands the text to its finder, which splits it into lines, locates the section header and scans
 * the keys up to the next section. Header and keys match in any ASCII case. The caller's strings
 * are written only on success, so a false return leaves them as they were.
 */
#include "support/LinkFiles.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace vesk {

namespace {

// Lines split at CR, LF or CR LF; a final line without a break counts, an empty tail does not.
std::vector<std::string> SplitLines(const std::string &Text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF is one break: without the skip, a CR LF between "a" and "b" would give an extra
      // empty line.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
        ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  return true;
}

bool StartsNoCase(const std::string &Line, const std::string &Prefix) {
  return Line.size() >= Prefix.size() && EqualNoCase(Line.substr(0, Prefix.size()), Prefix);
}

// Index of the header line, searched from the first line to the last but one; -1 when absent.
long FindHeader(const std::vector<std::string> &Lines, const std::string &Header) {
  // Comparing i + 1 avoids size() - 1, which would wrap on an empty list; a header on the last
  // line has no keys after it anyway.
  for (size_t i = 0; i + 1 < Lines.size(); ++i)
    if (EqualNoCase(Lines[i], Header))
      return static_cast<long>(i);
  return -1;
}

bool ReadWholeFile(const std::string &FileName, std::string &Text) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad())
    return false;
  Text = out.str();
  return true;
}

} // namespace

bool FindUrlInShortcutText(const std::string &Text, std::string &Link) {
  std::vector<std::string> lines = SplitLines(Text);
  long header = FindHeader(lines, "[InternetShortcut]");
  if (header < 0)
    return false;
  for (size_t i = static_cast<size_t>(header) + 1; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    // The first URL= line decides, even with nothing after the sign: the result is then true with
    // an empty Link.
    if (StartsNoCase(line, "URL=")) {
      Link = line.substr(4);
      return true;
    }
    if (!line.empty() && line[0] == '[')
      return false;
  }
  return false;
}

bool FindLinkInDesktopText(const std::string &Text, std::string &Link, std::string &Name) {
  std::vector<std::string> lines = SplitLines(Text);
  long header = FindHeader(lines, "[Desktop Entry]");
  if (header < 0)
    return false;
  std::string url, name, type;
  bool haveUrl = false;
  for (size_t i = static_cast<size_t>(header) + 1; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    if (!line.empty() && line[0] == '[')
      break;
    // The flag, not url.empty(), marks a found address, so an empty first URL= still blocks later
    // ones. Name and Type take their first non-empty value; "Name[de]=" doesn't match "Name=", so
    // translated names are passed over.
    if (!haveUrl && StartsNoCase(line, "URL=")) {
      url = line.substr(4);
      haveUrl = true;
    } else if (name.empty() && StartsNoCase(line, "Name=")) {
      name = line.substr(5);
    } else if (type.empty() && StartsNoCase(line, "Type=")) {
      type = line.substr(5);
    }
  }
  // An application or folder entry is no link, whatever else it holds.
  if (!haveUrl || (!type.empty() && type != "Link"))
    return false;
  Link = url;
  Name = name;
  return true;
}

bool ReadUrlFile(const std::string &FileName, std::string &Link) {
  std::string text;
  return ReadWholeFile(FileName, text) && FindUrlInShortcutText(text, Link);
}

bool ReadDesktopLinkFile(const std::string &FileName, std::string &Link, std::string &Name) {
  std::string text;
  return ReadWholeFile(FileName, text) && FindLinkInDesktopText(text, Link, Name);
}

} // namespace vesk
