// The loading chain and a feed's server that asks for a login: the questions a double-click may
// bring up, and the download started again with the answer.
#include "chain/FeedLoader.h"

#include "feedtext/ChainTexts.h"
#include "platform/Dialogs.h"
#include "support/Support.h"

#include <unistd.h>

namespace vesk {

bool TFeedLoader::RetryWithLogin() {
  if (!FPasswords || FFeedAddress.empty())
    return false;
  const TAuthChallenge Challenge = FHttpCli.Challenge();
  TFeedLogin Kept;
  const bool HasKept = FPasswords->Find(FFeedAddress, Kept);
  const bool Agreed = FPlainAgreed || (HasKept && Kept.PlainHttpAllowed);
  TAuthStep Step = NextAuthStep(401, Challenge, true, FLoginsAsked, Agreed);
  const std::string Host = LoginHost(FFeedAddress);
  bool AskAgain = true;
  if (Step == TAuthStep::AskPlainHttp) {
    if (!FDialogs.Confirm(PlainHttpQuestion(Host)))
      return false;
    FPlainAgreed = true;
    if (Challenge.WithheldPlain && HasKept) {
      // The kept login goes as it is; the yes is kept with it.
      Kept.PlainHttpAllowed = true;
      FPasswords->Keep(FFeedAddress, Kept, FPasswords->Kept(FFeedAddress));
      AskAgain = false;
    } else {
      Step = NextAuthStep(401, Challenge, true, FLoginsAsked, true);
    }
  }
  if (AskAgain) {
    if (Step != TAuthStep::AskLogin || !FHost.AskLogin)
      return false;
    TLoginQuestion Question;
    Question.Host = Host;
    Question.Realm = Challenge.Realm;
    Question.Refused = Challenge.Refused;
    Question.Login.User = HasKept ? Kept.User : std::string();
    Question.Remember = FPasswords->Kept(FFeedAddress);
    ++FLoginsAsked;
    if (!FHost.AskLogin(Question))
      return false;
    Question.Login.PlainHttpAllowed = FPlainAgreed || (HasKept && Kept.PlainHttpAllowed);
    if (!FPasswords->Keep(FFeedAddress, Question.Login, Question.Remember))
      FDialogs.ShowInformation(SLoginNotKept);
  }
  // The 401's own body goes; the name is asked for again only when someone else took it.
  if (!FTempFileName.empty())
    ::unlink(FTempFileName.c_str());
  else
    FTempFileName = NewTempFileName(FTempFolder, FHost.ProcessMessages);
  FHost.SetStatus(SDownloading);
  return StartRequest(true);
}

} // namespace vesk
