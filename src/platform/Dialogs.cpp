#include "platform/Dialogs.h"

namespace vesk {

std::string ErrorBoxText(const std::string &Text) {
  if (!Text.empty() && Text.back() == '.') return Text;
  return Text + ".";
}

TGtkDialogService::TGtkDialogService(Gtk::Window *Parent, std::string Title) : FParent(Parent), FTitle(std::move(Title)) {}
void TGtkDialogService::ShowInformation(const std::string &) {}
void TGtkDialogService::ShowPlain(const std::string &) {}
void TGtkDialogService::ShowError(const std::string &) {}
bool TGtkDialogService::Confirm(const std::string &) { return false; }
bool TGtkDialogService::InputQuery(const std::string &, const std::string &, std::string &) { return false; }

} // namespace vesk
