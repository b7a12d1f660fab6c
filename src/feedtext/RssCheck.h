// The pre-check: reads a downloaded feed as plain text, checks the RSS outline and rebuilds it
// into the fixed, simplified shape the XML parser accepts.
#pragma once

#include "support/LineList.h"

#include <string>

namespace vesk {

enum : int { rcOk = 0, rcFileNotFound = 1, rcNoRssFormat = 2 };

// Appends the rebuilt document to Dest and returns rcOk, or returns rcFileNotFound / rcNoRssFormat
// with Dest untouched. Raises EFileError when the file exists but cannot be read.
int CheckRssFile(const std::string &FileName, TLineList &Dest);

// The text with every numeric character reference replaced by its character (UTF-8).
// Raises EConvertError for a refused reference.
std::string DecodeCharRefs(const std::string &Text);

} // namespace vesk
