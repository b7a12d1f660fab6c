// Picture collection and face state machine of the region button.
#include "skin/RegionBtModel.h"

namespace vesk {

// --- TBitmapCollectionItem -------------------------------------------------------------------

TBitmapCollectionItem::TBitmapCollectionItem(TBitmaps *Collection) : FCollection(Collection) {}

TBitmapCollectionItem::~TBitmapCollectionItem() {
  FImageKind = biNone;
  FBitmap = TRgbImage();
}

void TBitmapCollectionItem::Changed() {
  if (FCollection)
    FCollection->ItemChanged();
}

void TBitmapCollectionItem::SetBitmap(const TRgbImage *Value) {
  if (!Value) {
    FBitmap = TRgbImage();
    FImageKind = biNone;
  } else {
    FBitmap = *Value;
  }
  Changed();
}

void TBitmapCollectionItem::SetImageKind(bImageKind Value) {
  FImageKind = Value;
  Changed();
}

void TBitmapCollectionItem::Assign(const TBitmapCollectionItem &Source) {
  FBitmap = Source.FBitmap;
  FImageKind = Source.FImageKind;
  Changed();
}

std::string TBitmapCollectionItem::DisplayName() const {
  static const char *const Names[] = {"undefined", "Mask", "Normal", "Over", "Push", "Disable", "Clip"};
  // Names is indexed by the kind's value, so biNone and values above biClip are turned away before
  // the lookup. A biOver item with a 23 by 23 picture gives "Over (23x23)".
  if (FImageKind == biNone || FImageKind > biClip)
    return "undefined";
  std::string Name = Names[FImageKind];
  if (!FBitmap.Empty())
    Name += " (" + std::to_string(FBitmap.Width()) + "x" + std::to_string(FBitmap.Height()) + ")";
  return Name;
}

// --- TBitmaps --------------------------------------------------------------------------------

TBitmaps::~TBitmaps() {
  // With this flag set, Update returns early, so nothing that runs while the items are destroyed
  // can reach OnCollectionUpdated.
  FDestroying = true;
  FItems.clear();
}

// The reference stays valid while more items are added, because the vector holds pointers and its
// growth moves only those. It ends when the item is removed by Delete, Clear or Assign.
TBitmapCollectionItem &TBitmaps::Add() {
  FItems.push_back(std::make_unique<TBitmapCollectionItem>(this));
  Update();
  return *FItems.back();
}

TBitmapCollectionItem &TBitmaps::Add(bImageKind Kind, const TRgbImage &Bitmap) {
  // Add, SetBitmap and SetImageKind each call Update. The batch holds these back, so the callback
  // runs once, when the item has both picture and kind.
  BeginUpdate();
  TBitmapCollectionItem &Item = Add();
  Item.SetBitmap(&Bitmap);
  Item.SetImageKind(Kind);
  EndUpdate();
  return Item;
}

void TBitmaps::Delete(int Index) {
  FItems.erase(FItems.begin() + Index);
  Update();
}

void TBitmaps::Clear() {
  FItems.clear();
  Update();
}

void TBitmaps::EndUpdate() {
  // Batches nest: after two BeginUpdate calls the first EndUpdate takes the count from 2 to 1 and
  // reports nothing, the second reports. A call without an open batch is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0)
    Update();
}

void TBitmaps::Assign(const TBitmaps &Source) {
  BeginUpdate();
  FItems.clear();
  for (const auto &Item : Source.FItems)
    Add().Assign(*Item);
  EndUpdate();
}

void TBitmaps::ItemChanged() { Update(); }

void TBitmaps::Update() {
  if (FDestroying || FUpdateCount > 0)
    return;
  // The kind table is rebuilt before the callback, which looks pictures up through it. During a
  // batch the table keeps its old content.
  FindKinds();
  if (OnCollectionUpdated)
    OnCollectionUpdated();
}

// Maps each kind to the index of its item, in slot Kind - 1: biMask (1) uses slot 0, biClip (6)
// slot 5, and -1 means none. Items without a picture are passed over, so HasKind also says that
// there is something to draw.
void TBitmaps::FindKinds() {
  FIndices.fill(-1);
  for (int I = 0; I < Count(); ++I) {
    const TBitmapCollectionItem &Item = *FItems[I];
    bImageKind Kind = Item.ImageKind();
    if (Kind >= biMask && Kind <= biClip && !Item.Bitmap().Empty())
      FIndices[Kind - 1] = I; // the last one of a kind wins
  }
}

int TBitmaps::IndexOfKind(bImageKind Kind) const {
  // The top bit is ignored: 0x82 is looked up as 2, biNormal.
  int K = Kind & 0x7F;
  if (K < biMask || K > biClip)
    return -1;
  return FIndices[K - 1];
}

bool TBitmaps::CopyImage(bImageKind Kind, TRgbImage *Bitmap) const {
  int Index = IndexOfKind(Kind);
  // The upper bound matters inside a batch, when items may have been deleted while the table still
  // holds their old indices.
  if (!Bitmap || Index < 0 || Index >= Count())
    return false;
  const TRgbImage &Picture = FItems[Index]->Bitmap();
  if (Bitmap->Width() != Picture.Width() || Bitmap->Height() != Picture.Height())
    Bitmap->Resize(Picture.Width(), Picture.Height());
  Bitmap->Draw(Picture, 0, 0);
  return true;
}

// --- TRegionBtModel --------------------------------------------------------------------------

TRegionBtModel::TRegionBtModel(TRegionBtHost *Host) : FHost(Host) {
  FImages.OnCollectionUpdated = [this] { ImagesChanged(); };
}

TRegionBtModel::~TRegionBtModel() {
  // The callback captures this, so it is cut before the members go. The calls below still use
  // FHost, which must be alive unless DetachHost has replaced it.
  FImages.OnCollectionUpdated = nullptr;
  if (FLeaveTimer)
    FHost->StopLeaveTimer();
  FLeaveTimer = false;
  if (FCursorHotHand)
    FHost->SetScreenCursor(false);
}

// The regions are stored shifted by FLeft and FTop, so a button point needs the same shift: with
// the button at 10, 20 the point 3, 4 is tested as 13, 24.
bool TRegionBtModel::InHotRegion(int X, int Y) const { return FHotRegion && FHotRegion->Contains(X + FLeft, Y + FTop); }

void TRegionBtModel::SetBounds(int Left, int Top, int Width, int Height) {
  if (Width <= 0)
    Width = 23;
  if (Height <= 0)
    Height = 23;
  if (Left == FLeft && Top == FTop && Width == FWidth && Height == FHeight)
    return;
  FLeft = Left;
  FTop = Top;
  FWidth = Width;
  FHeight = Height;
  if (FFace && (FFace->Width() != FWidth || FFace->Height() != FHeight))
    FFace.reset();
  // Forgetting the kind makes SetFace draw again even if the same kind is chosen. A move alone
  // also comes here, since the regions contain the position.
  FFaceKind = biNone;
  RefreshFace();
}

void TRegionBtModel::ImagesChanged() {
  FFaceKind = biNone;
  int Mask = FImages.IndexOfKind(biMask);
  if (Mask >= 0) {
    const TRgbImage &Picture = FImages.Item(Mask).Bitmap();
    if (Picture.Width() != FWidth || Picture.Height() != FHeight) {
      // The new size is stored before the host is told, so a SetBounds call from the host with the
      // same bounds returns early.
      FWidth = Picture.Width();
      FHeight = Picture.Height();
      FHost->SizeChanged(FWidth, FHeight);
    }
  }
  RefreshFace();
  // SetFace paints only when it changes the face, so this call covers the other cases, such as a
  // removed mask that leaves no face.
  FHost->PaintNow();
}

std::optional<TRegion> TRegionBtModel::BuildRegion(bImageKind Kind) const {
  TRgbImage Picture;
  if (!FImages.CopyImage(Kind, &Picture))
    return std::nullopt;
  TRegion Region = TRegion::FromMask(Picture, FRegionColor);
  Region.Offset(FLeft, FTop);
  return Region;
}

// Rebuilds face and regions from the pictures. A mask is required: without one the button has
// neither face nor hot region, and mouse moves find nothing to hit.
void TRegionBtModel::RefreshFace() {
  if (FImages.Count() > 0 && FImages.HasKind(biMask)) {
    // The new image has no picture yet. Callers set FFaceKind to biNone first, otherwise SetFace
    // could take the kind as already shown and leave it unfilled.
    FFace = std::make_unique<TRgbImage>(FWidth, FHeight);
    FHotRegion = BuildRegion(biMask);
    FClipRegion = BuildRegion(biClip);
    // With a clip picture only the overlap of both shapes reacts to the mouse; without one the
    // mask's shape counts alone.
    if (FHotRegion && FClipRegion)
      FHotRegion = FHotRegion->Intersect(*FClipRegion);
    FHost->ShapeChanged();
    if (FEnabled || !FImages.HasKind(biDisable))
      SetFace(biNormal);
    else
      SetFace(biDisable);
  } else {
    FFaceKind = biNone;
    FHotRegion.reset();
    FClipRegion.reset();
    FFace.reset();
    FHost->ShapeChanged();
  }
}

void TRegionBtModel::SetFace(bImageKind Kind) {
  // A kind without a picture leaves the present face and FFaceKind as they are.
  if (!FImages.HasKind(Kind) || !FFace || Kind == FFaceKind)
    return;
  FFaceKind = Kind;
  FImages.CopyImage(Kind, FFace.get());
  FHost->PaintNow();
}

void TRegionBtModel::SetShowHintState(bool On) {
  FShowHint = On;
  FHost->SetShowHint(On);
}

void TRegionBtModel::ResetCursor() { FHost->SetScreenCursor(false); }

void TRegionBtModel::SetRegionColor(TColor Value) {
  if (Value == FRegionColor)
    return;
  FRegionColor = Value;
  FFaceKind = biNone;
  RefreshFace();
}

void TRegionBtModel::SetShowHotHint(bool Value) {
  if (Value == FShowHotHint)
    return;
  FShowHotHint = Value;
  if (!Value)
    SetShowHintState(false);
}

void TRegionBtModel::SetCursorHotHand(bool Value) {
  if (Value == FCursorHotHand)
    return;
  FCursorHotHand = Value;
  if (!Value)
    FHost->SetOwnCursorDefault();
}

void TRegionBtModel::SetEnabled(bool Value) {
  FEnabled = Value;
  if (Value == FEnabledState)
    return;
  FEnabledState = Value;
  FFaceKind = biNone;
  if (Value) {
    SetFace(biNormal);
  } else {
    SetFace(biDisable);
    if (FCursorHotHand)
      ResetCursor();
    if (FShowHotHint)
      SetShowHintState(false);
  }
}

void TRegionBtModel::SetHotLook(bImageKind Kind) {
  if (Kind != FFaceKind)
    SetFace(Kind);
  if (FCursorHotHand)
    FHost->SetScreenCursor(true);
  if (FShowHotHint)
    SetShowHintState(true);
}

void TRegionBtModel::MouseMove(int X, int Y, unsigned Keys) {
  if (!FEnabled)
    return;
  // The pointer can leave without another move event, so the first move starts a timer that polls
  // for it. CheckLeave clears the flag, and the next move starts it again.
  if (!FLeaveTimer) {
    FLeaveTimer = true;
    FHost->StartLeaveTimer();
  }
  // Coordinates taken as unsigned 16-bit values, as the mouse message carries them.
  int PX = static_cast<uint16_t>(X) + FLeft, PY = static_cast<uint16_t>(Y) + FTop;
  if (FHotRegion && FHotRegion->Contains(PX, PY)) {
    unsigned Buttons = Keys & (mkLeft | mkRight | mkMiddle | mkShift | mkControl);
    // Only the left button alone shows biPush. With Control also held, Buttons is 1 + 8 = 9, which
    // gives biOver.
    SetHotLook(Buttons == mkLeft ? biPush : biOver);
    if (!FInHot) {
      FInHot = true;
      if (OnMouseEnterHot)
        OnMouseEnterHot();
    }
  } else if (FFaceKind != biNormal) {
    SetFace(biNormal);
    if (FCursorHotHand)
      ResetCursor();
    if (FShowHotHint)
      SetShowHintState(false);
    if (FInHot) {
      FInHot = false;
      if (OnMouseLeaveHot)
        OnMouseLeaveHot();
    }
  }
}

void TRegionBtModel::CheckLeave() {
  if (!FHotRegion)
    return;
  int X = 0, Y = 0;
  // A position the host cannot supply counts as having left.
  if (FHost->PointerPosition(X, Y) && FHotRegion->Contains(X + FLeft, Y + FTop))
    return;
  FHost->StopLeaveTimer();
  FLeaveTimer = false;
  ResetCursor();
  // If MouseMove has already restored biNormal, it has also dealt with the hint and the leave
  // event, so only the timer and cursor remained.
  if (!FEnabled || FFaceKind == biNormal)
    return;
  SetFace(biNormal);
  if (FShowHotHint)
    SetShowHintState(false);
  if (FInHot) {
    FInHot = false;
    if (OnMouseLeaveHot)
      OnMouseLeaveHot();
  }
}

void TRegionBtModel::MouseDown(TMouseButton Button, int X, int Y) {
  if (!FEnabled)
    return;
  if (Button == mbLeft && InHotRegion(X, Y)) {
    SetFace(biPush);
    // The pointer moves down by AnimateMouse and MouseUp moves it back by the same amount: 2 gives
    // +2, then -2.
    if (AnimateMouse != 0)
      FHost->MovePointerBy(0, AnimateMouse);
  }
}

void TRegionBtModel::MouseUp(TMouseButton Button, int X, int Y) {
  if (!FEnabled)
    return;
  if (Button == mbLeft && InHotRegion(X, Y)) {
    if (AnimateMouse != 0)
      FHost->MovePointerBy(0, -AnimateMouse);
    try {
      if (OnClick)
        OnClick();
    } catch (...) {
      // The hover face returns even when OnClick throws, and the exception still reaches the
      // caller.
      SetFace(biOver);
      throw;
    }
    SetFace(biOver);
  }
}

} // namespace vesk
