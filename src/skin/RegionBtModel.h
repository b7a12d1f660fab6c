// The skinned region button without a display: its picture collection (TBitmaps of
// TBitmapCollectionItem), its shapes and its face state machine. The GTK control
// (src/controls/RegionBt) feeds it mouse events and carries out what it asks of the host.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin/RegionMask.h"
#include "skin/RgbImage.h"

namespace vesk {

enum bImageKind : uint8_t { biNone = 0, biMask = 1, biNormal = 2, biOver = 3, biPush = 4, biDisable = 5, biClip = 6 };

class TBitmaps;
class TRegionBtModel;

class TBitmapCollectionItem {
public:
  explicit TBitmapCollectionItem(TBitmaps *Collection);
  ~TBitmapCollectionItem();
  TBitmapCollectionItem(const TBitmapCollectionItem &) = delete;
  TBitmapCollectionItem &operator=(const TBitmapCollectionItem &) = delete;

  const TRgbImage &Bitmap() const { return FBitmap; }
  // Null clears the picture and sets the kind to biNone.
  void SetBitmap(const TRgbImage *Value);
  bImageKind ImageKind() const { return FImageKind; }
  // Always reports a change, even to the same kind.
  void SetImageKind(bImageKind Value);
  void Assign(const TBitmapCollectionItem &Source);
  // "Mask", "Normal", ..., followed by " (WxH)" when the picture holds an image; "undefined" for biNone.
  std::string DisplayName() const;

private:
  void Changed();
  TBitmaps *FCollection; // not owned
  TRgbImage FBitmap;     // owned
  bImageKind FImageKind = biNone;
};

class TBitmaps {
public:
  explicit TBitmaps(TRegionBtModel *Owner) : FOwner(Owner) { FIndices.fill(-1); }

  std::function<void()> OnCollectionUpdated;

  TBitmapCollectionItem &Add();
  // Adds an item with a picture and a kind (one change).
  TBitmapCollectionItem &Add(bImageKind Kind, const TRgbImage &Bitmap);
  void Delete(int Index);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TBitmapCollectionItem &Item(int Index) { return *FItems.at(Index); }
  const TBitmapCollectionItem &Item(int Index) const { return *FItems.at(Index); }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // Copies the given collection item by item.
  void Assign(const TBitmaps &Source);

  void FindKinds();
  int IndexOfKind(bImageKind Kind) const;
  // Resizes Bitmap to the kind's picture and draws the picture at 0, 0; false when the kind has none.
  bool CopyImage(bImageKind Kind, TRgbImage *Bitmap) const;
  bool HasKind(bImageKind Kind) const { return IndexOfKind(Kind) >= 0; }
  TRegionBtModel *Owner() const { return FOwner; }

  // After any change, or at the end of a batch of changes.
  void Update();

private:
  friend class TBitmapCollectionItem;
  void ItemChanged();

  TRegionBtModel *FOwner; // not owned
  std::vector<std::unique_ptr<TBitmapCollectionItem>> FItems;
  std::array<int, 6> FIndices; // biMask .. biClip
  int FUpdateCount = 0;
  bool FDestroying = false;

public:
  ~TBitmaps();
};

// What the button asks of its surroundings.
class TRegionBtHost {
public:
  virtual ~TRegionBtHost() = default;
  virtual void PaintNow() = 0;                    // show the current face at once
  virtual void SetScreenCursor(bool Hand) = 0;    // the whole program's cursor: hand or default
  virtual void SetOwnCursorDefault() {}           // the button's own cursor back to the default
  virtual void SetShowHint(bool On) = 0;          // the button's hint shown or not
  virtual void MovePointerBy(int Dx, int Dy) = 0; // move the mouse pointer
  virtual void StartLeaveTimer() = 0;             // every 100 ms, calling CheckLeave
  virtual void StopLeaveTimer() = 0;
  virtual bool PointerPosition(int &X, int &Y) = 0;    // pointer in button coordinates
  virtual void SizeChanged(int Width, int Height) = 0; // the button takes this size
  virtual void ShapeChanged() {}                       // regions rebuilt
};

// Mouse keys held during a mouse move, as flags.
enum : unsigned { mkLeft = 1, mkRight = 2, mkShift = 4, mkControl = 8, mkMiddle = 16 };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

class TRegionBtModel {
public:
  explicit TRegionBtModel(TRegionBtHost *Host);
  ~TRegionBtModel();
  TRegionBtModel(const TRegionBtModel &) = delete;
  TRegionBtModel &operator=(const TRegionBtModel &) = delete;

  std::function<void()> OnClick;
  std::function<void()> OnMouseEnterHot;
  std::function<void()> OnMouseLeaveHot;

  TBitmaps &Images() { return FImages; }
  const TBitmaps &Images() const { return FImages; }
  // The host is going away before the button: nothing more is asked of it.
  void DetachHost() { FHost = &FNoHost; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Bounds change (Resize): the regions are rebuilt at the new place.
  void SetBounds(int Left, int Top, int Width, int Height);

  TColor RegionColor() const { return FRegionColor; }
  void SetRegionColor(TColor Value);
  bool ShowHotHint() const { return FShowHotHint; }
  void SetShowHotHint(bool Value);
  bool CursorHotHand() const { return FCursorHotHand; }
  void SetCursorHotHand(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int AnimateMouse = 0;
  bool Visible = true;
  bool ShowHint() const { return FShowHint; }

  // Mouse events in button coordinates.
  void MouseMove(int X, int Y, unsigned Keys);
  void MouseDown(TMouseButton Button, int X, int Y);
  void MouseUp(TMouseButton Button, int X, int Y);
  void CheckLeave(); // the leave timer's tick

  void RefreshFace();
  std::optional<TRegion> BuildRegion(bImageKind Kind) const;
  void SetFace(bImageKind Kind);
  void ImagesChanged();
  void SetHotLook(bImageKind Kind);

  bImageKind FaceKind() const { return FFaceKind; }
  const TRgbImage *Face() const { return FFace.get(); }
  const std::optional<TRegion> &HotRegion() const { return FHotRegion; }
  const std::optional<TRegion> &ClipRegion() const { return FClipRegion; }
  bool InHot() const { return FInHot; }
  bool LeaveTimerRunning() const { return FLeaveTimer; }
  bool InHotRegion(int X, int Y) const; // button coordinates

private:
  void SetShowHintState(bool On);
  void ResetCursor();

  struct TNoHost : TRegionBtHost {
    void PaintNow() override {}
    void SetScreenCursor(bool) override {}
    void SetShowHint(bool) override {}
    void MovePointerBy(int, int) override {}
    void StartLeaveTimer() override {}
    void StopLeaveTimer() override {}
    bool PointerPosition(int &, int &) override { return false; }
    void SizeChanged(int, int) override {}
  };
  TNoHost FNoHost;
  TRegionBtHost *FHost; // not owned
  int FLeft = 0, FTop = 0, FWidth = 23, FHeight = 23;
  TColor FRegionColor = RGBColor(0, 0, 255);
  bool FShowHotHint = false;
  bool FCursorHotHand = false;
  bool FEnabled = true;
  bool FShowHint = false;
  std::unique_ptr<TRgbImage> FFace; // owned
  std::optional<TRegion> FHotRegion;
  std::optional<TRegion> FClipRegion;
  bImageKind FFaceKind = biNone;
  bool FEnabledState = true;
  bool FInHot = false;
  TBitmaps FImages{this};
  bool FLeaveTimer = false;
};

} // namespace vesk
