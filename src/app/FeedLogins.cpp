#include "app/FeedLogins.h"

namespace vesk {

bool MoveAddressLogin(std::string &Address, TFeedPasswords &Passwords) {
  const TAddressLogin Split = SplitAddressLogin(Address);
  // A user name alone is no secret, and the request never sends it: the address stays as typed.
  if (!Split.HasPassword)
    return true;
  Address = Split.Address;
  return Passwords.Keep(Address, Split.Login, true);
}

bool MoveAddressLogins(TFeedList &Feeds, TFeedPasswords &Passwords) {
  bool AllKept = true;
  for (auto &Feed : Feeds)
    AllKept = MoveAddressLogin(Feed->Address, Passwords) && AllKept;
  return AllKept;
}

} // namespace vesk
