// The page floor of bench/start-memory: the least a gtkmm program pays to show one small page in
// a WebKit view the way the reader's content window draws it (no GL acceleration, no WebGL, no GL
// driver in the program's own process). Against it, the reader's first run shows what its own
// work costs beyond WebKit's processes. Only the GL-driver guard of the reader is shared.
#include "platform/webkit/GlDrivers.h"

#include <gtkmm.h>
#include <webkit2/webkit2.h>

int main(int argc, char **argv) {
  Gtk::Main Kit(argc, argv);
  Gtk::Window Window;
  Window.set_title("page floor");
  Window.set_default_size(350, 400);
  vesk::KeepGlDriversOut();
  WebKitSettings *Settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(Settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(Settings, FALSE);
  GtkWidget *View = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", Settings, nullptr));
  g_object_unref(Settings);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(View),
                            "<body bgcolor=\"#FFF2EC\"><h1>Vesk RSS News Reader</h1><p>A page.</p></body>",
                            "about:blank");
  gtk_container_add(GTK_CONTAINER(Window.gobj()), View);
  Window.show_all();
  Kit.run(Window);
  return 0;
}
