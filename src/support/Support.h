// Small support routines: random names, file sizes, size texts, progress arithmetic, names compared
// without regard to ASCII case, writing a whole buffer to a file descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

// Count characters drawn uniformly from the name characters; empty for Count <= 0.
std::string RandomText(int Count);

// Text with every run of blanks and control characters (line breaks among them) made one space,
// none at either end: a title fit for one line of the settings file or a box.
std::string SingleLine(const std::string &Text);

// Size in bytes of a regular file, -1 when there is none.
int64_t FileSizeOf(const std::string &FileName);

// "12.34KB" and the like.
std::string SizeText(int64_t Size);

// The progress bar position for Value against the stage's denominator Tag: Value * 100 / Tag,
// capped at 100; -1 (leave the bar alone) when Tag is 0 or negative. 64-bit, so large downloads do not overflow.
int ProgressPosition(int64_t Value, int64_t Tag);

// True when A and B differ at most in the case of ASCII letters (INI keys, HTTP header names).
bool SameAsciiName(const std::string &A, const std::string &B);

// Text as markup's text: "&", "<" and ">" written as entities, and '"' too with Quotes.
std::string EscapeMarkup(std::string Text, bool Quotes = false);

// Writes all Len bytes of Data to Fd, going on after interruptions; false on any failure.
bool WriteAll(int Fd, const char *Data, size_t Len);

} // namespace vesk
