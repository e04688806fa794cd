#include "scheme/display/flow/MTrends.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/CNApi.h"
#include "core/VLApi.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/line/DisplayKit.h"

namespace MTrends {

namespace {

int32_t Width(const Element::TRect& r)
{
    return r.Right - r.Left;
}

int32_t Height(const Element::TRect& r)
{
    return r.Bottom - r.Top;
}

}  // namespace

TMicroTrend::TMicroTrend(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    Init();
}

TMicroTrend::TMicroTrend(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                         const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    Init();
    ApplyParams();
}

void TMicroTrend::Init()
{
    FTags.SetMaxCount(MTrParam::kMaxPens);
    FParams = MTrParam::DefaultParams();
    Recalculate();
}

void TMicroTrend::Recalculate()
{
    const int32_t w = Width(FBounds), h = Height(FBounds);
    if (DisplayKit::Composable(w, h)) {
        FPicture.SetSize(w, h);
    } else {
        FPicture = Bitmap::TBitmap();
    }
    RebuildPointLists();
}

void TMicroTrend::RebuildPointLists()
{
    FTags.FreeAll();
    for (MTrParam::TPen& pen : FPens)
        FTags.AddByName(pen.Name());
    const int32_t window = static_cast<int32_t>(std::clamp<int64_t>(int64_t{FParams.Window} * 1000, 0, INT32_MAX));
    for (MTrParam::TPen& pen : FPens) {
        const bool own = FParams.NormalizeY != 0;
        pen.Points = std::make_unique<TrendLst::TTrendDataList>(own ? pen.Record.Low : FParams.Low,
                                                                own ? pen.Record.High : FParams.High, window,
                                                                Width(FBounds), Height(FBounds) - 1);
    }
}

void TMicroTrend::ApplyParams()
{
    if (!FPicture.Empty()) {
        FPicture.Canvas().Brush = Canvas::TBrush{FParams.BkColor, Canvas::TBrushStyle::Solid};
        FPicture.Canvas().FillRect(Canvas::Rect(0, 0, FPicture.Width(), FPicture.Height()));
    }
    if (FParams.Window < MTrParam::kMinWindow)
        FParams.Window = MTrParam::kMinWindow;
    RebuildPointLists();
}

bool TMicroTrend::SetSuspended(bool suspended)
{
    FSuspended = suspended ? 1 : 0;
    if (suspended) {
        for (MTrParam::TPen& pen : FPens)
            if (pen.Points)
                pen.Points->Clear();
    } else {
        LoadHistory();
        ReadCurrentValues();
    }
    return true;
}

void TMicroTrend::LoadHistory()
{
    const DateTime::TTimeStamp now = NowStamp();
    const int64_t window = int64_t{FParams.Window} * 1000;
    for (MTrParam::TPen& pen : FPens) {
        if (!pen.Points)
            continue;
        const int32_t size = CNGetStoredValueDataSize(pen.Record.Id);
        if (size <= 4)
            continue;
        std::vector<uint8_t> block(static_cast<size_t>(size));
        if (CNGetStoredValueData(pen.Record.Id, block.data(), size) != 0)
            continue;
        int32_t n = 0;
        std::memcpy(&n, block.data(), 4);
        // The count is trusted only as far as the block holds whole records.
        n = std::clamp<int32_t>(n, 0, (size - 4) / static_cast<int32_t>(sizeof(CoreRecords::TStoredValue)));
        for (int32_t i = 0; i < n; ++i) {
            CoreRecords::TStoredValue v;
            std::memcpy(&v, block.data() + 4 + static_cast<size_t>(i) * sizeof v, sizeof v);
            const int64_t age = v.Date > 0 ? TrendLst::MsBetween(v.Date, v.Time, now.Date, now.Time) : 0;
            if (age <= window)
                pen.Points->AddPoint(v.Value, v.Time, v.Date);
        }
    }
}

void TMicroTrend::ReadCurrentValues()
{
    for (MTrParam::TPen& pen : FPens) {
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (CNGetVariableValue(pen.Record.Id, &value, &stamp) != 0)
            continue;
        const DateTime::TTimeStamp now = NowStamp();
        TagValueChanged(CoreRecords::TTagValueEntry{pen.Record.Id, value, 0, now.Time, now.Date});
    }
}

bool TMicroTrend::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    const DateTime::TTimeStamp now = NowStamp();
    for (MTrParam::TPen& pen : FPens)
        if (pen.Record.Id == entry.Id && pen.Points)
            pen.Points->AddPoint(entry.Value, now.Time, now.Date);
    return false;
}

void TMicroTrend::AddTagFromInfo(const CoreRecords::TVariableInfo& info)
{
    if (static_cast<int32_t>(FPens.size()) >= MTrParam::kMaxPens)
        return;
    MTrParam::TPen pen;
    if (!MTrParam::NewPen(FixedText::ReadZ(info.Name), pen))
        return;
    const int32_t window = static_cast<int32_t>(std::clamp<int64_t>(int64_t{FParams.Window} * 1000, 0, INT32_MAX));
    const bool own = FParams.NormalizeY != 0;
    pen.Points = std::make_unique<TrendLst::TTrendDataList>(own ? pen.Record.Low : FParams.Low,
                                                            own ? pen.Record.High : FParams.High, window,
                                                            Width(FBounds), Height(FBounds) - 1);
    FPens.push_back(std::move(pen));
    FTags.AddByName(FPens.back().Name());
}

void TMicroTrend::DeleteTag(int32_t index)
{
    if (index < 0 || index >= FTags.GetCount() || index >= static_cast<int32_t>(FPens.size()))
        return;
    FPens.erase(FPens.begin() + index);
    FTags.DeleteVar(index);
}

int32_t TMicroTrend::GetCursorKind()
{
    return Design() ? TElement::GetCursorKind() : Element::ckClickable;
}

void TMicroTrend::AttachTimerList(TimerLst::TTimerList* list, int32_t index)
{
    TElement::AttachTimerList(list, index);
    if (list)
        list->AddNumber(index);
}

bool TMicroTrend::TimerTick()
{
    if (Suspended() || FPens.empty())
        return false;
    if (++FTicks < 2)
        return false;
    FTicks = 0;
    ReadCurrentValues();
    FPhase ^= 1;
    return FMouseHeld != 0 || FPhase != 0;
}

void TMicroTrend::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended() || FPicture.Empty())
        return;
    const int32_t W = FPicture.Width(), H = FPicture.Height();
    Canvas::TCanvas& c = FPicture.Canvas();
    if (FParams.Transparent && FInfo.Background) {
        c.CopyRect(Canvas::Rect(0, 0, W, H), FInfo.Background->Image(),
                   Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom));
    } else {
        c.Brush = Canvas::TBrush{FParams.BkColor, Canvas::TBrushStyle::Solid};
        c.FillRect(Canvas::Rect(0, 0, W, H));
    }
    const int32_t cx = FParams.InvertX ? W : 0, cy = FParams.InvertY ? H : 0;
    auto at = [cx, cy](int32_t x, int32_t y) { return Canvas::TPoint{std::abs(x - cx), std::abs(y - cy)}; };
    for (const MTrParam::TPen& pen : FPens) {
        if (!pen.Points || pen.Points->Count() < 2)
            continue;
        const TrendLst::TTrendDataList& list = *pen.Points;
        c.Pen = Canvas::TPen{pen.Record.Color, std::clamp(pen.Record.Width, 1, 3), Canvas::TPenStyle::Solid};
        for (int32_t r = 0; r + 1 < list.Count(); ++r) {
            const TrendLst::TTrendPoint& p = list.Point(r);
            const TrendLst::TTrendPoint& q = list.Point(r + 1);
            const Canvas::TPoint from = at(p.X, p.Y);
            const Canvas::TPoint step = at(q.X, p.Y);
            const Canvas::TPoint to = at(q.X, q.Y);
            c.MoveTo(from.X, from.Y);
            c.LineTo(step.X, step.Y);
            c.LineTo(to.X, to.Y);
        }
        const TrendLst::TTrendPoint& oldest = list.Point(0);
        const Canvas::TPoint from = at(oldest.X, oldest.Y);
        c.MoveTo(from.X, from.Y);
        c.LineTo(FParams.InvertX ? 0 : W, from.Y);
    }
    if (FMouseHeld && FParams.CrossKind != MTrParam::chNone) {
        c.Pen = Canvas::TPen{FParams.CrossColor, 1, Canvas::TPenStyle::Solid};
        const int32_t x = FMouse.X - FBounds.Left, y = FMouse.Y - FBounds.Top;
        if (FParams.CrossKind == MTrParam::chBoth || FParams.CrossKind == MTrParam::chVertical) {
            c.MoveTo(x, 0);
            c.LineTo(x, H);
        }
        if (FParams.CrossKind == MTrParam::chBoth || FParams.CrossKind == MTrParam::chHorizontal) {
            c.MoveTo(0, y);
            c.LineTo(W, y);
        }
    }
    canvas.Draw(FBounds.Left, FBounds.Top, FPicture.Image());
    if (Design() && (Selected() || MultiSelected()))
        DrawGrips(canvas, true);
}

bool TMicroTrend::RunMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    const bool result = TElement::RunMouseDown(button, shift, x, y);
    FMouseHeld = 1;
    FMouse = {x, y};
    return result;
}

bool TMicroTrend::RunMouseMove(Element::TShiftState, int32_t x, int32_t y)
{
    FMouse = {x, y};
    return true;
}

bool TMicroTrend::RunMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    TElement::RunMouseUp(button, shift, x, y);
    FMouseHeld = 0;
    FMouse = {0, 0};
    return true;
}

bool TMicroTrend::EditProperties(QWidget* owner)
{
    const bool result = MTrParam::ExecuteMicroTrendDialog(owner, FParams, FPens);
    ApplyParams();
    return result;
}

void TMicroTrend::RenameTagPrefix(const VarBase::TRenamePrefixInfo& info)
{
    const std::string oldPrefix = FixedText::ReadShort(info.OldPrefix) + "_";
    const std::string newPrefix = FixedText::ReadShort(info.NewPrefix);
    const bool exact = info.CaseSensitive != 0;
    const std::string key = exact ? oldPrefix : StrUtils::AnsiUpperCase(oldPrefix);
    for (MTrParam::TPen& pen : FPens) {
        const std::string name = pen.Name();
        const std::string cmp = exact ? name : StrUtils::AnsiUpperCase(name);
        if (cmp.compare(0, key.size(), key) == 0)
            pen.SetName(newPrefix + name.substr(oldPrefix.size() - 1));
    }
    ResolvePens();
}

bool TMicroTrend::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    stream->WriteBuffer(&FParams, sizeof FParams);
    const int32_t m = static_cast<int32_t>(FPens.size());
    stream->WriteBuffer(&m, 4);
    for (const MTrParam::TPen& pen : FPens) {
        MTrParam::TTrendPen record = pen.Record;
        record.PointListRef = 0;
        stream->WriteBuffer(&record, sizeof record);
    }
    return true;
}

bool TMicroTrend::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    int32_t m = 0;
    stream->ReadBuffer(&m, 4);
    if (m < 0 || int64_t{m} * int64_t{sizeof(MTrParam::TTrendPen)} > stream->Size() - stream->Position())
        return false;
    FPens.clear();
    for (int32_t i = 0; i < m; ++i) {
        MTrParam::TPen pen;
        stream->ReadBuffer(&pen.Record, sizeof pen.Record);
        FPens.push_back(std::move(pen));
    }
    const int32_t w = Width(FBounds), h = Height(FBounds);
    if (DisplayKit::Composable(w, h))
        FPicture.SetSize(w, h);
    else
        FPicture = Bitmap::TBitmap();
    ResolvePens();
    return true;
}

void TMicroTrend::ResolvePens()
{
    FTags.FreeAll();
    if (!FPens.empty()) {
        FParams.Low = 0;
        FParams.High = 0;
    }
    for (size_t i = 0; i < FPens.size(); ++i) {
        MTrParam::TPen& pen = FPens[i];
        pen.Points.reset();
        const std::string bytes = Cp1251::FromUtf8(pen.Name());
        pen.Record.Id = CNGetVariableInternalId(bytes.c_str(), 0, 0);
        CoreRecords::TVariableInfo info{};
        int32_t reserved = 0;
        if (VLGetVariableInfoByName(bytes.c_str(), &reserved, &info) == 0) {
            FTags.AddByInfo(info);
            pen.Record.Low = pen.Record.UseWorkRange ? info.WMin : info.Min;
            pen.Record.High = pen.Record.UseWorkRange ? info.WMax : info.Max;
            if (i == 0) {
                FParams.Low = pen.Record.Low;
                FParams.High = pen.Record.High;
            }
        }
    }
    for (const MTrParam::TPen& pen : FPens) {
        FParams.High = std::max(FParams.High, pen.Record.High);
        FParams.Low = std::min(FParams.Low, pen.Record.Low);
    }
    ApplyParams();
}

}  // namespace MTrends
