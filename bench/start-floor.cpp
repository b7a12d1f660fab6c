// The floor of bench/start-memory: the least a gtkmm program pays to show a window of the main
// window's size with a label in it. Nothing of the reader is linked in.
#include <gtkmm.h>

int main(int argc, char **argv) {
  Gtk::Main Kit(argc, argv);
  Gtk::Window Window;
  Window.set_title("floor");
  Window.set_default_size(250, 400);
  Gtk::Label Label("Vesk RSS News Reader");
  Window.add(Label);
  Window.show_all();
  Kit.run(Window);
  return 0;
}
