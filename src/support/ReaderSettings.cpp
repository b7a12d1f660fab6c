#include "support/ReaderSettings.h"

#include "support/IniFile.h"

namespace vesk {

namespace {
const char *const SReader = "Reader";
}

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
  return R;
}

void WriteReaderSettings(TIniBatch &Batch, const TReaderSettings &Reader) {
  Batch.WriteInteger(SReader, "RefreshMinutes", Reader.RefreshMinutes);
  Batch.WriteBool(SReader, "Notify", Reader.Notify);
  Batch.WriteString(SReader, "Formats", Reader.Formats);
  Batch.WriteBool(SReader, "Discover", Reader.Discover);
}

} // namespace vesk
