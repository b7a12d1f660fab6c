// Readers of link files dropped on the main window: Windows ".url" shortcuts and the
// ".desktop" link entries that Linux file managers make.
#pragma once

#include <string>

namespace vesk {

// The link of an "[InternetShortcut]" file: true and Link set when the file holds one.
// A file that can't be read holds no link.
bool ReadUrlFile(const std::string &FileName, std::string &Link);

// The same line rules over a "[Desktop Entry]" of type Link: true with Link (its URL= value) and
// Name (its Name= value, empty when it has none) when the file holds a link.
bool ReadDesktopLinkFile(const std::string &FileName, std::string &Link, std::string &Name);

// The rules over text already read, for callers that hold the bytes.
bool FindUrlInShortcutText(const std::string &Text, std::string &Link);
bool FindLinkInDesktopText(const std::string &Text, std::string &Link, std::string &Name);

} // namespace vesk
