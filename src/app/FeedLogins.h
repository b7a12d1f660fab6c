// Addresses typed or imported with "user:password@" (Add, Edit, a dropped or handed-over link, an
// OPML import): the login goes to the feeds' passwords, remembered in the keyring, and the address
// is kept without it, so the settings file, the store and the Sites list never hold it.
#pragma once

#include "app/FeedList.h"
#include "net/FeedPasswords.h"

#include <string>

namespace vesk {

// Takes the login out of Address and keeps it for the address left. False when there was one that
// could not be kept beyond this run (no keyring answered); it still serves this run.
bool MoveAddressLogin(std::string &Address, TFeedPasswords &Passwords);
// The same for every feed of Feeds; false when any login lasts for this run only.
bool MoveAddressLogins(TFeedList &Feeds, TFeedPasswords &Passwords);

} // namespace vesk
