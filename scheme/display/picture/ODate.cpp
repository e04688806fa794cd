#include "scheme/display/picture/ODate.h"

#include <algorithm>

#include "kit/painters/Borders.h"
#include "platform/canvas/Frames.h"
#include "platform/format/DateTime.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/PDate.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/frame/model/Streamer.h"

namespace ODate {

namespace {

constexpr const char* kSection = "TDate";
constexpr Canvas::TColor kSilver = 0xC0C0C0;

}  // namespace

int32_t BorderLimit(const Canvas::TRect& r)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(std::max(int64_t{r.Right} - r.Left, int64_t{r.Bottom} - r.Top), 0, 16384));
}

void DrawBoardFrame(Canvas::TCanvas& canvas, const Canvas::TRect& r, uint8_t kind, int32_t middleWidth)
{
    const Canvas::TColor h = Canvas::clBtnHighlight, s = Canvas::clBtnShadow;
    // Rings past the middle of the rectangle draw nothing: a width from a file never
    // counts further than that.
    middleWidth = std::clamp(middleWidth, 0, BorderLimit(r));
    Canvas::TRect rect = r;
    auto step = [&](Canvas::TColor top, Canvas::TColor bottom, int32_t width) {
        if (width > 0)
            Frames::Frame3D(canvas, rect, top, bottom, width);
    };
    switch (kind) {
    case bbRaisedFrame:
        step(h, s, 1), step(kSilver, kSilver, middleWidth), step(s, h, 1);
        break;
    case bbRaisedPanel:
        step(h, s, 1), step(h, s, middleWidth), step(h, s, 1);
        break;
    case bbSunkenPanel:
        step(s, h, 1), step(s, h, middleWidth), step(s, h, 1);
        break;
    case bbSunkenFrame:
        step(s, h, 1), step(kSilver, kSilver, middleWidth), step(h, s, 1);
        break;
    default:
        break;
    }
}

void TDateTimeTableProperty::SetDefaults()
{
    DateTimeType = dtDate;
    BorderType = bbNone;
    BorderWidth = 0;
    BorderColor = 0;
    Transparent = true;
    FillColor = 0x008000;
    ShadowType = 0;
    ShadowColor = 0;
    ShadowDept = 2;
    IsFontShadow = false;
    FontShadowColor = 0x808080;
    FontShadowDept = 1;
    Justify = 2;
    VCenter = true;
    Font = Canvas::TFont();
}

bool TDateTimeTableProperty::SaveToIni(IniText::TIniText& ini) const
{
    try {
        ini.WriteInteger(kSection, "DateTimeType", DateTimeType);
        ini.WriteInteger(kSection, "BorderType", BorderType);
        ini.WriteInteger(kSection, "BorderWidth", BorderWidth);
        ini.WriteInteger(kSection, "BorderColor", BorderColor);
        ini.WriteBool(kSection, "Transparent", Transparent);
        ini.WriteInteger(kSection, "FillColor", FillColor);
        ini.WriteInteger(kSection, "ShadowType", ShadowType);
        ini.WriteInteger(kSection, "ShadowColor", ShadowColor);
        ini.WriteInteger(kSection, "ShadowDept", ShadowDept);
        ini.WriteBool(kSection, "IsFontShadow", IsFontShadow);
        ini.WriteInteger(kSection, "FontShadowColor", FontShadowColor);
        ini.WriteInteger(kSection, "FontShadowDept", FontShadowDept);
        ini.WriteInteger(kSection, "Justify", Justify);
        ini.WriteBool(kSection, "VCenter", VCenter);
        ini.WriteString(kSection, "Font", Streamer::FontToText(Font));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDateTimeTableProperty::LoadFromIni(const IniText::TIniText& ini)
{
    try {
        DateTimeType = static_cast<uint8_t>(ini.ReadInteger(kSection, "DateTimeType", dtDate));
        BorderType = static_cast<uint8_t>(ini.ReadInteger(kSection, "BorderType", bbNone));
        BorderWidth = ini.ReadInteger(kSection, "BorderWidth", 0);
        BorderColor = ini.ReadInteger(kSection, "BorderColor", 0);
        Transparent = ini.ReadBool(kSection, "Transparent", true);
        FillColor = ini.ReadInteger(kSection, "FillColor", 0x008000);
        ShadowType = static_cast<uint8_t>(ini.ReadInteger(kSection, "ShadowType", 0));
        ShadowColor = ini.ReadInteger(kSection, "ShadowColor", 0);
        ShadowDept = ini.ReadInteger(kSection, "ShadowDept", 2);
        IsFontShadow = ini.ReadBool(kSection, "IsFontShadow", false);
        FontShadowColor = ini.ReadInteger(kSection, "FontShadowColor", 0xC0C0C0);
        FontShadowDept = ini.ReadInteger(kSection, "FontShadowDept", 1);
        Justify = static_cast<uint8_t>(ini.ReadInteger(kSection, "Justify", 2));
        VCenter = ini.ReadBool(kSection, "VCenter", true);
        const std::string font = ini.ReadString(kSection, "Font", "");
        Font = Canvas::TFont();
        if (!font.empty() && !Streamer::TextToFont(font, &Font))
            Font = Canvas::TFont();
        return true;
    } catch (const std::exception&) {
        SetDefaults();
        return false;
    }
}

std::string ClockText(uint8_t type, DateTime::TDateTime now)
{
    switch (type) {
    case dtTime:
        return DateTime::TimeToStr(now);
    case dtDateTime:
        return DateTime::DateToStr(now) + " " + DateTime::TimeToStr(now);
    default:
        return DateTime::DateToStr(now);
    }
}

TClockTable::TClockTable(QWidget* owner, const Element::TElementCreateInfo& info) : TBoardElement(owner, info)
{
    FRedrawEveryTick = Design() ? 0 : 1;
}

TClockTable::TClockTable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                         const Element::TPoint& a, const Element::TPoint& b)
    : TBoardElement(owner, info, r, a, b)
{
    FRedrawEveryTick = 0;
}

TClockTable::~TClockTable() = default;

void TClockTable::AttachTimerList(TimerLst::TTimerList* list, int32_t index)
{
    TElement::AttachTimerList(list, index);
    StartBlinking();
}

bool TClockTable::SetSuspended(bool suspended)
{
    if (suspended == Suspended())
        return true;
    if (suspended)
        StopBlinking();
    else
        StartBlinking();
    FSuspended = suspended ? 1 : 0;
    return true;
}

bool TClockTable::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    if (FTags.GetCount() == 0)
        return false;
    if (Suspended())
        return true;
    VarBase::TVarEntry* tag = FTags.Item(0);
    tag->Value = entry.Value;
    tag->Time = entry.Time;
    tag->Date = entry.Date;
    FState = GetDisplayState();
    return true;
}

ColorIndex::TElementDisplayState TClockTable::GetDefaultState()
{
    return ColorIndex::TElementDisplayState{FProps.FillColor, FProps.FillColor, Element::dkNormal, 0};
}

void TClockTable::AdjustEraseRect()
{
    FBounds = DisplayKit::WidenByShadow(FBounds, FProps.ShadowType, FProps.ShadowDept);
}

void TClockTable::DrawBoard(Canvas::TCanvas& canvas)
{
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left, h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!DisplayKit::Composable(w64, h64))
        return;
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    if (FProps.ShadowType != 0 && FPoints.Count >= 2) {
        const Element::TRect spanned = GraphMat::RectFromPoints({FPoints.Point(0)->X, FPoints.Point(0)->Y},
                                                                {FPoints.Point(1)->X, FPoints.Point(1)->Y});
        canvas.Brush = Canvas::TBrush{FProps.ShadowColor, Canvas::TBrushStyle::Solid};
        canvas.FillRect(DisplayKit::ShadowRect(spanned, FProps.ShadowType, FProps.ShadowDept));
    }
    Bitmap::TBitmap work(w, h);
    Canvas::TCanvas& c = work.Canvas();
    if (FInfo.Background)
        c.CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(), FBounds);
    else
        c.CopyRect(Canvas::Rect(0, 0, w, h), *canvas.Image(), FBounds);
    if (FProps.Transparent) {
        c.Brush = Canvas::TBrush{FState.Color1, Canvas::TBrushStyle::Solid};
        c.FillRect(Canvas::Rect(0, 0, w, h));
    }
    const std::string text = ClockText(FProps.DateTimeType, Clock().LocalTime());
    c.Font = FProps.Font;
    const Canvas::TSize size = c.TextExtent(text);
    int32_t x = (w - size.cx) / 2;
    if (FProps.Justify == 0)
        x = w - size.cx;
    else if (FProps.Justify == 1)
        x = 0;
    const int32_t y = FProps.VCenter ? (h - size.cy) / 2 : 0;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const Canvas::TRect clip = Canvas::Rect(0, 0, w, h);
    if (FProps.IsFontShadow) {
        c.Font.Color = FProps.FontShadowColor;
        c.TextRect(clip, x + FProps.FontShadowDept, y + FProps.FontShadowDept, text);
        c.Font.Color = FProps.Font.Color;
    }
    c.TextRect(clip, x, y, text);
    if (FProps.BorderType == bbSimple)
        Borders::DrawSingleBorder(c, std::clamp(FProps.BorderWidth, 0, BorderLimit(clip)), FProps.BorderColor, clip);
    else
        DrawBoardFrame(c, clip, FProps.BorderType, FProps.BorderWidth);
    canvas.Draw(FBounds.Left, FBounds.Top, work.Image());
}

bool TClockTable::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!PDate::ExecuteDateTimeDialog(owner, FProps, FUseGlobalTable, FColorTable, &FTags))
        return false;
    FState = GetDisplayState();
    return true;
}

bool TClockTable::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return FProps.SaveToStream(stream);
}

bool TClockTable::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    std::string text;
    if (!Streamer::ReadTextBlock(stream, text))
        throw Stream::EStreamError("clock: the property block is damaged");
    IniText::TIniText ini;
    ini.SetText(StrUtils::Trim(text));
    FProps.SetDefaults();
    FProps.LoadFromIni(ini);
    FState = GetDisplayState();
    return true;
}

}  // namespace ODate
