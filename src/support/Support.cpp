// Small support routines: random names, file sizes, size texts, progress arithmetic, names without
// case, whole writes.
#include "support/Support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

namespace vesk {

namespace {

// The digits stand twice, so each comes up twice as often as each letter.
constexpr char NameChars[] = "Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7Ii8Jj9Kk0Ll1Mm2Nn3Oo4Pp5Qq6Rr7Ss8Tt9UuVvWwXxYyZz";
static_assert(sizeof(NameChars) - 1 == 72, "72 name characters");

// Seeded once from the clock, so names differ from run to run.
std::mt19937 &Generator() {
  static std::mt19937 Gen(
      static_cast<std::mt19937::result_type>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return Gen;
}

std::mutex GeneratorLock;

} // namespace

std::string RandomText(int Count) {
  std::string Result;
  if (Count <= 0)
    return Result;
  Result.reserve(static_cast<size_t>(Count));
  std::uniform_int_distribution<int> Place(0, static_cast<int>(sizeof(NameChars)) - 2);
  std::lock_guard<std::mutex> Guard(GeneratorLock);
  auto &Gen = Generator();
  for (int i = 0; i < Count; ++i)
    Result += NameChars[Place(Gen)];
  return Result;
}

int64_t FileSizeOf(const std::string &FileName) {
  struct stat Info {};
  // A name with a zero byte in it names no file.
  if (FileName.find('\0') != std::string::npos || ::stat(FileName.c_str(), &Info) != 0)
    return -1;
  if (!S_ISREG(Info.st_mode))
    return -1;
  return static_cast<int64_t>(Info.st_size);
}

std::string SizeText(int64_t Size) {
  // Thresholds are powers of ten, divisors powers of two; "%.2f" follows the locale's decimal separator.
  char Buffer[64];
  if (Size >= 1000000000)
    std::snprintf(Buffer, sizeof Buffer, "%.2fGB", static_cast<double>(Size) / 1073741824.0);
  else if (Size >= 1000000)
    std::snprintf(Buffer, sizeof Buffer, "%.2fMB", static_cast<double>(Size) / 1048576.0);
  else if (Size >= 1000)
    std::snprintf(Buffer, sizeof Buffer, "%.2fKB", static_cast<double>(Size) / 1024.0);
  else
    std::snprintf(Buffer, sizeof Buffer, "%lldBytes", static_cast<long long>(Size));
  return Buffer;
}

int ProgressPosition(int64_t Value, int64_t Tag) {
  if (Tag <= 0)
    return -1;
  // Counts are never negative; treat one as no progress so -1 keeps meaning "leave the bar alone".
  if (Value <= 0)
    return 0;
  if (Value >= Tag)
    return 100;
  // Here 0 < Value < Tag, so Value * 100 / Tag < 100; work in 128 bits so Value * 100 can't overflow.
  __extension__ typedef __int128 TWide;
  return static_cast<int>(static_cast<TWide>(Value) * 100 / Tag);
}

bool SameAsciiName(const std::string &A, const std::string &B) {
  if (A.size() != B.size())
    return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z')
      X = static_cast<char>(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z')
      Y = static_cast<char>(Y - 'A' + 'a');
    if (X != Y)
      return false;
  }
  return true;
}

bool WriteAll(int Fd, const char *Data, size_t Len) {
  while (Len > 0) {
    const ssize_t N = ::write(Fd, Data, Len);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    Data += N;
    Len -= static_cast<size_t>(N);
  }
  return true;
}

std::string SingleLine(const std::string &Text) {
  std::string Out;
  bool Blank = false;
  for (const char C : Text) {
    if (static_cast<unsigned char>(C) <= 0x20) {
      Blank = true;
      continue;
    }
    if (Blank && !Out.empty())
      Out += ' ';
    Blank = false;
    Out += C;
  }
  return Out;
}

std::string EscapeMarkup(std::string Text, bool Quotes) {
  if (Text.find_first_of(Quotes ? "&<>\"" : "&<>") == std::string::npos)
    return Text;
  std::string Out;
  Out.reserve(Text.size() + 16);
  for (char C : Text) {
    if (C == '&')
      Out += "&amp;";
    else if (C == '<')
      Out += "&lt;";
    else if (C == '>')
      Out += "&gt;";
    else if (C == '"' && Quotes)
      Out += "&quot;";
    else
      Out += C;
  }
  return Out;
}

} // namespace vesk
