#include "scheme/controls/SliderFamily.h"

#include <QPainter>

#include <cmath>
#include <cstring>

#include "core/CNApi.h"
#include "core/VLApi.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/model/Streamer.h"

namespace SliderFamily {

// ---- property sets ------------------------------------------------------------------------

void TPositionProperty::SetCommonDefaults()
{
    BackGroundColor = 0xC0C0C0;
    GliphNums = 1;
    StretchBackGround = true;
    Hint.clear();
    KeyArrowStepSize = KeyArrowPageSize = MouseWheelStepSize = 1;
    OffsetX = OffsetY = 0;
    ShowFocusRect = false;
    Transparent = false;
    GliphTransparent = false;
    RangeMode = rmFullRange;
    DisabledCondition.clear();
    BackGroundPicture = QImage();
    BkGndStateList.FreeAll();
    BkGndStateList.DefaultIndex = 0;
}

// ---- the key lists' value forms ---------------------------------------------------------------

void TKeyWriter::QuotedText(const char* key, const std::string& value)
{
    Text(key, Streamer::QuoteText(value));
}

void TKeyWriter::Font(const char* key, const Canvas::TFont& font)
{
    Text(key, Streamer::FontToText(font));
}

void TKeyWriter::QuotedFont(const char* key, const Canvas::TFont& font)
{
    QuotedText(key, Streamer::FontToText(font));
}

void TKeyWriter::Picture(const char* key, const QImage& picture)
{
    if (picture.isNull()) {
        Text(key, "");
        return;
    }
    Bitmap::TBitmap bitmap;
    bitmap.AssignImage(picture);
    Stream::TMemoryStream m;
    bitmap.SaveToStream(m);
    FIni.WriteBinary(FSection, key, m.Bytes());
}

void TKeyWriter::PictureIfAny(const char* key, const QImage& picture)
{
    if (!picture.isNull())
        Picture(key, picture);
}

void TKeyWriter::HeldPicture(const char* key, const QImage& picture, bool held)
{
    if (held || !picture.isNull())
        Picture(key, picture);
}

void TKeyWriter::States(const char* key, const ColorIndex::TElementStateList& table)
{
    Stream::TMemoryStream m;
    table.SaveToStream(&m);
    FIni.WriteBinary(FSection, key, m.Bytes());
}

void TKeyReader::QuotedText(const char* key, std::string& value)
{
    value = Streamer::UnquoteText(FIni.ReadString(FSection, key, value));
}

void TKeyReader::ReadFont(const char* key, Canvas::TFont& font, bool quoted)
{
    std::string text = FIni.ReadString(FSection, key, "");
    if (quoted)
        text = Streamer::UnquoteText(text);
    if (text.empty())
        return;
    Canvas::TFont f = font;
    if (Streamer::TextToFont(text, &f))
        font = f;
}

void TKeyReader::Picture(const char* key, QImage& picture)
{
    picture = QImage();
    try {
        std::vector<uint8_t> bytes = FIni.ReadBinary(FSection, key);
        if (bytes.empty())
            return;
        Stream::TMemoryStream m(std::move(bytes));
        Bitmap::TBitmap bitmap;
        bitmap.LoadFromStream(m);
        if (!bitmap.Empty())
            picture = bitmap.Image().copy();
    } catch (const std::exception&) {
    }
}

void TKeyReader::HeldPicture(const char* key, QImage& picture, bool& held)
{
    Picture(key, picture);
    held = FIni.ValueExists(FSection, key);
}

void TKeyReader::States(const char* key, ColorIndex::TElementStateList& table)
{
    try {
        std::vector<uint8_t> bytes = FIni.ReadBinary(FSection, key);
        if (bytes.empty())
            return;
        Stream::TMemoryStream m(std::move(bytes));
        ColorIndex::TElementStateList read;
        if (!read.LoadFromStream(&m))
            return;
        table.FreeAll();
        table.AppendFrom(read);
    } catch (const std::exception&) {
    }
}

bool WriteKeys(IniText::TIniText& ini, const char* section, const std::function<void(TKeyWriter&)>& keys)
{
    try {
        TKeyWriter writer(ini, section);
        keys(writer);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

PositionCtrl::TScaleLook TScaleValues::ScaleLook() const
{
    PositionCtrl::TScaleLook s;
    s.ShowTicksMajor = ShowTickMajor;
    s.ShowTicksMinor = ShowTickMinor;
    s.ShowTickLabels = ShowTickLabel;
    s.TickMajorCount = TickMajorCount;
    s.TickMajorLength = TickMajorLength;
    s.TickMajorColor = TickMajorColor;
    s.TickMajorStyle = TickMajorStyle;
    s.TickMinorCount = TickMinorCount;
    s.TickMinorLength = TickMinorLength;
    s.TickMinorColor = TickMinorColor;
    s.TickMinorStyle = TickMinorStyle;
    s.TickMinorAlignment = TickMinorAlignment;
    s.TickMargin = TickMargine;
    s.TickLabelMargin = TickLabelMargine;
    s.TickLabelPrecision = TickLabelPrecision;
    s.PrecisionStyle = PrecisionStyle;
    s.TickLabelFont = TickLabelFont;
    return s;
}

std::vector<QImage> CutFrames(const QImage& picture, int32_t count)
{
    std::vector<QImage> frames;
    if (picture.isNull())
        return frames;
    const int32_t w = picture.width() / (count < 1 ? 1 : count);
    // A picture narrower than the count of frames gives no frames: there is nothing to cut.
    if (w <= 0)
        return frames;
    for (int32_t x = 0; x + w <= picture.width(); x += w)
        frames.push_back(picture.copy(x, 0, w, picture.height()));
    return frames;
}

int32_t WriteTagValue(const LocalClock::TClock& clock, int32_t internalId, float value)
{
    int32_t time = 0, date = 0;
    ControlKit::Now(clock, time, date);
    return CNSetVariableValue(internalId, value, time, date);
}

// ---- the element ---------------------------------------------------------------------------

TPositionElement::TPositionElement(QWidget* owner, const Element::TElementCreateInfo& info) : TWinElement(owner, info)
{
}

TPositionElement::TPositionElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                                   const Element::TPoint& a, const Element::TPoint& b)
    : TWinElement(owner, info, r, a, b)
{
}

TPositionElement::~TPositionElement() = default;

void TPositionElement::Construct(PositionCtrl::TPositionControl* control, bool parked)
{
    FActions->FreeAll();
    FActions->AddEvent(evValueChangedByUser);
    FDisable = std::make_unique<CondCtrl::TConditionsDecoder>();
    FDisable->SetDefaultRetValue(true);
    FDisable->SetRunTime(!Design());
    ResetDescriptor();
    FControl = control;
    control->SetBackGroundColor(kControlColor);
    control->setFocusPolicy(Qt::ClickFocus);  // no tab stop
    AttachControl(control, parked);
    if (!Design()) {
        control->OnPositionChangeFinished = [this] { CommitPosition(); };
        control->OnPositionChange = [this] { SelectFrame(); };
    }
}

void TPositionElement::ResetDescriptor()
{
    std::memset(&FDescriptor, 0, sizeof FDescriptor);
    FDescriptor.Id = -1;
    FDescriptor.Min = 0;
    FDescriptor.Max = 100;
    FDescriptor.WMin = 0;
    FDescriptor.WMax = 100;
    FLastValue = 0;
}

void TPositionElement::ApplyCommonSettings()
{
    const TPositionProperty& p = Properties();
    FControl->SetBackGroundColor(p.BackGroundColor);
    FControl->SetBackGroundStretch(p.StretchBackGround);
    FControl->SetKeyArrowStepSize(p.KeyArrowStepSize);
    FControl->SetKeyPageStepSize(p.KeyArrowPageSize);
    FControl->SetOffsets(p.OffsetX, p.OffsetY);
    FControl->SetShowFocusRect(p.ShowFocusRect);
}

bool TPositionElement::EditProperties(QWidget* owner)
{
    if (!ExecuteDialog(owner))
        return false;
    ApplyProperties();
    ReleaseSnapshot();
    return true;
}

QImage TPositionElement::CaptureControl()
{
    return FControl->Picture();
}

void TPositionElement::ApplyProperties()
{
    TPositionProperty& p = Properties();
    ApplyControlLook();
    FControl->setToolTip(QString::fromStdString(p.Hint));
    FFrames = CutFrames(p.BackGroundPicture, p.Frames());
    if (FTags.GetCount() > 0) {
        const std::string name = Cp1251::FromUtf8(FTags.Item(0)->Name);
        CoreRecords::TVariableInfo info{};
        if (VLGetVariableInfoByName(name.c_str(), nullptr, &info) == 0) {
            FDescriptor = info;
            FTags.Item(0)->Value = info.Value;
            FLastValue = info.Value;
        } else {
            ResetDescriptor();
        }
    } else {
        ResetDescriptor();
    }
    ApplyRange();
    FControl->SetPosition(ValueToPosition(FLastValue));
    UpdateBackground();
}

void TPositionElement::ApplyRange()
{
    switch (Properties().RangeMode) {
    case rmFullRange:
        FControl->SetRange(FDescriptor.Min, FDescriptor.Max);
        break;
    case rmWorkRange:
        FControl->SetRange(FDescriptor.WMin, FDescriptor.WMax);
        break;
    case rmFullPercent:
    case rmWorkPercent:
        FControl->SetRange(0, 100);
        break;
    default:
        break;
    }
}

double TPositionElement::ValueToPosition(float value) const
{
    const uint8_t mode = Properties().RangeMode;
    if (mode < rmFullPercent)
        return value;
    if (mode > rmWorkPercent)
        return 0;
    const float low = mode == rmFullPercent ? FDescriptor.Min : FDescriptor.WMin;
    const float high = mode == rmFullPercent ? FDescriptor.Max : FDescriptor.WMax;
    const float d = high - low;
    if (d == 0)
        return 0;
    return static_cast<float>((value - low) * 100.0 / d);
}

float TPositionElement::PositionToValue(double position) const
{
    const uint8_t mode = Properties().RangeMode;
    const float p = static_cast<float>(position);
    if (mode != rmFullPercent && mode != rmWorkPercent)
        return p;
    const float low = mode == rmFullPercent ? FDescriptor.Min : FDescriptor.WMin;
    const float high = mode == rmFullPercent ? FDescriptor.Max : FDescriptor.WMax;
    return static_cast<float>(low + p * (static_cast<double>(high) - low) / 100.0);
}

bool TPositionElement::Disabled()
{
    // An empty condition would evaluate to its default, True, and grey the control out for
    // good once a value came: a control nobody could ever use. Without a text it stays enabled.
    if (Properties().DisabledCondition.empty() || FDisable->Conditions().empty())
        return false;
    FDisable->Variables().FreeAll();
    return FDisable->Result();
}

void TPositionElement::CommitPosition()
{
    const float v = PositionToValue(FControl->Position());
    // A move that ends while the disable condition holds (it closed during the drag) is not
    // written: writing it would let a finished drag pass the interlock. The pointer goes
    // back to the tag's value.
    if (Disabled()) {
        FControl->setEnabled(false);
        ShowValue(FLastValue);
        return;
    }
    // The result is not looked at: a failed write is not reported.
    if (FDescriptor.Id >= 0)
        WriteTagValue(Clock(), CNExternalIdToInternalID(FDescriptor.Id), v);
    FLock->Variables().FreeAll();
    const bool locked = FLock->Result();
    if (FLock->LastError() != 0 || locked)
        return;
    FActions->RunEvent(Element::MainFormWindow(), evValueChangedByUser);
}

int32_t TPositionElement::FrameFor(float value) const
{
    ColorIndex::TElementStateEntry entry{};
    int32_t frame = 0;
    if (Properties().BkGndStateList.Lookup(value, entry))
        frame = entry.State;
    if (frame < 0 || frame >= FrameCount())
        frame = 0;
    return frame;
}

void TPositionElement::ChooseFrame(int32_t frame)
{
    if (frame == FFrameIndex)
        return;
    FFrameIndex = frame;
    ComposeFrame();
}

void TPositionElement::SelectFrame()
{
    ChooseFrame(FrameFor(PositionToValue(FControl->Position())));
}

void TPositionElement::ShowValue(float value)
{
    FControl->SetPosition(ValueToPosition(value));
}

bool TPositionElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    bool r = false;
    if (FDescriptor.Id >= 0 && CNInternalIDToExternalId(entry.Id) == FDescriptor.Id) {
        r = TWinElement::TagValueChanged(entry);
        FLastValue = entry.Value;
        ShowValue(FLastValue);
        ChooseFrame(FrameFor(entry.Value));
    } else {
        // A condition's tag: its value is kept so that polling sees its next change.
        TWinElement::TagValueChanged(entry);
    }
    if (Design())
        return r;
    const bool wasEnabled = FControl->isEnabled();
    const bool enabled = !Disabled();
    FControl->setEnabled(enabled);
    if (!r)
        r = enabled != wasEnabled;
    FControl->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return r;
}

int32_t TPositionElement::GetCursorKind()
{
    // At run time the control takes the mouse and sets its own cursor.
    return Design() ? TWinElement::GetCursorKind() : Element::ckArrow;
}

void TPositionElement::Recalculate()
{
    PlaceControl();
    UpdateBackground();
    if (Design())
        FControl->hide();
}

Bitmap::TBitmap TPositionElement::CopySchemeBackground() const
{
    const int32_t w = std::abs(FBounds.Right - FBounds.Left), h = std::abs(FBounds.Bottom - FBounds.Top);
    Bitmap::TBitmap b(std::max(w, 1), std::max(h, 1));
    if (FInfo.Background && !FInfo.Background->Empty())
        b.Canvas().CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(),
                            Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Left + w, FBounds.Top + h));
    return b;
}

void TPositionElement::ComposeFrame()
{
    TPositionProperty& p = Properties();
    if (FFrameIndex < 0 || FFrameIndex >= FrameCount() || p.BackGroundPicture.isNull())
        return;
    const int32_t w = std::max(FControl->width(), 1), h = std::max(FControl->height(), 1);
    QImage base;
    if (p.Transparent) {
        base = CopySchemeBackground().Image().copy();
    } else {
        base = QImage(w, h, QImage::Format_RGB32);
        base.fill(Canvas::ToQColor(p.BackGroundColor));
    }
    QImage frame = FFrames[static_cast<size_t>(FFrameIndex)];
    if (p.GliphTransparent && !frame.isNull()) {
        // The colour of the bottom-left pixel is see-through.
        const QRgb key = frame.pixel(0, frame.height() - 1);
        frame = frame.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if ((frame.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF))
                    frame.setPixel(x, y, 0);
    }
    QPainter painter(&base);
    painter.drawImage(0, 0, frame);
    painter.end();
    FControl->SetBackGroundPicture(base);
    FControl->SetBackGroundColor(p.BackGroundColor);
    FControl->SetTransparent(false);
    FSnapshot = Bitmap::TBitmap();
}

void TPositionElement::UpdateBackground()
{
    TPositionProperty& p = Properties();
    FSnapshot = Bitmap::TBitmap();
    if (FFrameIndex >= 0 && FFrameIndex < FrameCount() && !p.BackGroundPicture.isNull()) {
        ComposeFrame();
    } else if (p.Transparent) {
        FControl->SetBackGroundPicture(CopySchemeBackground().Image().copy());
        FControl->SetTransparent(false);
    } else {
        FControl->SetBackGroundPicture(QImage());
        FControl->SetTransparent(false);
    }
}

bool TPositionElement::SaveToStream(Stream::TStream* stream)
{
    if (!TWinElement::SaveToStream(stream))
        return false;
    return Properties().SaveToStream(stream);
}

bool TPositionElement::LoadFromStream(Stream::TStream* stream)
{
    if (!TWinElement::LoadFromStream(stream))
        return false;
    if (!Properties().LoadFromStream(stream))
        throw Stream::EReadError("damaged element record: control properties");
    ApplyProperties();
    Recalculate();
    FFrameIndex = 0;
    ComposeFrame();
    if (!Design()) {
        FDisable->Variables().FreeAll();
        FDisable->SetConditions(Properties().DisabledCondition);
        if (FDisable->LastError() == 0) {
            const int32_t n = FDisable->GetVariableCount();
            FTags.SetMaxCount(FTags.MaxCount() + n);
            for (int32_t i = 0; i < n; ++i)
                FTags.AddByName(FDisable->GetVariableName(i));
        }
    }
    return true;
}

}  // namespace SliderFamily
