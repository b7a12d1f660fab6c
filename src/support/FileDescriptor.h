// An open file descriptor owned for a scope: closed when it goes, or earlier by Close, which tells
// whether the close itself worked (data that never reached the disk).
#pragma once

#include <unistd.h>

namespace vesk {

class TFileDescriptor {
public:
  explicit TFileDescriptor(int Fd) : FFd(Fd) {}
  ~TFileDescriptor() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFileDescriptor(const TFileDescriptor &) = delete;
  TFileDescriptor &operator=(const TFileDescriptor &) = delete;
  int Get() const { return FFd; }
  bool Close() {
    const int R = ::close(FFd);
    FFd = -1;
    return R == 0;
  }

private:
  int FFd;
};

} // namespace vesk
