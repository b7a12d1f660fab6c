// An item's enclosures (the files a podcast's episodes carry): kept through the feed's rebuild as
// one plain element line each, and named for the item's page.
#pragma once

#include "support/LineList.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

// The most enclosures one item keeps; more are dropped.
constexpr size_t MaxEnclosures = 32;

// Appends to Out, for each "<enclosure ...>" tag in an item's content (outside CDATA sections,
// up to MaxEnclosures, only those with a url), one line
// '<enclosure url="..." type="..." length="..."/>' whose values are the tag's own, entity
// references decoded, written back escaped, so the line always loads.
void AppendEnclosureLines(std::string_view ItemContent, TLineList &Out);

// An enclosure's length attribute as bytes: digits only (blanks around allowed), else -1.
int64_t EnclosureLength(std::string_view Text);

// The file name an enclosure's address ends in (its last path segment, without query or
// fragment); the address itself when it has none.
std::string EnclosureFileName(const std::string &Url);

// When no program of the desktop opens an enclosure's type: the sentence offering to save it, the
// save dialog's title, the status line while it downloads and at its end.
constexpr const char *SSaveEnclosureTitle = "Save enclosure";
constexpr const char *SEnclosureNotSaved = "The file could not be saved.";
std::string NoProgramText(const std::string &MimeType); // "No program here opens audio/mpeg files. ..."
std::string SavingText(int64_t Received);                // "saving... 12.34KB"
std::string SavedText(const std::string &Path);          // "saved: /home/me/a.mp3"

} // namespace vesk
