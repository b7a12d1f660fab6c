/*
 * Binds both OPML commands to the real settings path and the process's standard streams, passing
 * their exit codes through.
 */
#include "app/OpmlCommands.h"

#include "app/FeedListOpml.h"
#include "support/DataFolder.h"

#include <iostream>

namespace vesk {

int RunImportOpml(const std::string &File) { return ImportOpmlCommand(File, GetSettingsPath(), std::cout, std::cerr); }

int RunExportOpml(const std::string &File) { return ExportOpmlCommand(File, GetSettingsPath(), std::cout, std::cerr); }

} // namespace vesk
