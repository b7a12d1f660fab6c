/*
 * Defines the single shared instances of the run-wide settings objects.
 */
#include "support/Globals.h"

namespace vesk {

TProxy Proxy;
TPopups Popups;
std::string SettingsPath;
std::string TempFolder;

} // namespace vesk
