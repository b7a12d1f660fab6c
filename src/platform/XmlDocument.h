// The XML document of the loading chain: the rebuilt feed lines go in as one text (lines joined
// with CR LF, handed to the parser as bytes so it decodes them by the document's own XML
// declaration); activating it parses those bytes in chunks from idle callbacks of the GLib main
// loop, so a large feed never freezes the window.
//
// Events, all from the main loop (never from inside Activate):
//   SignalAsyncLoad(State)  State 1 (loading: the first turn, before any byte), 2 (loaded: every byte is in),
//                           3 (interactive: the tree is complete), 4 (completed), in that order;
//   SignalAfterOpen()       after state 4: the document is open and can be read;
//   SignalLoadFailed()      instead of the remaining states and after-open when the bytes are no
//                           acceptable XML (the chain shows "Error, cannot load XML data.");
//   SignalAfterClose()      from Close() of an active document.
// After Activate() exactly one of SignalAfterOpen and SignalLoadFailed follows, unless the
// document is closed or destroyed first (then neither).
//
// The text's bytes are released as the parser takes them, so a load holds the text and the tree
// together only briefly; Text() is the whole text only until activation.
#pragma once

#include "feedtext/FeedXml.h"
#include "support/LineList.h"

#include <sigc++/sigc++.h>

#include <deque>
#include <string>

namespace vesk {

class TXmlDocument : public TFeedDocument {
public:
  TXmlDocument();
  ~TXmlDocument() override; // cancels a running load without events
  TXmlDocument(const TXmlDocument &) = delete;
  TXmlDocument &operator=(const TXmlDocument &) = delete;

  // Replaces the text by the lines joined with CR LF. The rvalue form releases each line as it
  // is copied, so the caller can hand its list over instead of holding a second copy.
  void SetText(const TLineList &Lines);
  void SetText(TLineList &&Lines);
  // Replaces the text by raw bytes.
  void SetXml(const std::string &Bytes);
  // Whether the next load keeps whitespace-only text nodes (TFeedXmlParser's KeepBlanks); off
  // unless set.
  void SetKeepBlanks(bool Keep) { FKeepBlanks = Keep; }
  // The text as assigned, less what a load has already handed to the parser (so empty once a
  // load has ended).
  std::string Text() const;
  size_t TextSize() const { return FTextSize; }
  void ClearText() override;

  // Starts the asynchronous load of the text. Does nothing while a load runs or the document
  // is open. Events as described above.
  void Activate();
  // Loads at once, inside the call: the same chunked parse and the same events, in the same
  // order, raised before it returns. True when the document is open. For tools and tests.
  bool LoadNow();
  // True from Activate() until Close(), except after a failed load.
  bool Active() const { return FState != TState::Idle; }
  bool Loading() const { return FState == TState::Loading; }
  bool Open() const { return FState == TState::Open; }
  // The last load state reported (0 before any).
  int LoadState() const { return FLoadState; }
  // libxml2's reason for the last failed load, for diagnostics only.
  const std::string &ErrorText() const { return FErrorText; }

  // Ends an active document (also a running load): frees the tree and raises SignalAfterClose.
  // Nothing happens when the document is not active.
  void Close() override;

  xmlDoc *Document() const override { return FDoc.get(); }
  xmlNode *DocumentElement() const { return RootElement(FDoc.get()); }
  std::string Encoding() const override { return DeclaredEncoding(FDoc.get()); }

  sigc::signal<void(int)> SignalAsyncLoad;
  sigc::signal<void()> SignalAfterOpen;
  sigc::signal<void()> SignalLoadFailed;
  sigc::signal<void()> SignalAfterClose;

  // Bytes handed to the parser per main-loop turn.
  static constexpr size_t ChunkSize = 256 * 1024;

private:
  enum class TState { Idle, Loading, Open };
  static int IdleStep(void *Self);
  // One chunk of work; false when the load has ended (opened or failed).
  bool Step();
  void ReportState(int State);
  void Fail();
  void StopSource();
  void AppendText(const std::string &Piece);

  std::deque<std::string> FBlocks; // the text, in blocks released as they are parsed
  size_t FTextSize = 0;
  std::unique_ptr<TFeedXmlParser> FParser;
  TXmlDocPtr FDoc;
  TState FState = TState::Idle;
  bool FKeepBlanks = false;
  int FLoadState = 0;
  unsigned FSource = 0; // idle source id while a load runs
  std::string FErrorText;
};

} // namespace vesk
