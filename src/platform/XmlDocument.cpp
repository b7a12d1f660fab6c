/*
 * Holds XML text as a queue of blocks and parses it bit by bit on the GLib main loop. Assigned
 * text is cut into blocks, Activate hangs an idle source on the loop, and each Step moves blocks
 * from the queue into the parser until the tree is finished. Signal handlers may close the
 * document, so Step looks at FState again after each state report before it goes on.
 */
#include "platform/XmlDocument.h"

#include <glib.h>

namespace vesk {

namespace {
// The text is held in blocks of this size, so the parsed part can be released while loading.
constexpr size_t BlockSize = 64 * 1024;
} // namespace

TXmlDocument::TXmlDocument() = default;

// The idle source holds a bare pointer to this object, so it must not outlive it.
TXmlDocument::~TXmlDocument() { StopSource(); }

void TXmlDocument::AppendText(const std::string &Piece) {
  size_t Pos = 0;
  while (Pos < Piece.size()) {
    if (FBlocks.empty() || FBlocks.back().size() >= BlockSize) {
      FBlocks.emplace_back();
      FBlocks.back().reserve(BlockSize);
    }
    std::string &Block = FBlocks.back();
    // Fills the last block before opening another: with 65,000 bytes in it, a piece of 1,000 puts
    // 536 there and 464 in a new block.
    size_t Take = std::min(BlockSize - Block.size(), Piece.size() - Pos);
    Block.append(Piece, Pos, Take);
    Pos += Take;
  }
  FTextSize += Piece.size();
}

void TXmlDocument::SetText(const TLineList &Lines) {
  ClearText();
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0)
      AppendText("\r\n");
    AppendText(Lines[I]);
  }
}

void TXmlDocument::SetText(TLineList &&Lines) {
  ClearText();
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0)
      AppendText("\r\n");
    AppendText(Lines[I]);
    // Swapping with an empty string gives the line's buffer back at once, where clear() could keep
    // its capacity.
    std::string().swap(Lines[I]);
  }
  TLineList().swap(Lines);
}

void TXmlDocument::SetXml(const std::string &Bytes) {
  ClearText();
  AppendText(Bytes);
}

std::string TXmlDocument::Text() const {
  std::string Result;
  Result.reserve(FTextSize);
  for (const std::string &Block : FBlocks)
    Result += Block;
  return Result;
}

void TXmlDocument::ClearText() {
  std::deque<std::string>().swap(FBlocks);
  FTextSize = 0;
}

void TXmlDocument::Activate() {
  if (FState != TState::Idle)
    return;
  FErrorText.clear();
  FDoc.reset();
  FLoadState = 0;
  FParser = std::make_unique<TFeedXmlParser>(FKeepBlanks);
  FState = TState::Loading;
  FSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &TXmlDocument::IdleStep, this, nullptr);
}

bool TXmlDocument::LoadNow() {
  if (FState == TState::Idle)
    Activate();
  // The loop below takes over the stepping, also of a load already under way, so the idle source
  // must not step it too.
  StopSource();
  while (FState == TState::Loading && Step()) {
  }
  return FState == TState::Open;
}

int TXmlDocument::IdleStep(void *Self) {
  auto *Doc = static_cast<TXmlDocument *>(Self);
  if (Doc->Step())
    return G_SOURCE_CONTINUE;
  // The load has ended (or was closed from an event handler, which already dropped the source).
  Doc->FSource = 0;
  return G_SOURCE_REMOVE;
}

bool TXmlDocument::Step() {
  if (FState != TState::Loading || !FParser)
    return false;
  // Activate sets 0 and ReportState overwrites it, so state 1 goes out only on the first turn.
  if (FLoadState == 0) {
    ReportState(1);
    if (FState != TState::Loading)
      return false;
  }
  // Parse the next piece of text; each block goes as soon as the parser has taken it.
  size_t Fed = 0;
  // Four full blocks of 65,536 bytes reach ChunkSize and end the turn.
  while (!FBlocks.empty() && Fed < ChunkSize) {
    std::string Block = std::move(FBlocks.front());
    FBlocks.pop_front();
    FTextSize -= Block.size();
    Fed += Block.size();
    if (!FParser->Feed(Block.data(), Block.size())) {
      Fail();
      return false;
    }
  }
  if (!FBlocks.empty())
    return true;

  ReportState(2);
  if (FState != TState::Loading)
    return false;
  FDoc = FParser->Finish();
  if (!FDoc) {
    Fail();
    return false;
  }
  FParser.reset();
  ReportState(3);
  if (FState != TState::Loading)
    return false;
  ReportState(4);
  if (FState != TState::Loading)
    return false;
  FState = TState::Open;
  SignalAfterOpen.emit();
  return false;
}

void TXmlDocument::ReportState(int State) {
  FLoadState = State;
  SignalAsyncLoad.emit(State);
}

void TXmlDocument::Fail() {
  // Read before the parser is dropped on the next line.
  FErrorText = FParser ? FParser->ErrorText() : std::string();
  FParser.reset();
  FDoc.reset();
  ClearText();
  FState = TState::Idle;
  SignalLoadFailed.emit();
}

void TXmlDocument::StopSource() {
  if (FSource) {
    g_source_remove(FSource);
    FSource = 0;
  }
}

void TXmlDocument::Close() {
  if (FState == TState::Idle)
    return;
  StopSource();
  FParser.reset();
  FDoc.reset();
  FState = TState::Idle;
  SignalAfterClose.emit();
}

} // namespace vesk
