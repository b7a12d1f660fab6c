/*
 * Puts a rest period in front of another carrier. Post first asks CoolingUntil and, while the host
 * rests, answers by itself; otherwise the request goes to the inner carrier, and a 429 or 503
 * coming back sets the end of the rest. That end lives both in FUntil and in the host table, and
 * the later of the two counts.
 */
#include "sync/SyncCarrier.h"

#include "net/FeedSchedule.h"

#include <algorithm>

namespace vesk {

TSyncCarrier::TSyncCarrier(TJsonPost &Inner, TFeedStore &Store, std::string Host, std::function<int64_t()> Clock)
    : FInner(Inner), FStore(Store), FHost(std::move(Host)), FClock(std::move(Clock)) {}

int64_t TSyncCarrier::CoolingUntil() {
  const int64_t Now = FClock();
  int64_t Until = FUntil;
  try {
    TStatement Q(FStore.Handle(), "SELECT cool_until FROM host WHERE name = ?1");
    if (Q.Bind(1, FHost).Step())
      Until = std::max(Until, Q.Int(0));
  } catch (const TStoreError &) {
    // Unreadable: this run's own cool-down still holds.
  }
  return Until > Now ? Until : 0;
}

TJsonPostAnswer TSyncCarrier::Post(const std::string &Body) {
  // The inner carrier is not called here; the caller sees the same status a busy server would
  // give.
  if (CoolingUntil() > 0)
    return {TJsonPostFault::None, 503, {}};
  TJsonPostAnswer Answer = FInner.Post(Body);
  if (Answer.Fault == TJsonPostFault::None && (Answer.Status == 429 || Answer.Status == 503)) {
    const int64_t Now = FClock();
    int64_t Wait = RetryAfterSeconds(Answer.RetryAfter, Now);
    // A negative wait means no usable Retry-After, so the default applies; a wait of zero starts
    // no rest.
    if (Wait < 0)
      Wait = DefaultCoolDown;
    if (Wait > 0) {
      // A rest is only ever lengthened: with FUntil 1000, a wait of 50 at time 900 leaves 1000. It
      // is set before the store is written, so it holds in this run even if the write throws.
      FUntil = std::max(FUntil, Now + Wait);
      FStore.Transaction([&] {
        TStatement(FStore.Handle(), "INSERT INTO host (name, cool_until) VALUES (?1, ?2) "
                                    "ON CONFLICT (name) DO UPDATE SET cool_until = max(cool_until, ?2)")
            .Bind(1, FHost)
            .Bind(2, FUntil)
            .Run();
        return true;
      });
    }
  }
  return Answer;
}

} // namespace vesk
