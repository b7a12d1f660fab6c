// The desktop's programs for a file's type, through GIO's app info: which MIME type an enclosure is
// opened as, whether that is a web page's type (the browser's), and opening an address with the
// program the desktop names for its type.
#pragma once

#include <string>

namespace vesk {

// The MIME type an enclosure is opened as: its own type when the feed gave one, else the one its
// address's file name extension says; empty when neither tells.
std::string EnclosureMimeType(const std::string &Type, const std::string &Address);
// Types a web browser shows as pages: HTML and XHTML.
bool IsWebType(const std::string &MimeType);
// Starts the desktop's default program for MimeType with Address; false when there is none (or it
// would not start). Program gets its name.
bool OpenWithProgramFor(const std::string &Address, const std::string &MimeType, std::string *Program = nullptr);

} // namespace vesk
