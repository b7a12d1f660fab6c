// Posted messages of one window: a FIFO dispatched one message per main-loop turn from an idle
// source, each to the handler registered for its id.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace vesk {

class TMessageQueue {
public:
  using THandler = std::function<void(intptr_t Param)>;

  TMessageQueue() = default;
  ~TMessageQueue(); // drops waiting messages and the idle source
  TMessageQueue(const TMessageQueue &) = delete;
  TMessageQueue &operator=(const TMessageQueue &) = delete;

  void SetHandler(unsigned Msg, THandler Handler);
  // Queues the message; it runs from the main loop after the messages posted before it.
  // A message without a handler is dropped when its turn comes.
  void Post(unsigned Msg, intptr_t Param = 0);
  size_t Waiting() const { return FQueue.size(); }

private:
  struct TMessage {
    unsigned Msg;
    intptr_t Param;
  };
  static int DispatchOne(void *Self);
  std::deque<TMessage> FQueue;
  std::map<unsigned, THandler> FHandlers;
  unsigned FSource = 0; // idle source id while messages wait
};

// Lets all waiting events of the default main context run (repaints, input, network callbacks,
// posted messages), then returns. Called from inside a posted message's handler, it does not
// run that queue's further messages: they wait for the handler to return.
void ProcessMessages();

} // namespace vesk
