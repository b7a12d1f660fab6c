// A settings file of any bytes: parsed, read key by key through the store, rewritten, and read
// again; what was read must read the same after the rewrite, and a stored value must read back.
#include "FuzzSupport.h"
#include "support/IniFile.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

struct TSettingsFile {
  std::string Name;
  TSettingsFile() {
    const char *Folder = std::getenv("TMPDIR");
    std::string Pattern = std::string(Folder && *Folder ? Folder : "/tmp") + "/vesk-fuzz-ini-XXXXXX";
    const int Fd = ::mkstemp(Pattern.data());
    VESK_FUZZ_CHECK(Fd >= 0);
    ::close(Fd);
    Name = Pattern;
  }
  ~TSettingsFile() { ::unlink(Name.c_str()); }
};

// Every value of every section, in order.
std::vector<std::string> AllValues(const vesk::TIniText &Text) {
  std::vector<std::string> Values;
  for (const auto &Section : Text.Sections())
    for (const auto &Key : Text.Keys(Section)) {
      std::string Value;
      VESK_FUZZ_CHECK(Text.Find(Section, Key, Value));
      VESK_FUZZ_CHECK(Value.size() <= vesk::IniMaxValueLength);
      Values.push_back(Section + "\n" + Key + "\n" + Value);
    }
  return Values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  static TSettingsFile File;
  const std::string Bytes = fuzz::Text(Data, Size);
  {
    std::ofstream Out(File.Name, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    VESK_FUZZ_CHECK(Out.good());
  }

  // Reading through the store, as the settings start does. The store reads the file for every
  // call, so only the first few keys go this way; the parsed text below covers them all.
  const TIniFile Store(File.Name);
  int Reads = 0;
  for (const auto &Section : Store.Sections())
    for (const auto &Key : Store.Keys(Section)) {
      if (++Reads > 4)
        break;
      Store.ReadString(Section, Key, "default");
      Store.ReadInteger(Section, Key, -7);
      Store.ReadBool(Section, Key, true);
    }
  int Number = 0;
  TIniFile::ParseInteger(Bytes, Number);

  // A rewrite keeps what reads (its bytes may differ: a leading byte-order mark goes, for one).
  const TIniText Parsed(Bytes);
  const TIniText Again(Parsed.Text());
  VESK_FUZZ_CHECK(AllValues(Parsed) == AllValues(Again));

  // A value stored reads back whole (up to the length limit) in the changed text and after a rewrite.
  TIniText Changed = Parsed;
  const std::vector<std::string> Sections = Parsed.Sections();
  const std::string Section = Sections.empty() ? "Fuzz" : Sections.front();
  const std::string Value = Bytes.substr(0, 80);
  if (Changed.Set(Section, "FuzzKey", Value) && Value.size() <= IniMaxValueLength) {
    std::string Read;
    VESK_FUZZ_CHECK(Changed.Find(Section, "FuzzKey", Read) && Read == Value);
    VESK_FUZZ_CHECK(TIniText(Changed.Text()).Find(Section, "FuzzKey", Read) && Read == Value);
  }
  return 0;
}
