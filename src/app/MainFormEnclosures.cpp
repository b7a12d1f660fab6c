// Enclosures clicked on item pages: TEnclosureOpener decides and saves; the window lends it the
// message boxes, the status line and the proxy in force.
#include "app/MainForm.h"

#include "content/ContentForm.h"

namespace vesk {

void TMainForm::OpenEnclosure(const std::string &Address, const std::string &Type) {
  if (!FEnclosures) {
    TEnclosureOpener::THost Host;
    Host.SetStatus = [this](const std::string &Text) { ItemsLabel.set_text(Text); };
    Host.OpenOutside = [](const std::string &Uri) { TWebView::HandOutside(Uri); };
    Host.SetUpRequest = [this](THttpCli &Cli) { SetUpFeedRequest(Cli, FProxy, Cli.URL); };
    FEnclosures = std::make_unique<TEnclosureOpener>(FDialogs, std::move(Host));
  }
  FEnclosures->Open(Address, Type);
}

bool TMainForm::SavingEnclosure() const { return FEnclosures && FEnclosures->Saving(); }

} // namespace vesk
