// Loading the WebKit module (made with the first view) and what the program shares with it.
#include "platform/WebView.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace vesk {

namespace {

TWebViewShared &Shared() {
  static TWebViewShared State;
  return State;
}

// The module sits beside the build's programs in the build tree, and in the library folder of
// the installation the program belongs to: found from the program's own place, never from the
// working folder or the environment.
std::string ModulePath() {
  namespace fs = std::filesystem;
  std::error_code Error;
  const fs::path Program = fs::canonical("/proc/self/exe", Error);
  const fs::path Build = fs::weakly_canonical(VESK_BUILD_DIR, Error);
  const std::string Inside = Build.string() + "/";
  if (Program.string().compare(0, Inside.size(), Inside) == 0)
    return (Build / VESK_WEBVIEW_MODULE).string();
  return (Program.parent_path().parent_path() / VESK_WEBVIEW_INSTALLED / VESK_WEBVIEW_MODULE).string();
}

TCreateWebView LoadModule() {
  const std::string Path = ModulePath();
  void *Module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Module)
    throw std::runtime_error(std::string("Error, the page view could not be loaded: ") + dlerror());
  auto Create = reinterpret_cast<TCreateWebView>(dlsym(Module, CreateWebViewSymbol));
  if (!Create)
    throw std::runtime_error("Error, the page view could not be loaded: " + Path + " has no " +
                             CreateWebViewSymbol);
  return Create; // the module stays for the run
}

} // namespace

std::unique_ptr<TWebView> TWebView::Create() {
  static TCreateWebView Factory = nullptr;
  if (!Factory)
    Factory = LoadModule();
  return std::unique_ptr<TWebView>(Factory(&Shared()));
}

void TWebView::SetSchemeAnswer(TSchemeAnswer Answer) { Shared().SchemeAnswer = std::move(Answer); }
void TWebView::SetOutsideOpener(TOutsideOpener Opener) { Shared().OutsideOpener = std::move(Opener); }
void TWebView::SetEnclosureOpener(TEnclosureOpener Opener) { Shared().EnclosureOpener = std::move(Opener); }

void TWebView::HandOutside(const std::string &Uri) {
  if (Shared().OutsideOpener) {
    Shared().OutsideOpener(Uri);
    return;
  }
  GError *Error = nullptr;
  // As a click on a link of another program: a desktop without one says nothing here.
  if (!g_app_info_launch_default_for_uri(Uri.c_str(), nullptr, &Error))
    g_error_free(Error);
}
void TWebView::SetNotFoundPage(std::function<std::string()> Page) { Shared().NotFoundPage = std::move(Page); }
bool TWebView::Sandboxed() { return Shared().Sandboxed; }

} // namespace vesk
