#include "scheme/display/picture/OCntBmp.h"

#include <cmath>

#include "scheme/display/picture/CntParam.h"

namespace OCntBmp {

float RoundHalfEven(float value)
{
    return std::nearbyint(value);
}

TBitmapCounter::TBitmapCounter(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info) {}

TBitmapCounter::TBitmapCounter(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                               const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    FParams.Count = 2;
    FParams.Transparent = 1;
    FStrip.SetPicture(std::make_unique<Bitmap::TBitmap>(BmpStrip::DefaultStrip(2)));
    ColorIndex::CopyDefaultStateTable(2, &FTable);
    const Bitmap::TBitmap frame = CutFrame(0);
    FitToFrame(frame.Width(), frame.Height());
    FState = GetDisplayState();
}

ColorIndex::TElementDisplayState TBitmapCounter::GetDefaultState()
{
    ColorIndex::TElementStateEntry entry{};
    if (!FTable.GetDefault(entry))
        return {};
    return ColorIndex::TElementDisplayState{entry.State, entry.Value2, entry.Kind, 0};
}

ColorIndex::TElementDisplayState TBitmapCounter::GetDisplayState()
{
    ColorIndex::TElementDisplayState state = GetDefaultState();
    if (FTags.GetCount() == 0)
        return state;
    ColorIndex::TElementStateEntry entry{};
    if (FTable.Lookup(RoundHalfEven(FTags.Item(0)->Value), entry))
        state = ColorIndex::TElementDisplayState{entry.State, entry.Value2, entry.Kind, 0};
    return state;
}

bool TBitmapCounter::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    if (Suspended())
        return true;
    const bool changed = TElement::TagValueChanged(entry);
    FState = GetDisplayState();
    return changed;
}

Bitmap::TBitmap TBitmapCounter::CutFrame(int32_t f)
{
    const Bitmap::TBitmap* strip = FStrip.Fetch(FInfo.Source);
    Bitmap::TBitmap frame = strip ? BmpStrip::CutFrame(*strip, FParams.Count, f) : Bitmap::TBitmap();
    FStrip.Release();
    return frame;
}

void TBitmapCounter::FitToFrame(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    const ColorIndex::TActivePoint first = EnsurePoint(0);
    EnsurePoint(1) = {first.X + width, first.Y + height};
    RebuildBoundsFromPoints();
}

void TBitmapCounter::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    const ColorIndex::TElementDisplayState computed = GetDisplayState();
    FState = computed;
    const uint8_t kind = computed.Kind;
    if (kind == Element::dkBlinking && FBlinkPhase)
        ColorIndex::ToggleBlinkState(FState);
    if (Design() || kind == Element::dkNormal || kind == Element::dkBlinking ||
        (kind == Element::dkHiddenBlinking && !FBlinkPhase)) {
        const Bitmap::TBitmap frame = CutFrame(FState.Color1);
        if (!frame.Empty()) {
            FitToFrame(frame.Width(), frame.Height());
            EraseBackground(canvas);
            const ColorIndex::TActivePoint at = EnsurePoint(0);
            BmpStrip::DrawKeyed(canvas, at.X, at.Y, frame,
                                FParams.Transparent ? BmpStrip::TKey::BottomLeft : BmpStrip::TKey::None);
        }
        if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
            DrawGrips(canvas, true);
    } else if (kind == Element::dkHidden || kind == Element::dkHiddenBlinking) {
        EraseBackground(canvas);
    }
    FState = computed;
}

bool TBitmapCounter::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!CntParam::ExecuteBitmapCounterDialog(owner, FParams, FStrip, FInfo.Source, FTable, &FTags))
        return false;
    FState = GetDisplayState();
    return true;
}

void TBitmapCounter::EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (!Suspended())
        TElement::EditorMouseUp(button, shift, x, y);
}

bool TBitmapCounter::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    TBitmapCounterParams block = FParams;
    block.StripRef = 0;
    block.TableRef = 0;
    stream->WriteBuffer(&block, sizeof block);
    FStrip.Save(*stream, FInfo.Source);
    FTable.SaveToStream(stream);
    return true;
}

bool TBitmapCounter::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    FStrip.Load(*stream, !Design(), FInfo.Source);
    FTable.FreeAll();
    if (!FTable.LoadFromStream(stream))
        throw Stream::EStreamError("bitmap counter: the value-to-frame table is damaged");
    FState = GetDisplayState();
    return true;
}

}  // namespace OCntBmp
