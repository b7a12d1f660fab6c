/*
 * Loads and saves the [Reader] preferences and edits the comma list of feed formats. Reading
 * starts from the struct's defaults and replaces them with usable values; writing adds to a batch
 * that the caller commits. The list functions judge words through FormatWords, so case and blanks
 * don't affect a match, while a list that is kept stays in the user's own spelling.
 */
#include "support/ReaderSettings.h"

#include "support/IniFile.h"

#include <cctype>

namespace vesk {

namespace {
const char *const SReader = "Reader";
}

bool HasReaderSettings(const TIniText &Ini) { return Ini.SectionExists(SReader); }

TReaderSettings ReadReaderSettings(const TIniText &Ini) {
  TReaderSettings R;
  // The default doubles as the fallback, and a negative number is dropped so that it stays; 0
  // passes, as it means off.
  const int Minutes = Ini.ReadInteger(SReader, "RefreshMinutes", R.RefreshMinutes);
  if (Minutes >= 0)
    R.RefreshMinutes = Minutes;
  R.Notify = Ini.ReadBool(SReader, "Notify", R.Notify);
  const std::string Formats = Ini.ReadString(SReader, "Formats", "");
  if (!Formats.empty())
    R.Formats = Formats;
  R.Discover = Ini.ReadBool(SReader, "Discover", R.Discover);
  const int Days = Ini.ReadInteger(SReader, "KeepDays", R.KeepDays);
  if (Days >= 0)
    R.KeepDays = Days;
  R.PageStyle = ParsePageStyle(Ini.ReadString(SReader, "PageStyle", ""));
  std::string Dates = Ini.ReadString(SReader, "Dates", "");
  for (char &C : Dates)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  // Any word but "local", whatever its case, reads as the design's dates.
  R.LocalDates = Dates == "local";
  R.FormatsOffered = Ini.ReadString(SReader, "FormatsOffered", "");
  R.TitleLinks = Ini.ReadBool(SReader, "TitleLinks", false);
  return R;
}

void WriteReaderSettings(TIniBatch &Batch, const TReaderSettings &Reader) {
  Batch.WriteInteger(SReader, "RefreshMinutes", Reader.RefreshMinutes);
  Batch.WriteBool(SReader, "Notify", Reader.Notify);
  Batch.WriteString(SReader, "Formats", Reader.Formats);
  Batch.WriteBool(SReader, "Discover", Reader.Discover);
  Batch.WriteInteger(SReader, "KeepDays", Reader.KeepDays);
  Batch.WriteString(SReader, "PageStyle", PageStyleName(Reader.PageStyle));
  // Written once they differ from their defaults, so a file that never had them stays as it was.
  if (Reader.LocalDates || !Batch.Text().ReadString(SReader, "Dates", "").empty())
    Batch.WriteString(SReader, "Dates", Reader.LocalDates ? "local" : "design");
  if (!Reader.FormatsOffered.empty() || !Batch.Text().ReadString(SReader, "FormatsOffered", "").empty())
    Batch.WriteString(SReader, "FormatsOffered", Reader.FormatsOffered);
  // A key already in the file is written even when false; skipping it would leave an old 1 in
  // force.
  if (Reader.TitleLinks || !Batch.Text().ReadString(SReader, "TitleLinks", "").empty())
    Batch.WriteBool(SReader, "TitleLinks", Reader.TitleLinks);
}

const std::vector<int> &RefreshChoices() {
  static const std::vector<int> Choices = {0, 30, 60, 120, 240, 480, 1440};
  return Choices;
}

std::string RefreshChoiceText(int Minutes) {
  if (Minutes <= 0)
    return "Off";
  // Only whole hours are shown as hours: 90 stays "90 minutes", 60 gives "1 hour" and 1440 gives
  // "24 hours".
  if (Minutes % 60 != 0)
    return std::to_string(Minutes) + (Minutes == 1 ? " minute" : " minutes");
  const int Hours = Minutes / 60;
  return std::to_string(Hours) + (Hours == 1 ? " hour" : " hours");
}

namespace {

// The words of a Formats list in lower case, blanks gone.
std::vector<std::string> FormatWords(const std::string &Formats) {
  // Starting with one empty word means the result is never empty, so callers may use front(): ""
  // gives one empty word, "RSS, Atom" gives rss and atom.
  std::vector<std::string> Words(1);
  for (char C : Formats) {
    if (C == ',')
      Words.emplace_back();
    else if (C != ' ' && C != '\t')
      Words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  }
  return Words;
}

bool HasFormatWord(const std::string &Formats, bool (*Is)(const std::string &)) {
  for (const std::string &Word : FormatWords(Formats))
    if (Is(Word))
      return true;
  return false;
}

bool IsMoreWord(const std::string &W) { return W == "atom" || W == "rdf"; }
bool IsJsonWord(const std::string &W) { return W == "json"; }

} // namespace

bool ReadsMoreFormats(const std::string &Formats) { return HasFormatWord(Formats, IsMoreWord); }

bool ReadsJsonFormat(const std::string &Formats) { return HasFormatWord(Formats, IsJsonWord); }

std::string FormatsWithMore(const std::string &Formats, bool More) {
  // For example, "rss,json" turned on gives "rss,atom,rdf,json", and "atom,json" turned off gives
  // "rss,json".
  const std::string Json = ReadsJsonFormat(Formats) ? ",json" : "";
  if (!More)
    return "rss" + Json;
  return ReadsMoreFormats(Formats) ? Formats : "rss,atom,rdf" + Json;
}

std::string FormatsWithJson(const std::string &Formats, bool Json) {
  if (Json)
    return ReadsJsonFormat(Formats) ? Formats : (Formats.empty() ? "rss" : Formats) + ",json";
  std::string Kept;
  size_t Start = 0;
  // The test includes Start == size() so that the empty part after a final comma is seen; the last
  // step sets Start to size() + 1, which ends the loop.
  while (Start <= Formats.size()) {
    size_t End = Formats.find(',', Start);
    if (End == std::string::npos)
      End = Formats.size();
    const std::string Part = Formats.substr(Start, End - Start);
    // Part holds no comma, so it is exactly one word. "RSS, json,Atom" becomes "RSS,Atom".
    if (!IsJsonWord(FormatWords(Part).front()))
      Kept += (Kept.empty() ? "" : ",") + Part;
    Start = End + 1;
  }
  return FormatWords(Kept) == std::vector<std::string>{""} ? "rss" : Kept;
}

} // namespace vesk
