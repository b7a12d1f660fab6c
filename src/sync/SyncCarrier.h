// The sync's carrier between the client and the program's carrier: a server that answers 429 or
// 503 makes its host rest as the refresh's hosts do (Retry-After, else the default cool-down,
// kept in the store's host table), and no request goes to a resting host.
#pragma once

#include "library/FeedStore.h"
#include "net/JsonPost.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vesk {

class TSyncCarrier : public TJsonPost {
public:
  TSyncCarrier(TJsonPost &Inner, TFeedStore &Store, std::string Host, std::function<int64_t()> Clock);

  TJsonPostAnswer Post(const std::string &Body) override;
  // Until when the host rests (seconds since 1970); 0 when it does not.
  int64_t CoolingUntil();

private:
  TJsonPost &FInner;
  TFeedStore &FStore;
  std::string FHost;
  std::function<int64_t()> FClock;
  int64_t FUntil = 0; // also when the store can't keep it
};

} // namespace vesk
