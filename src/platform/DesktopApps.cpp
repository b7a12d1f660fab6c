/*
 * Settles which MIME type an enclosure is opened as and hands its address to the desktop's default
 * program for that type. The feed's own type wins over a guess from the file name, and an empty
 * type makes the launch return false before GIO is asked.
 */
#include "platform/DesktopApps.h"

#include <gio/gio.h>

#include <memory>

namespace vesk {

namespace {

struct TGFree {
  void operator()(gchar *P) const { g_free(P); }
};
using TGString = std::unique_ptr<gchar, TGFree>;

// The last part of the address's path, without its query or fragment.
std::string FileNameOf(const std::string &Address) {
  std::string Path = Address.substr(0, Address.find_first_of("?#"));
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

} // namespace

std::string EnclosureMimeType(const std::string &Type, const std::string &Address) {
  // Parameters and the blanks before them are dropped: "Audio/MPEG ; x=1" ends as "audio/mpeg".
  std::string Given = Type.substr(0, Type.find(';'));
  while (!Given.empty() && (Given.back() == ' ' || Given.back() == '\t'))
    Given.pop_back();
  if (!Given.empty())
    return TGString(g_ascii_strdown(Given.c_str(), -1)).get();
  const std::string Name = FileNameOf(Address);
  if (Name.find('.') == std::string::npos)
    return {};
  gboolean Uncertain = FALSE;
  // Only the name is given, no file content, so a guess GIO calls uncertain counts as no type.
  TGString Guessed(g_content_type_guess(Name.c_str(), nullptr, 0, &Uncertain));
  if (!Guessed || Uncertain)
    return {};
  TGString Mime(g_content_type_get_mime_type(Guessed.get()));
  return Mime ? std::string(Mime.get()) : std::string();
}

bool IsWebType(const std::string &MimeType) {
  return MimeType == "text/html" || MimeType == "application/xhtml+xml";
}

bool OpenWithProgramFor(const std::string &Address, const std::string &MimeType, std::string *Program) {
  if (MimeType.empty())
    return false;
  TGString ContentType(g_content_type_from_mime_type(MimeType.c_str()));
  if (!ContentType)
    return false;
  std::unique_ptr<GAppInfo, decltype(&g_object_unref)> App(g_app_info_get_default_for_type(ContentType.get(), FALSE),
                                                           g_object_unref);
  if (!App)
    return false;
  if (Program)
    *Program = g_app_info_get_name(App.get());
  // A one-node list on the stack: nothing to free, and Address outlives the call.
  GList Uris{const_cast<gchar *>(Address.c_str()), nullptr, nullptr};
  GError *Error = nullptr;
  if (g_app_info_launch_uris(App.get(), &Uris, nullptr, &Error))
    return true;
  // A program that would not start is as good as none: the user is offered to save the file.
  g_error_free(Error);
  return false;
}

} // namespace vesk
