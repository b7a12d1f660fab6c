#include "platform/InstanceLock.h"

namespace vesk {

TInstanceLock::~TInstanceLock() = default;
TLockResult TInstanceLock::Acquire(const std::string &) { return TLockResult::Acquired; }
std::string TInstanceLock::LockFolder() { return {}; }

} // namespace vesk
