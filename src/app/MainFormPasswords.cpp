// Feeds behind a password in the main window: the logins of the run over the desktop's keyring,
// the dialog a 401 brings up, a login typed into an address moved out of it, and Edit's step that
// changes or forgets a feed's password.
#include "app/MainForm.h"

#include "app/FeedLogins.h"
#include "app/FeedPasswordDialog.h"
#include "platform/FeedKeyring.h"

namespace vesk {

void TMainForm::SetUpPasswords(TFeedLoader::THost &Loader) {
  FFeedKeyring = std::make_unique<TSecretFeedKeyring>();
  FPasswords = std::make_unique<TFeedPasswords>(FFeedKeyring.get());
  FPasswordDialog = std::make_unique<TFeedPasswordDialog>(this);
  Loader.AskLogin = [this](TLoginQuestion &Question) { return FPasswordDialog->Ask(Question); };
}

void TMainForm::SetFeedKeyring(std::unique_ptr<IFeedKeyring> Keyring) {
  FFeedKeyring = std::move(Keyring);
  *FPasswords = TFeedPasswords(FFeedKeyring.get()); // the same object: the chain and the refresh hold it
}

bool TMainForm::MoveFeedLogins(TFeedList &Feeds) { return MoveAddressLogins(Feeds, *FPasswords); }

void TMainForm::EditFeedLogin(const std::string &OldAddress, const std::string &NewAddress) {
  FPasswords->Move(OldAddress, NewAddress);
  TFeedLogin Login;
  // A login typed into the new address is the change itself.
  if (SplitAddressLogin(NewAddress).HasPassword || !FPasswords->Find(NewAddress, Login))
    return;
  bool Remember = FPasswords->Kept(NewAddress);
  switch (FPasswordDialog->Edit(LoginHost(NewAddress), Login, Remember)) {
  case TFeedPasswordDialog::TEdit::Forgotten: FPasswords->Forget(NewAddress); break;
  case TFeedPasswordDialog::TEdit::Changed:
    if (!FPasswords->Keep(NewAddress, Login, Remember))
      FDialogs.ShowInformation(SLoginNotKept);
    break;
  case TFeedPasswordDialog::TEdit::Kept: break;
  }
}

} // namespace vesk
