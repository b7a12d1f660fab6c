// The command line's OPML forms, run without a display against the settings file at its usual
// place: --import-opml FILE and --export-opml FILE ("-" for standard output). Each returns the
// process's exit code: 0 done (the import's summary line on standard output), 1 failed (the
// error on standard error; an import then changes nothing).
#pragma once

#include <string>

namespace vesk {

int RunImportOpml(const std::string &File);
int RunExportOpml(const std::string &File);

} // namespace vesk
