// What the module's views do with a download: refused unless the user clicked for it, else saved
// where the user chooses.
#include "platform/webkit/WebKitView.h"

namespace vesk {

// Every download of the program's views passes here before a byte is written.
void TWebKitView::OnDownloadStarted(gpointer, gpointer DownloadPtr, gpointer) {
  auto *Download = static_cast<WebKitDownload *>(DownloadPtr);
  WebKitWebView *View = webkit_download_get_web_view(Download);
  auto *Owner = View ? static_cast<TWebKitView *>(g_object_get_data(G_OBJECT(View), ViewKey)) : nullptr;
  g_signal_connect(Download, "decide-destination", G_CALLBACK(OnDecideDestination), Owner);
}

gboolean TWebKitView::OnDecideDestination(gpointer DownloadPtr, char *SuggestedName, gpointer Data) {
  auto *Download = static_cast<WebKitDownload *>(DownloadPtr);
  auto *Self = static_cast<TWebKitView *>(Data);
  std::string Uri = RequestUri(webkit_download_get_request(Download));
  std::string Answered;
  if (WebKitURIResponse *Response = webkit_download_get_response(Download))
    if (const char *U = webkit_uri_response_get_uri(Response))
      Answered = U;
  bool Allowed =
      Self &&
      (Self->FDownloadAllowed.erase(Uri) + Self->FDownloadAllowed.erase(Answered) + Self->FClicked.erase(Uri) > 0);
  if (!Allowed) {
    webkit_download_cancel(Download);
    if (Self)
      Self->RefuseDownload(Uri);
    return TRUE;
  }
  Self->AskDestination(Download, SuggestedName ? SuggestedName : "");
  return TRUE; // decided once the user has answered the file chooser
}

void TWebKitView::AskDestination(gpointer DownloadPtr, const std::string &SuggestedName) {
  auto *Download = static_cast<WebKitDownload *>(g_object_ref(DownloadPtr));
  auto *Top = gtk_widget_get_toplevel(GTK_WIDGET(FView));
  GtkFileChooserNative *Chooser = gtk_file_chooser_native_new(
      "Save file", GTK_IS_WINDOW(Top) ? GTK_WINDOW(Top) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(Chooser), TRUE);
  auto *File = GTK_FILE_CHOOSER(Chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(File, TRUE);
  const char *Folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  gtk_file_chooser_set_current_folder(File, Folder ? Folder : g_get_home_dir());
  // Only the last part of what the server suggests, never a path of its choosing.
  gchar *Base = g_path_get_basename(SuggestedName.empty() ? "download" : SuggestedName.c_str());
  gtk_file_chooser_set_current_name(File, (Base[0] && Base[0] != '.' && Base[0] != '/') ? Base : "download");
  g_free(Base);
  g_signal_connect(Chooser, "response", G_CALLBACK(+[](GtkNativeDialog *Dialog, gint Response, gpointer D) {
                     auto *Download = static_cast<WebKitDownload *>(D);
                     gchar *Path = Response == GTK_RESPONSE_ACCEPT
                                       ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(Dialog))
                                       : nullptr;
                     if (Path) {
                       // The chooser has asked before replacing a file.
                       webkit_download_set_allow_overwrite(Download, TRUE);
                       webkit_download_set_destination(Download, Path);
                     } else {
                       webkit_download_cancel(Download);
                     }
                     g_free(Path);
                     g_object_unref(Download);
                     g_object_unref(Dialog);
                   }),
                   Download);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(Chooser));
}

void TWebKitView::RefuseDownload(const std::string &Uri) { FDownloadRefused.emit(Uri); }

} // namespace vesk
