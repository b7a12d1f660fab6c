// Where the program keeps its files: the per-user data folder under the configuration folder,
// the settings file's path, and the system temporary folder.
#pragma once

#include <string>

namespace vesk {

// The named per-user shell folder with a trailing "/". "AppData" is the user's configuration
// folder (XDG_CONFIG_HOME, normally ~/.config; a relative one is ignored). Any other name gives an
// empty text.
std::string GetShellFolder(const std::string &Name);

// The data folder: the AppData folder plus the two built-in folder names, each level created
// (0700) when missing; with a trailing "/"; empty when it can't be had.
std::string GetDataFolder();
// The same under a given base folder (with or without a trailing "/"); an empty or relative base
// gives empty.
// A missing base folder is created with its parents (0700), as a fresh account may lack ~/.config.
std::string GetDataFolderIn(const std::string &BaseFolder);

// The running program file's name without its folder, from /proc/self/exe.
std::string ProgramFileName();

// DataFolder + the program file's name lower-cased with its extension replaced by ".ini"
// (added when it has none). With an empty DataFolder the result is the bare file name.
std::string MakeSettingsPath(const std::string &DataFolder, const std::string &ProgramFile);
// The settings file's path for a given AppData folder: in the data folder under it, which is made
// when missing; when it can't be made, still there (so writes fail with the store's error), never
// in the working folder. Only an AppData that is empty or relative gives the bare file name.
std::string SettingsPathIn(const std::string &AppData, const std::string &ProgramFile);
// SettingsPathIn(GetShellFolder("AppData"), ProgramFileName()).
std::string GetSettingsPath();

// The reader's memory: "reader.db" in the two built-in folder levels under the user's data folder
// (XDG_DATA_HOME, normally ~/.local/share), each level made (0700) when missing. Empty when the
// folder can't be had.
std::string GetStorePath();
// The kept copies' folder: "feeds/" in the two built-in folder levels under the user's cache
// folder (XDG_CACHE_HOME, normally ~/.cache), made (0700) when missing; empty when it can't be had.
std::string GetKeptCopyFolder();

// The system temporary folder with a trailing "/".
std::string GetTempFolder();

} // namespace vesk
