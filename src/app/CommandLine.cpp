/*
 * Turns the program's arguments into one TCommandLine and builds the usage, version and hand-over
 * texts as strings. ParseCommandLine walks the arguments once: links gather in the result, an OPML
 * option sets the action and file, and help, version or an error returns at once, dropping what
 * was gathered. Nothing here prints or opens a file; acting on the result is left to the caller.
 */
#include "app/CommandLine.h"

#ifndef VESK_VERSION
#error "VESK_VERSION is set by the build"
#endif

namespace vesk {

namespace {

// "scheme:" at the start (RFC 3986 letters), so "feed:https://..." and "file:///..." are no paths.
bool HasScheme(const std::string &Text) {
  size_t I = 0;
  auto Alpha = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); };
  if (Text.empty() || !Alpha(Text[0]))
    return false;
  // "dir/a:b" stops at the slash and counts as a path, while "a:b" passes as a scheme.
  for (I = 1; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == ':')
      return true;
    if (!Alpha(C) && !(C >= '0' && C <= '9') && C != '+' && C != '-' && C != '.')
      return false;
  }
  return false;
}

// Joins text only: ".." stays in the path, and with no working folder a relative path stays
// relative.
std::string Absolute(const std::string &Path, const std::string &WorkingFolder) {
  if (Path.empty() || Path[0] == '/' || WorkingFolder.empty())
    return Path;
  return WorkingFolder + (WorkingFolder.back() == '/' ? "" : "/") + Path;
}

TCommandLine UsageError(const std::string &Error) {
  TCommandLine Result;
  Result.Action = TCommandAction::UsageError;
  Result.Error = Error;
  return Result;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string> &Args, const std::string &WorkingFolder) {
  TCommandLine Result;
  bool Options = true;
  bool Opml = false;
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string &Arg = Args[I];
    // An empty argument and a lone "-" count as links too, as does everything after "--".
    if (!Options || Arg.empty() || Arg[0] != '-' || Arg == "-") {
      Result.Links.push_back(HasScheme(Arg) ? Arg : Absolute(Arg, WorkingFolder));
      continue;
    }
    if (Arg == "--") {
      Options = false;
    } else if (Arg == "-h" || Arg == "--help") {
      return TCommandLine{TCommandAction::Help, {}, {}, {}};
    } else if (Arg == "--version") {
      return TCommandLine{TCommandAction::Version, {}, {}, {}};
    } else {
      const bool Import = Arg.rfind("--import-opml", 0) == 0;
      const bool Export = Arg.rfind("--export-opml", 0) == 0;
      // The prefix tests alone would accept "--import-opmlx"; comparing the name before any "="
      // refuses it.
      const std::string Name = Arg.substr(0, Arg.find('='));
      if ((!Import && !Export) || (Name != "--import-opml" && Name != "--export-opml"))
        return UsageError("unknown option \"" + Arg + "\"");
      std::string File;
      // "--import-opml=" leaves File empty and is refused below, without trying the next argument.
      if (Arg.size() > Name.size()) {
        File = Arg.substr(Name.size() + 1);
      } else if (I + 1 < Args.size()) {
        // Takes the next argument whatever it looks like, even "--help", and steps past it so it
        // isn't parsed again.
        File = Args[++I];
      } else {
        return UsageError("option \"" + Name + "\" needs a file name");
      }
      if (File.empty() || (Import && File == "-"))
        return UsageError("option \"" + Name + "\" needs a file name");
      if (Opml)
        return UsageError("only one OPML import or export at a time");
      Opml = true;
      Result.Action = Import ? TCommandAction::ImportOpml : TCommandAction::ExportOpml;
      // "-" means standard output for an export, so it must not become a path in the working
      // folder.
      Result.OpmlFile = File == "-" ? File : Absolute(File, WorkingFolder);
    }
  }
  // Checked after the loop because links may stand before or after the option.
  if (Opml && !Result.Links.empty())
    return UsageError("feed links can't be given with an OPML import or export");
  return Result;
}

std::string UsageText(const std::string &Program) {
  return "Usage: " + Program +
         " [LINK...]\n"
         "       " +
         Program +
         " --import-opml FILE\n"
         "       " +
         Program +
         " --export-opml FILE\n"
         "\n"
         "Vesk RSS News Reader. Each LINK becomes a feed: an address (http://, https://,\n"
         "feed://, feed:https://, feed:http://), a .url or .desktop link file, or a local RSS\n"
         "file that names its own address. When the reader already runs, the links are\n"
         "handed to it.\n"
         "\n"
         "  --import-opml FILE   add the feeds of an OPML file to the feed list\n"
         "  --export-opml FILE   write the feed list as OPML (\"-\" for standard output)\n"
         "  -h, --help           show this text and exit\n"
         "      --version        show the version and exit\n";
}

// Puts each link on its own line; an empty list gives the sentence alone.
std::string LinksNotHandedOverText(const std::vector<std::string> &Links) {
  std::string Text = "VeskRSS is already running and could not be reached, so these links were not added:";
  for (const std::string &Link : Links)
    Text += "\n" + Link;
  return Text;
}

std::string VersionText() { return std::string("vesk-rss ") + VESK_VERSION; }

} // namespace vesk
