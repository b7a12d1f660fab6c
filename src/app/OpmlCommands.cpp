#include "app/OpmlCommands.h"

#include <iostream>

namespace vesk {

int RunImportOpml(const std::string &) {
  std::cerr << "OPML import is not available yet.\n";
  return 1;
}

int RunExportOpml(const std::string &) {
  std::cerr << "OPML import is not available yet.\n";
  return 1;
}

} // namespace vesk
