// Helpers for the fuzz targets: the input as text, and a check that stops the run on a broken rule.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vesk::fuzz {

inline std::string Text(const uint8_t *Data, size_t Size) {
  return Size == 0 ? std::string() : std::string(reinterpret_cast<const char *>(Data), Size);
}

// A rule the code under test must keep for every input; a break is a finding like a crash.
#define VESK_FUZZ_CHECK(Condition)                                                                                     \
  do {                                                                                                                 \
    if (!(Condition)) {                                                                                                \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #Condition, __FILE__, __LINE__);                         \
      std::abort();                                                                                                    \
    }                                                                                                                  \
  } while (0)

// One file per process under $TMPDIR (or /tmp), rewritten for each input and removed at exit: the
// download file of targets that read feeds from disk.
class TScratchFile {
public:
  explicit TScratchFile(const char *Prefix) {
    const char *Folder = std::getenv("TMPDIR");
    std::string Pattern = std::string(Folder && *Folder ? Folder : "/tmp") + "/" + Prefix + "-XXXXXX";
    const int Fd = ::mkstemp(Pattern.data());
    VESK_FUZZ_CHECK(Fd >= 0);
    ::close(Fd);
    Name = Pattern;
  }
  ~TScratchFile() { ::unlink(Name.c_str()); }
  void Write(const std::string &Bytes) const {
    std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    VESK_FUZZ_CHECK(Out.good());
  }
  std::string Name;
};

} // namespace vesk::fuzz
