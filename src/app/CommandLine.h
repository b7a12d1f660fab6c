// The command line: feed links to add, OPML import and export, help and version. Display-free,
// so the rules are tested without a window.
#pragma once

#include <string>
#include <vector>

namespace vesk {

enum class TCommandAction { Run, Help, Version, UsageError, ImportOpml, ExportOpml };

// The exit status of a usage error (EX_USAGE).
constexpr int ExitUsage = 64;

struct TCommandLine {
  TCommandAction Action = TCommandAction::Run;
  // Links in the order given. Local file paths are made absolute, so another copy of the program
  // reads the same files; addresses and URIs stay as they are.
  std::vector<std::string> Links;
  // The OPML file of an import or export: absolute, or "-" (standard output) for an export.
  std::string OpmlFile;
  // What was wrong with a usage error, one line.
  std::string Error;
};

// Args: the arguments after the program's name. WorkingFolder: the folder relative paths are in.
TCommandLine ParseCommandLine(const std::vector<std::string> &Args, const std::string &WorkingFolder);

// The usage text (--help on standard output, after a usage error on standard error).
std::string UsageText(const std::string &Program);
// "vesk-rss 2.10.0"
std::string VersionText();

// The box of a second start whose links could not be handed to the running copy; it lists them,
// so none is lost.
std::string LinksNotHandedOverText(const std::vector<std::string> &Links);
// What a second start with --import-opml prints when the running copy could not be reached.
constexpr const char *SImportNotHandedOver =
    "VeskRSS is already running and could not be reached, so the OPML file was not imported.";

} // namespace vesk
