// The OPML commands of the command line, run without a window: they read or write the settings
// file, print what they did and give the program's exit status.
#pragma once

#include <string>

namespace vesk {

// Adds the feeds of the OPML file File to the feed list in the settings file.
int RunImportOpml(const std::string &File);
// Writes the feed list as OPML to File ("-": standard output).
int RunExportOpml(const std::string &File);

} // namespace vesk
