// OPML files handed to the running main window (a second start with --import-opml).
#include "app/MainForm.h"

namespace vesk {

// Not available yet: the call is taken and nothing is imported.
void TMainForm::ImportOpmlFile(const std::string &) {}

} // namespace vesk
