/*
 * Decides what happens to a clicked enclosure and, if need be, downloads it to a file. Open tries
 * the web handler or a desktop program first and reaches Save only after the user has agreed and
 * picked a path. Save then returns at once, and the client's callbacks write the data, report
 * progress and finish the file. They share one client, one stream and one path, so only one
 * download runs at a time.
 */
#include "content/EnclosureOpener.h"

#include "feedtext/RssEnclosures.h"
#include "net/HttpErrors.h"
#include "platform/DesktopApps.h"
#include "support/Support.h"

#include <unistd.h>

namespace vesk {

void TEnclosureOpener::Open(const std::string &Address, const std::string &Type) {
  const std::string Mime = EnclosureMimeType(Type, Address);
  if (Mime.empty() || IsWebType(Mime)) {
    if (FHost.OpenOutside)
      FHost.OpenOutside(Address);
    return;
  }
  if (OpenWithProgramFor(Address, Mime))
    return;
  if (!FDialogs.Confirm(NoProgramText(Mime)))
    return;
  std::string Path = EnclosureFileName(Address);
  if (!FDialogs.ChooseFile(TFileChoice::Save, SSaveEnclosureTitle, {}, Path) || Path.empty())
    return;
  Save(Address, Path);
}

void TEnclosureOpener::Save(const std::string &Address, const std::string &Path) {
  if (FCli.Busy())
    FCli.Abort();
  FFile.close();
  FFile.clear();
  FFile.open(Path, std::ios::binary | std::ios::trunc);
  if (!FFile) {
    FDialogs.ShowInformation(SEnclosureNotSaved);
    return;
  }
  FPath = Path;
  if (FHost.SetUpRequest)
    FHost.SetUpRequest(FCli);
  FCli.URL = Address;
  FCli.Accept = "*/*";
  FCli.RcvdStream = [this](const char *Data, size_t Len) {
    FFile.write(Data, static_cast<std::streamsize>(Len));
    // Tells the client whether the write worked; a full disk, for example, turns the stream's
    // state false.
    return bool(FFile);
  };
  FCli.OnDocData = [this](int64_t Received) {
    if (FHost.SetStatus)
      FHost.SetStatus(SavingText(Received));
  };
  FCli.OnRequestDone = [this](THttpRequest, uint16_t Error) {
    // Closing comes before the check because it writes out the last buffered bytes, and a failure
    // there shows only in fail() afterwards.
    FFile.close();
    // The status is tested as well as the error, since a 404 reply can arrive without a transfer
    // error: 404 / 100 is 4, so its body is not kept as the file.
    const bool Good = Error == 0 && FCli.StatusCode() / 100 == 2 && !FFile.fail();
    if (!Good)
      ::unlink(FPath.c_str()); // nothing half-saved is left under the name the user chose
    if (FHost.SetStatus)
      FHost.SetStatus(Good ? SavedText(FPath) : std::string(SEnclosureNotSaved));
  };
  if (!FCli.GetASync()) {
    FFile.close();
    ::unlink(FPath.c_str());
    FDialogs.ShowInformation(SEnclosureNotSaved);
  }
}

} // namespace vesk
