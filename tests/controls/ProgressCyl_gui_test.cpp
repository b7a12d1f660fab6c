// The cylinder bar control with its text: Pango text over the core's bar picture (plain with a
// shadow, inverted by exclusive-or, rotated), OnProgressDone through the signal, and the on-screen
// pixels of the main window's instance read back from a real window.
#include "controls/ProgressCyl.h"

#include <glibmm/main.h>
#include <gtkmm/fixed.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include "common/GuiTest.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

class ProgressCylGui : public test::TGuiTest {};

// The box of pixels that differ between two pictures of one size; false when none differ.
bool DiffBox(const TRgbImage &A, const TRgbImage &B, int &L, int &T, int &R, int &Bo) {
  L = T = 1 << 20;
  R = Bo = -1;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X)
      if (A.Pixel(X, Y) != B.Pixel(X, Y)) {
        L = std::min(L, X), T = std::min(T, Y), R = std::max(R, X), Bo = std::max(Bo, Y);
      }
  return R >= 0;
}

} // namespace

TEST_F(ProgressCylGui, PlainTextWithShadowSitsInTheMiddle) {
  TProgressCyl Bar;
  Bar.SetSize(150, 22);
  Bar.SetPosition(45);
  Bar.SetShowText(false);
  TRgbImage Plain = Bar.Render();
  ASSERT_EQ(Plain.Width(), 150);
  Bar.SetShowText(true);
  TRgbImage Text = Bar.Render();
  int L, T, R, B;
  ASSERT_TRUE(DiffBox(Plain, Text, L, T, R, B));
  // Centred text "45%" with its shadow one pixel down and right.
  EXPECT_NEAR((L + R) / 2.0, 75, 4);
  EXPECT_NEAR((T + B) / 2.0, 11, 4);
  bool Black = false, Shadow = false;
  const TRgb ShadowColour = TRgb::Of(clBtnFace);
  for (int Y = T; Y <= B; ++Y)
    for (int X = L; X <= R; ++X) {
      Black |= Text.Pixel(X, Y) == TRgb{0, 0, 0};
      Shadow |= Text.Pixel(X, Y) == ShadowColour && Plain.Pixel(X, Y) != ShadowColour;
    }
  EXPECT_TRUE(Black);
  EXPECT_TRUE(Shadow);

  // Without an effect there is no shadow: fewer pixels change.
  Bar.Bar().SetFontEffect(feNone);
  TRgbImage NoShadow = Bar.Render();
  int Changed = 0, ChangedShadow = 0;
  for (int Y = 0; Y < 22; ++Y)
    for (int X = 0; X < 150; ++X) {
      Changed += NoShadow.Pixel(X, Y) != Plain.Pixel(X, Y);
      ChangedShadow += Text.Pixel(X, Y) != Plain.Pixel(X, Y);
    }
  EXPECT_GT(Changed, 0);
  EXPECT_LT(Changed, ChangedShadow);
}

TEST_F(ProgressCylGui, InvertedTextFlipsTheBarUnderTheLetters) {
  TProgressCyl Bar;
  Bar.SetSize(150, 22);
  Bar.SetMax(200);
  Bar.SetPosition(199); // 99.5 shows as "complete"
  EXPECT_EQ(Bar.Bar().DisplayText(), "complete");
  Bar.Bar().SetFontEffect(feInvert);
  Bar.SetShowText(false);
  TRgbImage Plain = Bar.Render();
  Bar.SetShowText(true);
  TRgbImage Text = Bar.Render();
  int Changed = 0;
  for (int Y = 0; Y < 22; ++Y)
    for (int X = 0; X < 150; ++X) {
      TRgb P = Plain.Pixel(X, Y), Q = Text.Pixel(X, Y);
      if (P == Q)
        continue;
      ++Changed;
      ASSERT_EQ(Q, (TRgb{uint8_t(255 - P.R), uint8_t(255 - P.G), uint8_t(255 - P.B)})) << X << "," << Y;
    }
  EXPECT_GT(Changed, 30);
}

TEST_F(ProgressCylGui, RotatedTextRunsAlongTheBar) {
  TProgressCyl Bar;
  Bar.SetSize(24, 150);
  Bar.Bar().SetOrientation(pbVertical);
  Bar.SetPosition(100);
  Bar.SetTextDone("");
  Bar.SetShowText(false);
  TRgbImage Plain = Bar.Render();
  Bar.SetShowText(true);
  Bar.Bar().SetFontEffect(feNone);
  for (TFontOrientation O : {foBottomToTop, foTopToBottom}) {
    Bar.Bar().SetFontOrientation(O);
    TRgbImage Text = Bar.Render();
    int L, T, R, B;
    ASSERT_TRUE(DiffBox(Plain, Text, L, T, R, B)) << O;
    EXPECT_GT(B - T, 2 * (R - L)) << "text of orientation " << O << " should stand upright";
    EXPECT_NEAR((T + B) / 2.0, 75, 5) << O;
    EXPECT_NEAR((L + R) / 2.0, 12, 4) << O;
  }
}

TEST_F(ProgressCylGui, ProgressDoneSignalFiresAtMax) {
  TProgressCyl Bar;
  int Done = 0;
  Bar.signal_progress_done().connect([&] { ++Done; });
  Bar.SetPosition(100);
  Bar.SetPosition(100);
  EXPECT_EQ(Done, 1);
}

TEST_F(ProgressCylGui, TagIsTheOwnersAlone) {
  // The owner keeps a stage's denominator there: nothing the bar does on its own touches it.
  TProgressCyl Bar;
  EXPECT_EQ(Bar.Tag, 0);
  Bar.Tag = 4096;
  Bar.SetMax(200);
  Bar.SetPosition(150);
  Bar.SetShowText(true);
  Bar.SetSize(150, 22);
  Bar.Render();
  Bar.SetPosition(200); // OnProgressDone
  Bar.SetPosition(0);
  EXPECT_EQ(Bar.Tag, 4096);
}

TEST_F(ProgressCylGui, MainWindowInstanceOnScreen) {
  Gtk::OffscreenWindow Window;
  Gtk::Fixed Panel;
  TProgressCyl Bar;
  Bar.ApplyMainWindowLook();
  Bar.SetSize(150, 14);
  Panel.put(Bar, 0, 0);
  Window.add(Panel);
  Window.show_all();
  Bar.SetPosition(50);
  Glib::RefPtr<Gdk::Pixbuf> Pixbuf;
  auto At = [&](int X, int Y) {
    const guint8 *P = Pixbuf->get_pixels() + Y * Pixbuf->get_rowstride() + X * Pixbuf->get_n_channels();
    return TRgb{P[0], P[1], P[2]};
  };
  // Until the window has been drawn with the bar in it.
  RunUntil(
      [&] {
        Pixbuf = Window.get_pixbuf();
        return Pixbuf && At(2, 2) == (TRgb{128, 128, 128});
      },
      5000);
  ASSERT_TRUE(Pixbuf);
  EXPECT_EQ(At(10, 5), (TRgb{255, 140, 63}));
  EXPECT_EQ(At(10, 10), (TRgb{130, 71, 32}));
  EXPECT_EQ(At(100, 5), (TRgb{255, 236, 226}));
  EXPECT_EQ(At(2, 2), (TRgb{128, 128, 128}));
}
