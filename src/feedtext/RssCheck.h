// The pre-check: reads a downloaded feed as plain text, checks the RSS outline and rebuilds it
// into the fixed, simplified shape the XML parser accepts.
#pragma once

#include "support/LineList.h"

#include <string>
#include <vector>

namespace vesk {

enum : int { rcOk = 0, rcFileNotFound = 1, rcNoRssFormat = 2 };

// Appends the rebuilt document to Dest and returns rcOk, or returns rcFileNotFound / rcNoRssFormat
// with Dest untouched. Raises EFileError when the file exists but cannot be read.
int CheckRssFile(const std::string &FileName, TLineList &Dest);

// The text with every numeric character reference replaced by its character (UTF-8).
// Raises EConvertError for a refused reference.
std::string DecodeCharRefs(const std::string &Text);

namespace detail {

// The rebuild of a feed text already in memory (what CheckRssFile does after reading the file):
// returns rcOk with the document appended to Dest, or rcNoRssFormat with Dest untouched.
int RebuildRssText(const std::string &Text, TLineList &Dest);

// The file's text split at CR LF, CR or LF; a NUL byte ends the text.
TLineList SplitTextLines(const std::string &Text);

// The steps of the rebuild, on line lists, for the tests.
bool SplitHead(TLineList &Lines, TLineList &Head);
bool ExtractElements(const std::string &Name, TLineList &Lines, TLineList &Out);
bool RebuildElementList(const std::string &Name, const std::vector<std::string> &Tags, TLineList &List);
bool NormalizeChildren(const std::vector<std::string> &Tags, TLineList &Lines);
std::string EscapeElementText(const std::string &Text);
void AppendWithSpace(std::string &Acc, const std::string &S);

} // namespace detail

} // namespace vesk
