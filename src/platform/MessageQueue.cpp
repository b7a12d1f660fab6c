#include "platform/MessageQueue.h"

#include <glib.h>

#include <utility>

namespace vesk {

TMessageQueue::~TMessageQueue() {
  if (FSource)
    g_source_remove(FSource);
}

void TMessageQueue::SetHandler(unsigned Msg, THandler Handler) { FHandlers[Msg] = std::move(Handler); }

void TMessageQueue::Post(unsigned Msg, intptr_t Param) {
  FQueue.push_back({Msg, Param});
  if (!FSource)
    FSource = g_idle_add(&TMessageQueue::DispatchOne, this);
}

int TMessageQueue::DispatchOne(void *Self) {
  auto *Q = static_cast<TMessageQueue *>(Self);
  if (Q->FQueue.empty()) {
    Q->FSource = 0;
    return G_SOURCE_REMOVE;
  }
  TMessage M = Q->FQueue.front();
  Q->FQueue.pop_front();
  auto H = Q->FHandlers.find(M.Msg);
  // The handler may post more; the source stays while anything waits.
  bool More = true;
  if (H != Q->FHandlers.end()) {
    THandler Handler = H->second; // a handler may replace itself while running
    Handler(M.Param);
  }
  if (Q->FQueue.empty()) {
    Q->FSource = 0;
    More = false;
  }
  return More ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void ProcessMessages() {
  // Bounded, so a source that is always ready can't hold the caller here for ever.
  for (int Turn = 0; Turn < 10000 && g_main_context_pending(nullptr); ++Turn)
    g_main_context_iteration(nullptr, FALSE);
}

} // namespace vesk
