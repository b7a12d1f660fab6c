// The region button's pictures and face states, driven by synthetic mouse events through a fake
// host that records cursor, hint, pointer and timer requests: no display needed.
#include "skin/RegionBtModel.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vesk;

namespace {

// The shape colour: it equals the button's default region colour, so blue mask pixels belong to
// the button and magenta ones do not.
const TRgb Blue{0, 0, 255};
const TRgb Magenta{255, 0, 255};

TRgbImage Filled(int W, int H, TRgb C) {
  TRgbImage Image(W, H);
  Image.Fill(C);
  return Image;
}

// The 41 x 17 shape: blue with both bottom corners rounded by three magenta pixels.
TRgbImage RoundedMask() {
  // Columns 2 to 38 of the bottom row stay blue, and 1 to 39 of the row above it, which is why the
  // tests probe (2, 16), (0, 16) and (40, 15).
  TRgbImage Mask = Filled(41, 17, Blue);
  for (auto [X, Y] : {std::pair{0, 16}, {1, 16}, {0, 15}, {40, 16}, {39, 16}, {40, 15}})
    Mask.SetPixel(X, Y, Magenta);
  return Mask;
}

// Stands in for the window around the button. The model reaches the screen only through these
// overrides, so a test reads the fields to see what was asked for, and sets PointerX and PointerY
// to say where the pointer is.
struct TFakeHost : TRegionBtHost {
  int Paints = 0;
  bool HandCursor = false;
  int CursorResets = 0;
  bool Hint = false;
  // The sum of the vertical moves. Zero can mean no move or a move down and back, so PointerMoves
  // counts the calls to tell the two apart.
  int PointerDy = 0;
  int PointerMoves = 0;
  bool Timer = false;
  int TimerStarts = 0;
  // Starts outside the button, so a leave check counts as a leave until a test places the pointer
  // inside.
  int PointerX = -100, PointerY = -100; // in button coordinates
  int SizeW = 0, SizeH = 0;
  void PaintNow() override { ++Paints; }
  void SetScreenCursor(bool Hand) override {
    HandCursor = Hand;
    if (!Hand)
      ++CursorResets;
  }
  void SetShowHint(bool On) override { Hint = On; }
  void MovePointerBy(int, int Dy) override {
    PointerDy += Dy;
    ++PointerMoves;
  }
  void StartLeaveTimer() override {
    Timer = true;
    ++TimerStarts;
  }
  void StopLeaveTimer() override { Timer = false; }
  bool PointerPosition(int &X, int &Y) override {
    X = PointerX;
    Y = PointerY;
    return true;
  }
  void SizeChanged(int W, int H) override {
    SizeW = W;
    SizeH = H;
  }
};

// A button like ExitBt: normal, over, pushed, disabled, mask, clip; placed at 208, 1.
struct RegionButton : ::testing::Test {
  // Must be declared before Bt: members are destroyed in reverse order, and the model's destructor
  // still calls the host to reset the cursor.
  TFakeHost Host;
  TRegionBtModel Bt{&Host};
  int Clicks = 0, Enters = 0, Leaves = 0;

  void SetUp() override {
    Bt.SetShowHotHint(true);
    Bt.SetCursorHotHand(true);
    // With this at 1 a press moves the pointer one pixel down, and a release inside moves it back
    // up.
    Bt.AnimateMouse = 1;
    Bt.OnClick = [this] { ++Clicks; };
    Bt.OnMouseEnterHot = [this] { ++Enters; };
    Bt.OnMouseLeaveHot = [this] { ++Leaves; };
    Bt.SetBounds(208, 1, 41, 17);
    AddPictures(true);
  }
  // The order of the adds fixes the indices the tests use: 0 normal, 1 over, 2 pushed, 3 disabled,
  // 4 mask, 5 clip. Without the disabled picture the mask and clip slide down to 3 and 4.
  void AddPictures(bool WithDisabled) {
    TBitmaps &P = Bt.Images();
    P.BeginUpdate();
    P.Add(biNormal, Filled(41, 17, TRgb{1, 1, 1}));
    P.Add(biOver, Filled(41, 17, TRgb{2, 2, 2}));
    P.Add(biPush, Filled(41, 17, TRgb{3, 3, 3}));
    if (WithDisabled)
      P.Add(biDisable, Filled(41, 17, TRgb{4, 4, 4}));
    P.Add(biMask, RoundedMask());
    P.Add(biClip, RoundedMask());
    P.EndUpdate();
  }
  // Each face picture is filled with its own shade, 1 to 4, so one pixel tells which picture is
  // really shown, whatever FaceKind says. With no face at all it gives -1.
  int FaceShade() const { return Bt.Face() ? Bt.Face()->Pixel(5, 5).R : -1; }
};

} // namespace

TEST_F(RegionButton, SetUpGivesTheNormalFaceAndShapesInParentCoordinates) {
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_EQ(FaceShade(), 1);
  ASSERT_TRUE(Bt.HotRegion());
  ASSERT_TRUE(Bt.ClipRegion());
  EXPECT_TRUE(Bt.HotRegion()->Contains(208, 1));
  // HotRegion is in the parent's coordinates, so the button's place is added: 208 + 0 and 1 + 16.
  // InHotRegion below takes the button's own coordinates.
  EXPECT_FALSE(Bt.HotRegion()->Contains(208, 17)); // corner pixel (0, 16)
  EXPECT_TRUE(Bt.InHotRegion(2, 16));
  EXPECT_FALSE(Bt.InHotRegion(40, 15));
}

TEST_F(RegionButton, HoverPressAndReleaseInside) {
  Bt.MouseMove(20, 8, 0);
  EXPECT_EQ(Bt.FaceKind(), biOver);
  EXPECT_TRUE(Host.HandCursor);
  EXPECT_TRUE(Host.Hint);
  EXPECT_TRUE(Host.Timer);
  EXPECT_EQ(Enters, 1);
  Bt.MouseMove(21, 8, 0); // still inside: no second enter
  EXPECT_EQ(Enters, 1);

  Bt.MouseDown(mbLeft, 21, 8);
  EXPECT_EQ(Bt.FaceKind(), biPush);
  EXPECT_EQ(Host.PointerDy, 1);
  // One row lower than the press, where the pointer stands after the press has moved it down.
  Bt.MouseUp(mbLeft, 21, 9);
  EXPECT_EQ(Host.PointerDy, 0);
  EXPECT_EQ(Host.PointerMoves, 2);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Bt.FaceKind(), biOver);
}

TEST_F(RegionButton, DragOffAndReleaseOutsideRaisesNoClick) {
  Bt.MouseMove(20, 8, 0);
  Bt.MouseDown(mbLeft, 20, 8);
  // Column 60 is past the 41-pixel width. The held left button does not keep the pushed face once
  // the pointer is outside.
  Bt.MouseMove(60, 8, mkLeft); // dragged off, the button keeps the pointer
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_FALSE(Host.HandCursor);
  EXPECT_FALSE(Host.Hint);
  EXPECT_EQ(Leaves, 1);
  Bt.MouseUp(mbLeft, 60, 8);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_EQ(Host.PointerDy, 1); // moved down on the press, not back up
}

TEST_F(RegionButton, ReleaseInsideClicksWhereverThePressBegan) {
  Bt.MouseDown(mbLeft, -5, 8); // outside: nothing
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  // No press was accepted before this, so the click depends only on where the left button is
  // released.
  Bt.MouseUp(mbLeft, 10, 8);
  EXPECT_EQ(Clicks, 1);
}

// The pushed face needs the left button and nothing else: one more button, Shift or Ctrl gives the
// over face.
TEST_F(RegionButton, KeysDecideBetweenPushedAndOver) {
  struct {
    unsigned Keys;
    bImageKind Face;
  } Cases[] = {
      {0, biOver},
      {mkLeft, biPush},
      {mkLeft | mkShift, biOver},
      {mkLeft | mkControl, biOver},
      {mkLeft | mkRight, biOver},
      {mkRight, biOver},
      {mkMiddle | mkLeft, biOver},
  };
  for (const auto &C : Cases) {
    // Every case has to enter the button afresh, otherwise it would start from the face the case
    // before it left behind.
    Bt.MouseMove(100, 100, 0); // outside: back to normal
    ASSERT_EQ(Bt.FaceKind(), biNormal);
    Bt.MouseMove(20, 8, C.Keys);
    EXPECT_EQ(Bt.FaceKind(), C.Face) << "keys " << C.Keys;
  }
}

TEST_F(RegionButton, RightButtonDoesNothing) {
  Bt.MouseMove(20, 8, 0);
  Bt.MouseDown(mbRight, 20, 8);
  Bt.MouseUp(mbRight, 20, 8);
  EXPECT_EQ(Bt.FaceKind(), biOver);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Host.PointerMoves, 0);
}

// Pixel (0, 16) lies within the 41 x 17 rectangle but is magenta in the mask, so hit testing goes
// by the shape and not by the bounds.
TEST_F(RegionButton, RoundedCornerIsNotOverTheButton) {
  Bt.MouseMove(0, 16, 0);
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_FALSE(Host.HandCursor);
  EXPECT_EQ(Enters, 0);
  Bt.MouseDown(mbLeft, 40, 16);
  Bt.MouseUp(mbLeft, 40, 16);
  EXPECT_EQ(Clicks, 0);
}

// As a 16-bit value -1 becomes 65535, well past the last column, 40.
TEST_F(RegionButton, NegativeCoordinatesAreOutside) {
  // Coordinates are taken as unsigned 16-bit values: -1 is far to the right.
  Bt.MouseMove(-1, 8, 0);
  EXPECT_EQ(Bt.FaceKind(), biNormal);
}

TEST_F(RegionButton, LeaveWatchRestoresTheNormalFace) {
  Bt.MouseMove(20, 8, 0);
  ASSERT_EQ(Bt.FaceKind(), biOver);
  ASSERT_TRUE(Host.Timer);
  // The watch asks the host for the pointer and needs no mouse event, so the test moves the
  // pointer by setting these fields.
  Host.PointerX = 20, Host.PointerY = 8;
  Bt.CheckLeave(); // still inside: nothing
  EXPECT_TRUE(Host.Timer);
  EXPECT_EQ(Bt.FaceKind(), biOver);
  EXPECT_TRUE(Host.HandCursor);
  // The pointer left too fast for a move to land outside the shape.
  Host.PointerX = 300, Host.PointerY = 300;
  Bt.CheckLeave();
  EXPECT_FALSE(Host.Timer);
  EXPECT_FALSE(Bt.LeaveTimerRunning());
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_FALSE(Host.HandCursor);
  EXPECT_FALSE(Host.Hint);
  EXPECT_FALSE(Bt.InHot());
  EXPECT_EQ(Leaves, 1);
  // The next move over the button starts the watch again.
  Bt.MouseMove(20, 8, 0);
  // One start for the first hover and one for this move; the second is needed because the leave
  // check stopped the timer.
  EXPECT_EQ(Host.TimerStarts, 2);
}

// The leave check uses the shape too: a pointer inside the rectangle but on a cut corner has left.
TEST_F(RegionButton, LeaveWatchAtTheCornerPixel) {
  Bt.MouseMove(20, 8, 0);
  Host.PointerX = 0, Host.PointerY = 16;
  Bt.CheckLeave();
  EXPECT_EQ(Bt.FaceKind(), biNormal);
}

TEST_F(RegionButton, DisableAndEnable) {
  Bt.MouseMove(20, 8, 0);
  ASSERT_TRUE(Host.HandCursor);
  Bt.SetEnabled(false);
  EXPECT_EQ(Bt.FaceKind(), biDisable);
  EXPECT_EQ(FaceShade(), 4);
  EXPECT_FALSE(Host.HandCursor);
  EXPECT_FALSE(Host.Hint);
  // Disabled: the mouse changes nothing and clicks nothing.
  Bt.MouseMove(20, 8, 0);
  Bt.MouseDown(mbLeft, 20, 8);
  Bt.MouseUp(mbLeft, 20, 8);
  EXPECT_EQ(Bt.FaceKind(), biDisable);
  EXPECT_EQ(Clicks, 0);
  // The watch stops without touching the face.
  Host.PointerX = 300;
  Bt.CheckLeave();
  EXPECT_EQ(Bt.FaceKind(), biDisable);
  Bt.SetEnabled(true);
  // Enabling goes back to the normal face, although the last mouse events were inside the button.
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_EQ(FaceShade(), 1);
}

TEST_F(RegionButton, DisablingWithoutADisabledPictureKeepsTheFace) {
  Bt.Images().Clear();
  AddPictures(false); // like MinimizeBt
  Bt.MouseMove(20, 8, 0);
  ASSERT_EQ(FaceShade(), 2);
  Bt.SetEnabled(false);
  EXPECT_EQ(FaceShade(), 2);
  // Kind and picture part here: the kind becomes biNone because there is no disabled picture,
  // while the over picture stays on show.
  EXPECT_EQ(Bt.FaceKind(), biNone);
  Bt.SetEnabled(true);
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_EQ(FaceShade(), 1);
}

// A rebuild has to choose the face by the enabled state; going straight to the normal face would
// make a disabled button look live.
TEST_F(RegionButton, PicturesChangedWhileDisabledShowTheDisabledFace) {
  Bt.SetEnabled(false);
  Bt.Images().Item(0).SetImageKind(biNormal); // any change rebuilds
  EXPECT_EQ(Bt.FaceKind(), biDisable);
}

TEST_F(RegionButton, MissingStatePictureKeepsThePreviousFace) {
  Bt.Images().Delete(1); // the over picture
  Bt.MouseMove(20, 8, 0);
  EXPECT_EQ(Bt.FaceKind(), biNormal);
  EXPECT_TRUE(Host.HandCursor); // the hot look still sets the cursor
  Bt.MouseDown(mbLeft, 20, 8);
  EXPECT_EQ(FaceShade(), 3);
  Bt.MouseUp(mbLeft, 20, 8);
  EXPECT_EQ(FaceShade(), 3); // no over picture: the pushed face stays
  EXPECT_EQ(Clicks, 1);
}

TEST_F(RegionButton, WithoutAMaskTheButtonIsInert) {
  Bt.Images().Delete(4); // the mask
  // The normal picture is still in the collection, but without a mask there is no shape and so no
  // face.
  EXPECT_EQ(Bt.Face(), nullptr);
  EXPECT_FALSE(Bt.HotRegion());
  EXPECT_EQ(Bt.FaceKind(), biNone);
  Bt.MouseMove(20, 8, 0);
  Bt.MouseDown(mbLeft, 20, 8);
  Bt.MouseUp(mbLeft, 20, 8);
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(Host.HandCursor);
}

// The hot region is the mask cut by the clip. Row 0 is blue in the mask and magenta in this clip,
// so (20, 0) is out until the clip is deleted; (0, 16) stays out afterwards because the mask
// itself leaves it out.
TEST_F(RegionButton, WithoutAClipTheHotRegionIsTheMaskAlone) {
  TRgbImage Clip = Filled(41, 17, Blue);
  for (int X = 0; X < 41; ++X)
    Clip.SetPixel(X, 0, Magenta); // a clip without the top row
  Bt.Images().Item(5).SetBitmap(&Clip);
  EXPECT_FALSE(Bt.InHotRegion(20, 0));
  EXPECT_TRUE(Bt.InHotRegion(20, 1));
  Bt.Images().Delete(5);
  EXPECT_FALSE(Bt.ClipRegion());
  EXPECT_TRUE(Bt.InHotRegion(20, 0));
  EXPECT_FALSE(Bt.InHotRegion(0, 16));
}

// Unlike a missing mask, a mask with no matching pixel still lets the face be drawn; only the hot
// region is empty, so no point is inside it.
TEST_F(RegionButton, MaskWithNoRegionColourNeverReacts) {
  TRgbImage Magentas = Filled(41, 17, Magenta);
  Bt.Images().Item(4).SetBitmap(&Magentas);
  ASSERT_NE(Bt.Face(), nullptr); // still drawn
  Bt.MouseMove(20, 8, 0);
  Bt.MouseDown(mbLeft, 20, 8);
  Bt.MouseUp(mbLeft, 20, 8);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Bt.FaceKind(), biNormal);
}

TEST_F(RegionButton, RegionColourChangeRebuilds) {
  Bt.SetRegionColor(clFuchsia);
  // Mask and clip are the same picture and both follow the new colour, so their intersection is
  // the six magenta corner pixels.
  EXPECT_TRUE(Bt.InHotRegion(0, 16)); // now the corner pixels are the shape
  EXPECT_FALSE(Bt.InHotRegion(20, 8));
  Bt.SetRegionColor(clBtnFace); // a system colour matches nothing
  EXPECT_FALSE(Bt.InHotRegion(20, 8));
  ASSERT_TRUE(Bt.HotRegion());
  // The region exists but is empty, which is not the same as having none, as after the mask is
  // deleted.
  EXPECT_TRUE(Bt.HotRegion()->Empty());
}

TEST_F(RegionButton, MovingTheButtonMovesItsShape) {
  Bt.SetBounds(308, 1, 41, 17);
  // Parent point (310, 5) is button point (2, 4): 310 - 308 and 5 - 1.
  EXPECT_TRUE(Bt.HotRegion()->Contains(310, 5));
  EXPECT_FALSE(Bt.HotRegion()->Contains(250, 5));
  EXPECT_TRUE(Bt.InHotRegion(2, 4));
}

// The handler's exception passes through MouseUp to the caller, yet the face must not be left
// pushed.
TEST_F(RegionButton, ClickHandlerFailureStillShowsTheHoverFace) {
  Bt.OnClick = [] { throw std::runtime_error("handler failed"); };
  Bt.MouseDown(mbLeft, 20, 8);
  EXPECT_THROW(Bt.MouseUp(mbLeft, 20, 8), std::runtime_error);
  EXPECT_EQ(Bt.FaceKind(), biOver);
}

TEST(RegionButtonPictures, CollectionRules) {
  TFakeHost Host;
  TRegionBtModel Bt(&Host);
  TBitmaps &P = Bt.Images();
  EXPECT_EQ(P.IndexOfKind(biNormal), -1);
  EXPECT_EQ(P.IndexOfKind(biNone), -1);
  P.Add(biNormal, Filled(3, 3, TRgb{1, 0, 0}));
  P.Add(biNormal, Filled(3, 3, TRgb{2, 0, 0})); // the later one wins
  P.Add(biOver, TRgbImage());                   // no image: absent
  P.Add(biMask, Filled(25, 17, Blue));
  EXPECT_EQ(P.IndexOfKind(biNormal), 1);
  EXPECT_EQ(P.IndexOfKind(biOver), -1);
  EXPECT_EQ(P.IndexOfKind(static_cast<bImageKind>(biNormal | 0x80)), 1); // low seven bits
  // The button takes the mask's size and shows the later normal picture.
  EXPECT_EQ(Bt.Width(), 25);
  EXPECT_EQ(Host.SizeW, 25);
  EXPECT_EQ(Host.SizeH, 17);
  ASSERT_NE(Bt.Face(), nullptr);
  EXPECT_EQ(Bt.Face()->Pixel(0, 0).R, 2);

  TRgbImage Copy;
  EXPECT_TRUE(P.CopyImage(biMask, &Copy));
  EXPECT_EQ(Copy.Width(), 25);
  // Copying fails for a kind that has no picture, and below for a null target.
  EXPECT_FALSE(P.CopyImage(biClip, &Copy));
  EXPECT_FALSE(P.CopyImage(biMask, nullptr));

  EXPECT_EQ(P.Item(0).DisplayName(), "Normal (3x3)");
  // An item without an image shows its kind alone, with no size.
  EXPECT_EQ(P.Item(2).DisplayName(), "Over");
  EXPECT_EQ(P.Item(3).DisplayName(), "Mask (25x17)");
  P.Item(0).SetBitmap(nullptr); // clears the picture and the kind
  EXPECT_EQ(P.Item(0).ImageKind(), biNone);
  EXPECT_EQ(P.Item(0).DisplayName(), "undefined");

  int Updates = 0;
  // The model's own handler sits here and rebuilds the button, so the counting one calls it on;
  // replacing it outright would cut the model off from picture changes.
  auto Old = P.OnCollectionUpdated;
  P.OnCollectionUpdated = [&] {
    ++Updates;
    Old();
  };
  P.Item(1).SetImageKind(biNormal); // same kind still reports a change
  EXPECT_EQ(Updates, 1);

  TRegionBtModel Other(&Host);
  Other.Images().Assign(P);
  // Assign keeps every item and its place, even the cleared one and the one without an image, so
  // the mask stays at index 3.
  EXPECT_EQ(Other.Images().Count(), 4);
  EXPECT_EQ(Other.Images().IndexOfKind(biMask), 3);
  EXPECT_EQ(Other.FaceKind(), biNormal);
}

TEST(RegionButtonPictures, DefaultSizeAndDestructorResetsTheCursor) {
  TFakeHost Host;
  {
    TRegionBtModel Bt(&Host);
    EXPECT_EQ(Bt.Width(), 23);
    EXPECT_EQ(Bt.Height(), 23);
    EXPECT_EQ(Bt.RegionColor(), RGBColor(0, 0, 255));
    EXPECT_TRUE(Bt.Enabled());
    Bt.SetCursorHotHand(true);
    // Set by hand, with no hover, so that only the destructor at the end of this block can clear
    // it.
    Host.HandCursor = true;
  }
  EXPECT_FALSE(Host.HandCursor);
}
