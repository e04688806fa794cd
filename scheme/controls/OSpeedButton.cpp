#include "scheme/controls/OSpeedButton.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/controls/PositionCtrl.h"
#include "platform/canvas/Bitmap.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "scheme/controls/PSpeedButton.h"
#include "scheme/controls/SliderFamily.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/model/Streamer.h"

namespace OSpeedButton {

// ---- the property set ------------------------------------------------------------------------

void TWinBtnPropertyClass::Assign(const TWinBtnPropertyClass& o)
{
    if (this == &o)
        return;
    GroupIndex = o.GroupIndex;
    Caption = o.Caption;
    CaptionEnabled = o.CaptionEnabled;
    Font = o.Font;
    Color = o.Color;
    PredefinedBorders = o.PredefinedBorders;
    UseGliph = o.UseGliph;
    Gliph = o.Gliph;
    NumGliphs = o.NumGliphs;
    Spacing = o.Spacing;
    Alligment = o.Alligment;
    Layout = o.Layout;
    Hint = o.Hint;
    ShowHint = o.ShowHint;
    BevelWidth = o.BevelWidth;
    Margin = o.Margin;
    ButtonStyle = o.ButtonStyle;
    AllowAllUp = o.AllowAllUp;
    ColorList.FreeAll();
    ColorList.AppendFrom(o.ColorList);
    StateList.FreeAll();
    StateList.AppendFrom(o.StateList);
    CaptionList.FreeAll();
    CaptionList.AppendFrom(&o.CaptionList);
    OnOffStateList.Assign(o.OnOffStateList);
}

bool TWinBtnPropertyClass::SaveToStream(Stream::TStream* stream) const
{
    TWinBtnRecord r;
    std::memset(&r, 0, sizeof r);
    r.GroupIndex = GroupIndex;
    FixedText::WriteShort(r.Caption, Caption);
    r.CaptionEnabled = CaptionEnabled ? 1 : 0;
    r.Color = Color;
    r.PredefinedBorders = PredefinedBorders;
    r.UseGliph = UseGliph ? 1 : 0;
    r.NumGliphs = NumGliphs;
    r.Spacing = Spacing;
    r.Alligment = Alligment;
    r.Layout = Layout;
    FixedText::WriteShort(r.Hint, Hint);
    r.ShowHint = ShowHint ? 1 : 0;
    r.BevelWidth = BevelWidth;
    r.Margin = Margin;
    r.ButtonStyle = ButtonStyle;
    r.AllowAllUp = AllowAllUp ? 1 : 0;
    stream->WriteBuffer(&r, sizeof r);
    if (!Streamer::WriteFontBlock(stream, &Font))
        return false;
    if (UseGliph) {
        Bitmap::TBitmap bitmap;
        if (!Gliph.isNull())
            bitmap.AssignImage(Gliph);
        else
            bitmap.SetSize(1, 1);
        bitmap.SaveToStream(*stream);
    }
    return ColorList.SaveToStream(stream) && StateList.SaveToStream(stream) && CaptionList.SaveToStream(stream) &&
           OnOffStateList.SaveToStream(stream) && Streamer::WriteTextBlock(stream, "");
}

void TWinBtnPropertyClass::LoadFromStream(Stream::TStream* stream)
{
    TWinBtnRecord r;
    stream->ReadBuffer(&r, sizeof r);
    std::unique_ptr<Canvas::TFont> font = Streamer::ReadFontBlock(stream);
    if (!font)
        throw Stream::EReadError("damaged element record: button font");
    QImage gliph;
    if (r.UseGliph) {
        Bitmap::TBitmap bitmap;
        const int64_t before = stream->Position();
        try {
            bitmap.LoadFromStream(*stream);
        } catch (const std::exception&) {
            throw Stream::EReadError("damaged element record: button picture");
        }
        if (stream->Position() == before)
            throw Stream::EReadError("damaged element record: button picture");
        gliph = bitmap.Image().copy();
    }
    TWinBtnPropertyClass read;
    std::string text;
    if (!read.ColorList.LoadFromStream(stream) || !read.StateList.LoadFromStream(stream) ||
        !read.CaptionList.LoadFromStream(stream) || !read.OnOffStateList.LoadFromStream(stream) ||
        !Streamer::ReadTextBlock(stream, text))
        throw Stream::EReadError("damaged element record: button tables");
    read.GroupIndex = r.GroupIndex;
    read.Caption = FixedText::ReadShort(r.Caption);
    read.CaptionEnabled = r.CaptionEnabled != 0;
    read.Font = *font;
    read.Color = r.Color;
    read.PredefinedBorders = r.PredefinedBorders;
    read.UseGliph = r.UseGliph != 0;
    read.Gliph = gliph;
    read.NumGliphs = r.NumGliphs;
    read.Spacing = r.Spacing;
    read.Alligment = r.Alligment;
    read.Layout = r.Layout;
    read.Hint = FixedText::ReadShort(r.Hint);
    read.ShowHint = r.ShowHint != 0;
    read.BevelWidth = r.BevelWidth;
    read.Margin = r.Margin;
    read.ButtonStyle = r.ButtonStyle;
    read.AllowAllUp = r.AllowAllUp != 0;
    Assign(read);
}

// ---- the button window ---------------------------------------------------------------------

TSpeedButtonControl::TSpeedButtonControl(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void TSpeedButtonControl::SetColour(Canvas::TColor colour)
{
    FColour = colour;
    update();
}

void TSpeedButtonControl::SetGlyph(const QImage& glyph)
{
    FGlyph = glyph;
    update();
}

void TSpeedButtonControl::SetLook(const TWinBtnPropertyClass& p)
{
    setText(QString::fromStdString(p.Caption));
    FFont = p.Font;
    FCaptionShown = p.CaptionEnabled;
    FAlignment = p.Alligment;
    setToolTip(p.ShowHint ? QString::fromStdString(p.Hint) : QString());
    FColour = p.Color;
    FBorders = p.PredefinedBorders;
    FLayout = p.Layout;
    FSpacing = p.Spacing;
    FMargin = p.Margin;
    FBevelWidth = std::clamp(p.BevelWidth, 0, 16);
    setCheckable(p.ButtonStyle == bsChecked);
    FGroupIndex = p.GroupIndex;
    FAllowAllUp = p.AllowAllUp;
    update();
}

void TSpeedButtonControl::nextCheckState()
{
    if (FGroupIndex <= 0) {
        QAbstractButton::nextCheckState();
        return;
    }
    // In a group the down button stays down unless all may be up.
    if (isChecked()) {
        if (FAllowAllUp)
            setChecked(false);
        return;
    }
    setChecked(true);
    if (parentWidget())
        for (auto* other : parentWidget()->findChildren<TSpeedButtonControl*>(Qt::FindDirectChildrenOnly))
            if (other != this && other->FGroupIndex == FGroupIndex)
                other->setChecked(false);
}

void TSpeedButtonControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    const bool down = isDown() || isChecked();
    const QRect all = rect();
    painter.fillRect(all, Canvas::ToQColor(FColour));
    // Border types 1..6 of the pack as bevel widths and flat or framed edges.
    int bevel = 0;
    if (FBorders != kNoBorders) {
        bevel = 1 + FBorders % 3 + FBevelWidth;
        if (FBorders >= 3) {
            painter.setPen(Qt::black);
            painter.drawRect(all.adjusted(0, 0, -1, -1));
        }
        const QRect inner = FBorders >= 3 ? all.adjusted(1, 1, -2, -2) : all.adjusted(0, 0, -1, -1);
        PositionCtrl::DrawBevel(painter, inner, !down, bevel);
    }
    QRect content = all.adjusted(bevel + 1, bevel + 1, -bevel - 1, -bevel - 1);
    if (down)
        content.translate(1, 1);
    const QFont font = Canvas::ToQFont(FFont);
    const QFontMetrics fm(font);
    const bool caption = FCaptionShown && !text().isEmpty();
    const QSize textSize = caption ? QSize(fm.horizontalAdvance(text()), fm.height()) : QSize();
    const QSize glyphSize = FGlyph.isNull() ? QSize() : FGlyph.size();
    const int gap = caption && !FGlyph.isNull() ? FSpacing + 2 : 0;
    const bool horizontal = FLayout == glLeft || FLayout == glRight;
    const int w =
        horizontal ? glyphSize.width() + gap + textSize.width() : std::max(glyphSize.width(), textSize.width());
    const int h =
        horizontal ? std::max(glyphSize.height(), textSize.height()) : glyphSize.height() + gap + textSize.height();
    int x0 = content.left() + (content.width() - w) / 2;
    if (FAlignment == alLeft)
        x0 = content.left() + FMargin;
    else if (FAlignment == alRight)
        x0 = content.right() + 1 - FMargin - w;
    const int y0 = content.top() + (content.height() - h) / 2;
    QPoint glyphAt, textAt;
    switch (FLayout) {
    case glRight:
        textAt = QPoint(x0, y0 + (h - textSize.height()) / 2);
        glyphAt = QPoint(x0 + textSize.width() + gap, y0 + (h - glyphSize.height()) / 2);
        break;
    case glTop:
        glyphAt = QPoint(x0 + (w - glyphSize.width()) / 2, y0);
        textAt = QPoint(x0 + (w - textSize.width()) / 2, y0 + glyphSize.height() + gap);
        break;
    case glBottom:
        textAt = QPoint(x0 + (w - textSize.width()) / 2, y0);
        glyphAt = QPoint(x0 + (w - glyphSize.width()) / 2, y0 + textSize.height() + gap);
        break;
    default:
        glyphAt = QPoint(x0, y0 + (h - glyphSize.height()) / 2);
        textAt = QPoint(x0 + glyphSize.width() + gap, y0 + (h - textSize.height()) / 2);
    }
    if (!FGlyph.isNull())
        painter.drawImage(glyphAt, FGlyph);
    if (caption) {
        painter.setFont(font);
        painter.setPen(isEnabled() ? Canvas::ToQColor(FFont.Color) : QColor(128, 128, 128));
        painter.drawText(QRect(textAt, textSize), Qt::AlignCenter | Qt::TextDontClip, text());
    }
}

// ---- the element ---------------------------------------------------------------------------

TSpeedButtonElement::TSpeedButtonElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TWinElement(owner, info)
{
    Construct(false);
}

TSpeedButtonElement::TSpeedButtonElement(QWidget* owner, const Element::TElementCreateInfo& info,
                                         const Element::TRect& r, const Element::TPoint& a, const Element::TPoint& b)
    : TWinElement(owner, info, r, a, b)
{
    Construct(true);
    FButton->setText(QStringLiteral("Button"));
}

void TSpeedButtonElement::Construct(bool parked)
{
    FActions->FreeAll();
    FActions->AddEvent(Element::evButtonPress);
    FButton = new TSpeedButtonControl(FOwner);
    AttachControl(FButton, parked);
    if (!Design())
        QObject::connect(FButton, &QAbstractButton::clicked, FButton, [this] { ButtonClick(); });
    ApplyProperties();
}

QImage TSpeedButtonElement::FrameOf(int32_t index) const
{
    const QImage& picture = FProperties.Gliph;
    if (picture.isNull())
        return {};
    if (FProperties.NumGliphs <= 1 || !FProperties.UseGliph)
        return picture;
    const int32_t w = picture.width() / FProperties.NumGliphs;
    if (w <= 0)
        return picture;
    const int32_t frames = std::max(picture.width() / w, 1);
    if (index < 0 || index >= frames)
        index = 0;
    return picture.copy(index * w, 0, w, picture.height());
}

void TSpeedButtonElement::ApplyProperties()
{
    FButton->SetLook(FProperties);
    int32_t frame = 0;
    ColorIndex::TElementStateEntry entry{};
    if (FProperties.StateList.GetDefault(entry))
        frame = entry.State;
    FButton->SetGlyph(FProperties.UseGliph ? FrameOf(frame) : QImage());
    FSnapshot = Bitmap::TBitmap();
}

void TSpeedButtonElement::EvaluateLock()
{
    if (Design() || FLock->Conditions().empty())
        return;
    FLock->Variables().FreeAll();
    FButton->setEnabled(!FLock->Result());
}

bool TSpeedButtonElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    try {
        if (FTags.GetCount() > 0 && entry.Id == FTags.Item(0)->Id) {
            TWinElement::TagValueChanged(entry);
            const float v = entry.Value;
            std::string caption;
            FButton->setText(
                QString::fromStdString(FProperties.CaptionList.Lookup(v, caption) ? caption : FProperties.Caption));
            Element::TElementDisplayState state;
            FButton->SetColour(FProperties.ColorList.Lookup(v, state) ? state.Color1 : FProperties.Color);
            if (FProperties.UseGliph && !FProperties.Gliph.isNull()) {
                int32_t frame = 0;
                ColorIndex::TElementStateEntry e{};
                if (FProperties.StateList.Lookup(v, e) || FProperties.StateList.GetDefault(e))
                    frame = e.State;
                FButton->SetGlyph(FrameOf(frame));
            }
            if (!Design() && FProperties.ButtonStyle == bsChecked) {
                OnOffStateDialog::TOnOffEntry onOff{};
                if (FProperties.OnOffStateList.Lookup(v, onOff)) {
                    FButton->setEnabled(onOff.Enabled != 0);
                    FButton->setChecked(onOff.State != 0);
                }
            }
        }
        EvaluateLock();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TSpeedButtonElement::PollTags(bool force)
{
    const bool r = TWinElement::PollTags(force);
    if (!Suspended())
        EvaluateLock();
    return r;
}

bool TSpeedButtonElement::SetSuspended(bool suspended)
{
    const bool r = TWinElement::SetSuspended(suspended);
    if (!suspended && !Design()) {
        FLock->Variables().FreeAll();
        FButton->setEnabled(!FLock->Result());
    }
    return r;
}

void TSpeedButtonElement::ButtonClick()
{
    if (FProperties.ButtonStyle == bsChecked && FTags.GetCount() > 0 && FTags.Item(0)->Id > 0) {
        float value = 0;
        if (FProperties.OnOffStateList.FindValueOfState(FButton->isChecked() ? 1 : 0, value)) {
            if (SliderFamily::WriteTagValue(Clock(), FTags.Item(0)->Id, value) != 0) {
                const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText(kWriteErrorCaption));
                const std::string text = Cp1251::FromUtf8(HBremsolt::TranslateText(kWriteErrorText));
                // The box belongs to the window of the scheme panel the button sits on.
                ErrorMessageExt(OwnerWindow(), caption.c_str(), text.c_str(), 0);
            }
        }
    }
    // The click the panel would take at the element's centre: event 14 unless locked.
    const Element::TRect& b = FBounds;
    const int32_t x = b.Left + (b.Right - b.Left) / 2;
    const int32_t y = b.Top + (b.Bottom - b.Top) / 2;
    if (GetCursorKind() == Element::ckClickable) {
        RunMouseDown(Element::TMouseButton::mbLeft, 0, x, y);
        RunMouseUp(Element::TMouseButton::mbLeft, 0, x, y);
    }
}

bool TSpeedButtonElement::EditProperties(QWidget* owner)
{
    if (!PSpeedButton::ExecuteSpeedButtonDialog(owner, FProperties, FTags))
        return false;
    ApplyProperties();
    return true;
}

bool TSpeedButtonElement::SaveToStream(Stream::TStream* stream)
{
    if (!TWinElement::SaveToStream(stream))
        return false;
    return FProperties.SaveToStream(stream);
}

bool TSpeedButtonElement::LoadFromStream(Stream::TStream* stream)
{
    if (!TWinElement::LoadFromStream(stream))
        return false;
    FProperties.LoadFromStream(stream);
    ApplyProperties();
    Recalculate();
    return true;
}

}  // namespace OSpeedButton
