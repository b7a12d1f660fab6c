// A stand-in for the desktop's program of a MIME type: a desktop entry in DataHome's applications
// folder, named the default for the type in ConfigHome's mimeapps.list, whose program writes the
// address it is started with into the file Opened. Make it before the process first asks GIO.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace vesk::test {

inline void InstallStandInHandler(const std::string &DataHome, const std::string &ConfigHome,
                                  const std::string &MimeType, const std::string &Opened) {
  const std::string Apps = DataHome + "/applications";
  ::mkdir(DataHome.c_str(), 0700);
  ::mkdir(Apps.c_str(), 0700);
  ::mkdir(ConfigHome.c_str(), 0700);
  const std::string Program = DataHome + "/stand-in-player";
  std::ofstream(Program) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << Opened << ".part' && mv '" << Opened << ".part' '"
                         << Opened << "'\n";
  ::chmod(Program.c_str(), 0700);
  std::ofstream(Apps + "/vesk-stand-in.desktop") << "[Desktop Entry]\nType=Application\nName=Stand-in Player\nExec="
                                                 << Program << " %u\nMimeType=" << MimeType << ";\n";
  std::ofstream(ConfigHome + "/mimeapps.list") << "[Default Applications]\n"
                                               << MimeType << "=vesk-stand-in.desktop\n";
}

// What the stand-in was given, once it has written it (within Seconds); "" when it never did.
inline std::string StandInOpened(const std::string &Opened, int Seconds = 10) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (std::chrono::steady_clock::now() < End) {
    std::ifstream In(Opened);
    if (In)
      return std::string(std::istreambuf_iterator<char>(In), {});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

} // namespace vesk::test
