#include "support/DataFolder.h"

#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <climits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

std::string WithSlash(std::string Path) {
  if (Path.empty() || Path.back() != '/')
    Path += '/';
  return Path;
}

bool IsFolder(const std::string &Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Appends Name and a "/" to Folder and makes sure that folder exists (one level); empty on failure.
std::string AddLevel(const std::string &Folder, const std::string &Name) {
  std::string Path = Folder + Name;
  if (Path.empty() || Path.back() != '/')
    Path += '/';
  if (!IsFolder(Path) && ::mkdir(Path.c_str(), 0700) != 0 && !IsFolder(Path))
    return std::string();
  return Path;
}

} // namespace

std::string GetShellFolder(const std::string &Name) {
  if (Name != "AppData")
    return std::string();
  const char *Config = g_get_user_config_dir();
  if (Config && g_path_is_absolute(Config))
    return WithSlash(Config);
  // A relative folder would be taken from wherever the program was started; as the XDG rules say,
  // it is ignored and the default under the user's home stands.
  const char *Home = g_get_home_dir();
  if (Home && g_path_is_absolute(Home))
    return WithSlash(std::string(Home) + "/.config");
  return std::string();
}

std::string GetDataFolderIn(const std::string &BaseFolder) {
  if (BaseFolder.empty() || !g_path_is_absolute(BaseFolder.c_str()))
    return std::string();
  std::string Base = WithSlash(BaseFolder);
  if (!IsFolder(Base) && g_mkdir_with_parents(Base.c_str(), 0700) != 0)
    return std::string();
  std::string First = AddLevel(Base, UnscrambleText(SDataFolder1));
  if (First.empty())
    return std::string();
  return AddLevel(First, UnscrambleText(SDataFolder2));
}

std::string GetDataFolder() { return GetDataFolderIn(GetShellFolder("AppData")); }

std::string ProgramFileName() {
  char Buf[PATH_MAX];
  ssize_t N = ::readlink("/proc/self/exe", Buf, sizeof Buf - 1);
  if (N <= 0)
    return std::string();
  std::string Path(Buf, static_cast<size_t>(N));
  // A program file replaced while running (an upgrade) still names the settings file it had.
  const std::string Deleted = " (deleted)";
  if (Path.size() > Deleted.size() && Path.compare(Path.size() - Deleted.size(), Deleted.size(), Deleted) == 0)
    Path.resize(Path.size() - Deleted.size());
  size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string MakeSettingsPath(const std::string &DataFolder, const std::string &ProgramFile) {
  std::string Name = ProgramFile;
  size_t Slash = Name.rfind('/');
  if (Slash != std::string::npos)
    Name = Name.substr(Slash + 1);
  if (g_utf8_validate(Name.data(), static_cast<gssize>(Name.size()), nullptr)) {
    std::unique_ptr<gchar, decltype(&g_free)> Low(g_utf8_strdown(Name.data(), static_cast<gssize>(Name.size())),
                                                  g_free);
    Name = Low.get();
  } else {
    for (char &C : Name)
      if (C >= 'A' && C <= 'Z')
        C = static_cast<char>(C - 'A' + 'a');
  }
  size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos)
    Name.resize(Dot);
  return DataFolder + Name + ".ini";
}

std::string SettingsPathIn(const std::string &AppData, const std::string &ProgramFile) {
  std::string Folder = GetDataFolderIn(AppData);
  // A folder that can't be made keeps the file where it belongs: every write then fails with the
  // store's error, and nothing lands in the working folder, which may be shared.
  if (Folder.empty() && g_path_is_absolute(AppData.c_str()))
    Folder = WithSlash(WithSlash(AppData) + UnscrambleText(SDataFolder1)) + UnscrambleText(SDataFolder2) + "/";
  return MakeSettingsPath(Folder, ProgramFile);
}

std::string GetSettingsPath() { return SettingsPathIn(GetShellFolder("AppData"), ProgramFileName()); }

std::string GetStorePath() {
  const std::string Folder = GetDataFolderIn(g_get_user_data_dir());
  return Folder.empty() ? std::string() : Folder + "reader.db";
}

std::string GetKeptCopyFolder() {
  const std::string Folder = GetDataFolderIn(g_get_user_cache_dir());
  return Folder.empty() ? std::string() : AddLevel(Folder, "feeds");
}

std::string GetTempFolder() { return WithSlash(g_get_tmp_dir()); }

} // namespace vesk
