// What the eye and a screen reader get of both windows: under the light Adwaita theme and under
// Adwaita dark, every list, status label and tab label's text, found in a screenshot of its window
// (the X server's pixels), stands at least 4.5:1 against the background around it; and at the
// design's width of 250 pixels the Sites list's "New" count lies inside the shown area, as the
// accessibility tree places it, with the name of a feed that has new items in bold.
#include "MainFormTestKit.h"

#include "common/TestSupport.h"
#include "content/ContentForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

namespace vesk {
namespace {

// WCAG relative luminance of an sRGB colour.
double Luminance(const guint8 *P) {
  double L = 0;
  const double Weights[] = {0.2126, 0.7152, 0.0722};
  for (int I = 0; I < 3; ++I) {
    const double C = P[I] / 255.0;
    L += Weights[I] * (C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
  }
  return L;
}

double ContrastOf(double A, double B) { return (std::max(A, B) + 0.05) / (std::min(A, B) + 0.05); }

// The contrast of a region's text with its background: the background is the region's most
// common colour, the text its pixel farthest from it (antialiasing only lowers the others).
double TextContrast(const Glib::RefPtr<Gdk::Pixbuf> &Shot, const Gdk::Rectangle &R) {
  const int Channels = Shot->get_n_channels(), Stride = Shot->get_rowstride();
  const guint8 *Pixels = Shot->get_pixels();
  std::map<guint32, int> Count;
  auto At = [&](int X, int Y) { return Pixels + Y * Stride + X * Channels; };
  auto Key = [](const guint8 *P) { return guint32(P[0]) << 16 | guint32(P[1]) << 8 | P[2]; };
  const int X0 = std::max(0, R.get_x()), Y0 = std::max(0, R.get_y());
  const int X1 = std::min(Shot->get_width(), R.get_x() + R.get_width());
  const int Y1 = std::min(Shot->get_height(), R.get_y() + R.get_height());
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X)
      ++Count[Key(At(X, Y))];
  if (Count.empty())
    return 0;
  guint32 Back = 0;
  int Most = 0;
  for (const auto &[Colour, N] : Count)
    if (N > Most) {
      Most = N;
      Back = Colour;
    }
  const guint8 BackRgb[] = {guint8(Back >> 16), guint8(Back >> 8), guint8(Back)};
  const double LBack = Luminance(BackRgb);
  double Best = 1;
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X)
      Best = std::max(Best, ContrastOf(LBack, Luminance(At(X, Y))));
  return Best;
}

// A widget's area in its top-level window's coordinates.
Gdk::Rectangle AreaOf(Gtk::Widget &W) {
  int X = 0, Y = 0;
  W.translate_coordinates(*W.get_toplevel(), 0, 0, X, Y);
  return Gdk::Rectangle(X, Y, W.get_allocated_width(), W.get_allocated_height());
}

// A list cell's area in the window's coordinates, less the row's picture in the first column (its
// colours are no text).
Gdk::Rectangle CellAreaOf(Gtk::TreeView &List, int Row, int Column) {
  Gdk::Rectangle Cell;
  List.get_cell_area(Gtk::TreeModel::Path(std::to_string(Row)), *List.get_column(Column), Cell);
  int WX = 0, WY = 0, X = 0, Y = 0;
  List.convert_bin_window_to_widget_coords(Cell.get_x(), Cell.get_y(), WX, WY);
  List.translate_coordinates(*List.get_toplevel(), WX, WY, X, Y);
  const int Picture = Column == 0 ? 20 : 0;
  return Gdk::Rectangle(X + Picture, Y, Cell.get_width() - Picture, Cell.get_height());
}

// The screenshot of a shown window, once it has drawn what it was given.
Glib::RefPtr<Gdk::Pixbuf> Screenshot(Gtk::Window &W) {
  test::PumpFor(300);
  return Gdk::Pixbuf::create(W.get_window(), 0, 0, W.get_window()->get_width(), W.get_window()->get_height());
}

Gtk::Widget *FindNamed(Gtk::Widget &W, const std::string &Name) {
  if (W.get_name() == Name)
    return &W;
  if (auto *C = dynamic_cast<Gtk::Container *>(&W))
    for (Gtk::Widget *Child : C->get_children())
      if (Gtk::Widget *Found = FindNamed(*Child, Name))
        return Found;
  return nullptr;
}

// The text part of a list cell that holds a picture and a text, as a screen reader meets it.
AtkObject *CellText(Gtk::TreeView &List, int Row, int Column) {
  AtkObject *Cell = atk_table_ref_at(ATK_TABLE(AccessibleOf(List)), Row, Column);
  AtkObject *Text = nullptr;
  for (int I = 0; Cell && I < atk_object_get_n_accessible_children(Cell) && !Text; ++I) {
    AtkObject *Part = atk_object_ref_accessible_child(Cell, I);
    if (ATK_IS_TEXT(Part))
      Text = Part;
    else
      g_object_unref(Part);
  }
  if (Cell)
    g_object_unref(Cell);
  return Text;
}

// The weight a screen reader is told for a list cell's text ("" when none).
std::string CellWeight(Gtk::TreeView &List, int Row, int Column) {
  AtkObject *Text = CellText(List, Row, Column);
  if (!Text)
    return "(no text)";
  gint Start = 0, End = 0;
  AtkAttributeSet *Attributes = atk_text_get_run_attributes(ATK_TEXT(Text), 0, &Start, &End);
  std::string Weight;
  for (GSList *A = Attributes; A; A = A->next) {
    auto *Attribute = static_cast<AtkAttribute *>(A->data);
    if (std::string(Attribute->name) == "weight")
      Weight = Attribute->value;
  }
  atk_attribute_set_free(Attributes);
  g_object_unref(Text);
  return Weight;
}

class MainFormLook : public ::testing::Test {
protected:
  void SetUp() override {
    g_unsetenv("GTK_THEME"); // the theme is the settings' below
    test::StartGtkWithPrivateFolders();
    for (const char *Suffix : {"", "-wal", "-shm"})
      ::unlink((GetStorePath() + Suffix).c_str());
    test::WriteCurrentSettings({{"A feed whose name is far too long for the list's width", "http://a.example/"},
                                {"Beta", "http://b.example/"},
                                {"Gamma", "http://c.example/"}});
    Form = std::make_unique<TMainForm>(Dialogs);
    Form->SetTempFolder(Downloads.Path() + "/");
    Content = std::make_unique<TContentForm>();
    Form->SetContentForm(Content.get());
    Form->show();
    ASSERT_TRUE(test::PumpUntil([&] { return Form->get_mapped(); }, 10000));
    test::PumpFor(100);
    Form->Sites().SetNewCount(TReaderMemory::FeedKey("http://a.example/"), 3);
    Form->Sites().SetNewCount(TReaderMemory::FeedKey("http://b.example/"), 1234);
  }
  void TearDown() override {
    UseTheme(false);
    Form.reset();
    Content.reset();
    test::PumpFor(20);
  }
  static void UseTheme(bool Dark) {
    auto Settings = Gtk::Settings::get_default();
    Settings->property_gtk_theme_name() = "Adwaita";
    Settings->property_gtk_application_prefer_dark_theme() = Dark;
    test::PumpFor(100);
  }

  test::TTempDir Downloads;
  test::TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
  std::unique_ptr<TContentForm> Content;
};

TEST_F(MainFormLook, TextsStandOutUnderALightAndADarkTheme) {
  // An item list to look at, and the content window beside it with a status text.
  const std::string File = Downloads.Path() + "/shown.xml";
  std::ofstream(File) << test::RssWithItems({"An unread item", "Another one"});
  ASSERT_TRUE(Form->LoadDownloadedFile(File));
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->ChainRunning() && Content->get_mapped(); }, 20000));
  Content->WebBrowserStatusTextChange("http://example.com/a-link-under-the-pointer");
  Gtk::Widget *Status = FindNamed(*Content, "StatusText");
  ASSERT_TRUE(Status);

  for (const bool Dark : {false, true}) {
    SCOPED_TRACE(Dark ? "Adwaita dark" : "Adwaita");
    UseTheme(Dark);
    std::vector<std::pair<std::string, double>> Seen;
    // The Sites tab: its status label, the list's rows (with new items, without, selected) and the
    // tab labels.
    Form->PageControl.set_current_page(0);
    Form->ItemsLabel.set_text("refresh done: 3 feeds, 1 failed");
    Form->Sites().Select(test::FeedRow(2));
    auto Shot = Screenshot(*Form);
    Seen.emplace_back("status label", TextContrast(Shot, AreaOf(Form->ItemsLabel)));
    Seen.emplace_back("feed with new items", TextContrast(Shot, CellAreaOf(Form->Sites().List, test::FeedRow(0), 0)));
    Seen.emplace_back("New count", TextContrast(Shot, CellAreaOf(Form->Sites().List, test::FeedRow(1), 1)));
    Seen.emplace_back("selected feed", TextContrast(Shot, CellAreaOf(Form->Sites().List, test::FeedRow(2), 0)));
    for (Gtk::Widget *Tab : {&Form->SitesTab, &Form->ItemTab})
      Seen.emplace_back("tab label", TextContrast(Shot, AreaOf(*Form->PageControl.get_tab_label(*Tab))));
    // The Items tab: an unread item's row and a read one's.
    Form->PageControl.set_current_page(1);
    Form->Items().Select(1);
    Form->Items().Select(-1);
    Shot = Screenshot(*Form);
    Seen.emplace_back("unread item", TextContrast(Shot, CellAreaOf(Form->Items().List, 0, 0)));
    Seen.emplace_back("read item", TextContrast(Shot, CellAreaOf(Form->Items().List, 1, 0)));
    // The content window's status text.
    Shot = Screenshot(*Content);
    Seen.emplace_back("content status text", TextContrast(Shot, AreaOf(*Status)));
    for (const auto &[What, Ratio] : Seen)
      EXPECT_GE(Ratio, 4.5) << What;
  }
}

TEST_F(MainFormLook, TheNewCountIsShownAtTheDesignsWidth) {
  ASSERT_EQ(Form->get_width(), 250);
  test::PumpFor(100);
  auto *Scroll = dynamic_cast<Gtk::ScrolledWindow *>(Form->Sites().List.get_parent());
  ASSERT_TRUE(Scroll);
  // The shown area, in the window's coordinates.
  const Gdk::Rectangle Shown = AreaOf(*Scroll);
  int OriginX = 0, OriginY = 0;
  gdk_window_get_origin(Form->get_window()->gobj(), &OriginX, &OriginY);
  for (int Row : {0, 1}) {
    SCOPED_TRACE(Row);
    AtkObject *Cell = atk_table_ref_at(ATK_TABLE(AccessibleOf(Form->Sites().List)), test::FeedRow(Row), 1);
    ASSERT_TRUE(Cell);
    EXPECT_STREQ(atk_object_get_name(Cell), Row == 0 ? "3" : "1234");
    gint X = 0, Y = 0, W = 0, H = 0;
    atk_component_get_extents(ATK_COMPONENT(Cell), &X, &Y, &W, &H, ATK_XY_SCREEN);
    g_object_unref(Cell);
    X -= OriginX;
    EXPECT_GT(W, 0);
    EXPECT_GE(X, Shown.get_x());
    EXPECT_LE(X + W, Shown.get_x() + Shown.get_width()) << "the count lies past the shown area's edge";
  }
  // A feed with new items stands out in bold; one without does not.
  EXPECT_EQ(CellWeight(Form->Sites().List, test::FeedRow(0), 0), "700");
  EXPECT_EQ(CellWeight(Form->Sites().List, test::FeedRow(2), 0), "400");
  // Read, it goes back to normal.
  Form->Sites().SetNewCount(TReaderMemory::FeedKey("http://a.example/"), 0);
  test::PumpFor(50);
  EXPECT_EQ(CellWeight(Form->Sites().List, test::FeedRow(0), 0), "400");
}

} // namespace
} // namespace vesk
