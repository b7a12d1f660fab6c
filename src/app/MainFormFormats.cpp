// A feed refused only because the reading settings leave its format off: after the design's box, the
// user is asked once per format whether to read that format too; Yes turns it on in [Reader]
// Formats, saves, and fetches the feeds that failed for it again (this one in the window).
#include "app/MainForm.h"

#include "feedtext/AtomRdfReader.h"
#include "feedtext/FeedFormats.h"
#include "support/IniFile.h"

namespace vesk {

namespace {

const char *FormatWord(TOtherFeedKind Kind) { return Kind == okAtom ? "atom" : "rdf"; }

bool Offered(const std::string &List, TOtherFeedKind Kind) {
  const TFeedFormats Formats = ParseFeedFormats(List);
  return Kind == okAtom ? Formats.Atom : Formats.Rdf;
}

} // namespace

bool TMainForm::OfferFormat(TOtherFeedKind Kind) {
  if (Kind == okNone || Offered(FReader.FormatsOffered, Kind))
    return false;
  TReaderSettings Settings = FReader;
  Settings.FormatsOffered += std::string(Settings.FormatsOffered.empty() ? "" : ",") + FormatWord(Kind);
  const bool Yes = FDialogs.Confirm(FormatOfferText(Kind));
  if (Yes)
    Settings.Formats = FormatsWith(Settings.Formats, Kind);
  // One atomic write; a refusal reaches the error box and nothing changes.
  TIniFile Ini(FSettingsPath);
  TIniBatch Batch(Ini);
  WriteReaderSettings(Batch, Settings);
  Batch.Commit();
  FReader = Settings;
  if (!Yes)
    return false;
  // The background's feeds marked failed for this format are fetched again.
  const std::string Mark = FormatOffText(Kind);
  for (int Row = 0; Row < FSites.Count(); ++Row) {
    const TFeed *Feed = FSites.FeedAt(Row);
    if (Feed && FSites.Hint(Row).find(Mark) != std::string::npos)
      FRefresher->RefreshFeed(Feed->Address);
  }
  return true;
}

void TMainForm::FeedFormatOff(const std::string &Address, TOtherFeedKind Kind) {
  if (OfferFormat(Kind) && !Address.empty())
    FLoader->Download(Address);
}

} // namespace vesk
