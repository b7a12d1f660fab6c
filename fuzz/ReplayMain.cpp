// Replays every file of the given folders (or the given files) through the fuzz target once, so
// the seed corpus and every crash case kept in it run as a plain test, without libFuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);

namespace {

bool IsFolder(const std::string &Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// Regular files of a folder, sorted so runs are repeatable.
std::vector<std::string> FilesOf(const std::string &Folder) {
  std::vector<std::string> Files;
  if (DIR *Dir = ::opendir(Folder.c_str())) {
    while (const dirent *Entry = ::readdir(Dir)) {
      const std::string Name = Entry->d_name;
      if (Name == "." || Name == "..")
        continue;
      const std::string Path = Folder + "/" + Name;
      if (!IsFolder(Path))
        Files.push_back(Path);
    }
    ::closedir(Dir);
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

bool Replay(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    std::fprintf(stderr, "cannot read %s\n", Path.c_str());
    return false;
  }
  const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // A copy of exactly the input's size, so a read past its end shows under AddressSanitizer.
  std::vector<uint8_t> Data(Bytes.begin(), Bytes.end());
  LLVMFuzzerTestOneInput(Data.empty() ? nullptr : Data.data(), Data.size());
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER-OR-FILE...\n", argv[0]);
    return 2;
  }
  size_t Count = 0;
  bool Good = true;
  for (int i = 1; i < argc; ++i) {
    const std::string Arg = argv[i];
    const std::vector<std::string> Files = IsFolder(Arg) ? FilesOf(Arg) : std::vector<std::string>{Arg};
    for (const auto &File : Files) {
      Good = Replay(File) && Good;
      ++Count;
    }
  }
  std::printf("replayed %zu inputs\n", Count);
  // An empty corpus tests nothing: fail rather than pass silently.
  return Good && Count > 0 ? 0 : 1;
}
