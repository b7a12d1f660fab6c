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
  if (Minutes % 60 != 0)
    return std::to_string(Minutes) + (Minutes == 1 ? " minute" : " minutes");
  const int Hours = Minutes / 60;
  return std::to_string(Hours) + (Hours == 1 ? " hour" : " hours");
}

bool ReadsMoreFormats(const std::string &Formats) {
  std::string Word;
  auto IsMore = [](const std::string &W) { return W == "atom" || W == "rdf"; };
  for (char C : Formats) {
    if (C == ',') {
      if (IsMore(Word))
        return true;
      Word.clear();
    } else if (C != ' ' && C != '\t') {
      Word += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    }
  }
  return IsMore(Word);
}

std::string FormatsWithMore(const std::string &Formats, bool More) {
  if (!More)
    return "rss";
  return ReadsMoreFormats(Formats) ? Formats : "rss,atom,rdf";
}

} // namespace vesk
