#include "scheme/controls/ORefPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "foundation/Evaluations.h"
#include "kit/base/HBremsolt.h"
#include "kit/painters/Borders.h"
#include "kit/painters/GradientPaint.h"
#include "platform/data/IniText.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/controls/PRefPanel.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/Streamer.h"

namespace ORefPanel {

namespace {

constexpr size_t kMaxShown = 255;

QColor QtColour(Canvas::TColor colour)
{
    const Canvas::TColor c = Canvas::ColorToRGB(colour);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The condition text as the ini text keeps it: line breaks as the characters "#13#10".
std::string EscapeLines(const std::string& text)
{
    return StrUtils::StringReplace(text, "\r\n", "#13#10", StrUtils::ReplaceAll);
}

std::string UnescapeLines(const std::string& text)
{
    return StrUtils::StringReplace(text, "#13#10", "\r\n", StrUtils::ReplaceAll);
}

// A typed number in either decimal notation; False for anything else (a lone sign too).
bool ParseNumber(const std::string& text, double& value)
{
    return NumFmt::TryStrToFloat(text, value, ',') || NumFmt::TryStrToFloat(text, value, '.');
}

void ShowRefusal(Win::HWND owner, const std::string& text)
{
    const std::string message = HBremsolt::TranslateText(text);
    ErrorMessageExt(owner, Cp1251::FromUtf8("Ошибка").c_str(), Cp1251::FromUtf8(message).c_str(), 0);
}

// The decimals a tag's descriptor asks for: its format text as a whole number, 0..8.
int32_t DescriptorDecimals(const CoreRecords::TVariableInfo& info)
{
    int32_t d = 0;
    const std::string format(info.Format, strnlen(info.Format, sizeof info.Format));
    if (!NumFmt::TryStrToInt(StrUtils::Trim(format), d))
        d = 0;
    return std::clamp(d, 0, 8);
}

bool FindTag(const std::string& name, CoreRecords::TVariableInfo& info, int32_t& id)
{
    if (name.empty())
        return false;
    info = CoreRecords::TVariableInfo{};
    if (VLGetVariableInfoByName(Cp1251::FromUtf8(name).c_str(), nullptr, &info) != 0)
        return false;
    id = CNExternalIdToInternalID(info.Id);
    return id >= 0;
}

}  // namespace

// ---- the property set ----------------------------------------------------------------------

void TReferancePanelParam::SetDefaults()
{
    DefString = "---";
    BorderType = 0;
    BorderColor = 0;
    ExtBorderColor = 0xFFFFFF;
    BorderWidth = 1;
    MouseEnterBorderType = 0;
    MouseEnterBorderWidth = 1;
    MouseEnterBorderColor = 0x0000FF;
    MouseEnterExtBorderColor = 0xFFFFFF;
    MouseEnterLockBorder = true;
    MouseEnterAsEditor = true;
    MouseEnterIsTransparent = false;
    MouseEnterBkGndColor = 0x008000;
    MouseEnterExtBkGndColor = 0xFFFFFF;
    MouseEnterChangeBkGndAction = true;
    MouseEnterChangeBkGndIfEdit = true;
    MouseEnterBkGndType = 0;
    IsTransparent = false;
    Color = 0x008000;
    Justify = 2;
    VCenter = true;
    TxtDataType = 0;
    DigitsBeforPoint = 8;
    DigitsAfterPoint = 0;
    HintString.clear();
    UseStandartHint = false;
    InvalidValue = "####";
    CheckValueTagName.clear();
    Evaluation.clear();
    EditConditions.clear();
    EditBorderStyle = 1;
    EditBkGndColor = 0xFFFFFF;
    EditCheckRange = true;
    EditUseWorkRange = false;
    EditUseCalculator = false;
    TagEditName.clear();
    Confirmation = false;
    ConfirmationMessage.clear();
    Font = Canvas::TFont();
    MouseEnterFont = Canvas::TFont();
    EditFont = Canvas::TFont();
    DataList.FreeAll();
}

bool TReferancePanelParam::SaveToIni(IniText::TIniText& ini) const
{
    try {
        const char* s = kSection;
        ini.WriteString(s, "DefString", DefString);
        ini.WriteInteger(s, "BorderType", BorderType);
        ini.WriteInteger(s, "BorderColor", BorderColor);
        ini.WriteInteger(s, "ExtBorderColor", ExtBorderColor);
        ini.WriteInteger(s, "BorderWidth", BorderWidth);
        ini.WriteInteger(s, "MouseEnterBorderType", MouseEnterBorderType);
        ini.WriteInteger(s, "MouseEnterBorderWidth", MouseEnterBorderWidth);
        ini.WriteInteger(s, "MouseEnterBorderColor", MouseEnterBorderColor);
        ini.WriteInteger(s, "MouseEnterExtBorderColor", MouseEnterExtBorderColor);
        ini.WriteBool(s, "MouseEnterLockBorder", MouseEnterLockBorder);
        ini.WriteBool(s, "MouseEnterAsEditor", MouseEnterAsEditor);
        ini.WriteBool(s, "MouseEnterIsTransparent", MouseEnterIsTransparent);
        ini.WriteInteger(s, "MouseEnterBkGndColor", MouseEnterBkGndColor);
        ini.WriteInteger(s, "MouseEnterExtBkGndColor", MouseEnterExtBkGndColor);
        ini.WriteBool(s, "MouseEnterChangeBkGndAction", MouseEnterChangeBkGndAction);
        ini.WriteBool(s, "MouseEnterChangeBkGndIfEdit", MouseEnterChangeBkGndIfEdit);
        ini.WriteInteger(s, "MouseEnterBkGndType", MouseEnterBkGndType);
        ini.WriteBool(s, "IsTransparent", IsTransparent);
        ini.WriteInteger(s, "Color", Color);
        ini.WriteInteger(s, "Justify", Justify);
        ini.WriteBool(s, "VCenter", VCenter);
        ini.WriteInteger(s, "TxtDataType", TxtDataType);
        ini.WriteInteger(s, "DigitsBeforPoint", DigitsBeforPoint);
        ini.WriteInteger(s, "DigitsAfterPoint", DigitsAfterPoint);
        ini.WriteString(s, "HintString", HintString);
        ini.WriteBool(s, "UseStandartHint", UseStandartHint);
        ini.WriteString(s, "InvalidValue", InvalidValue);
        ini.WriteString(s, "CheckValueTagName", CheckValueTagName);
        ini.WriteString(s, "Evaluation", Evaluation);
        ini.WriteString(s, "EditConditions", EscapeLines(EditConditions));
        ini.WriteInteger(s, "EditBorderStyle", EditBorderStyle);
        ini.WriteInteger(s, "EditBkGndColor", EditBkGndColor);
        ini.WriteBool(s, "EditCheckRange", EditCheckRange);
        ini.WriteBool(s, "EditUseWorkRange", EditUseWorkRange);
        ini.WriteBool(s, "EditUseCalculator", EditUseCalculator);
        ini.WriteString(s, "TagEditName", StrUtils::Trim(TagEditName));
        ini.WriteBool(s, "Confirmation", Confirmation);
        ini.WriteString(s, "ConfirmationMessage", ConfirmationMessage);
        ini.WriteString(s, "Font", Streamer::FontToText(Font));
        ini.WriteString(s, "MouseEnterFont", Streamer::FontToText(MouseEnterFont));
        ini.WriteString(s, "EditFont", Streamer::FontToText(EditFont));
        std::string data;
        DataList.ToBase64Text(data);
        ini.WriteString(s, "DataList", data);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TReferancePanelParam::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    try {
        const char* s = kSection;
        auto byte = [&](const char* key, uint8_t def) { return static_cast<uint8_t>(ini.ReadInteger(s, key, def)); };
        auto word = [&](const char* key, uint16_t def) { return static_cast<uint16_t>(ini.ReadInteger(s, key, def)); };
        DefString = ini.ReadString(s, "DefString", DefString);
        BorderType = byte("BorderType", BorderType);
        BorderColor = ini.ReadInteger(s, "BorderColor", BorderColor);
        ExtBorderColor = ini.ReadInteger(s, "ExtBorderColor", ExtBorderColor);
        BorderWidth = word("BorderWidth", BorderWidth);
        MouseEnterBorderType = byte("MouseEnterBorderType", MouseEnterBorderType);
        MouseEnterBorderWidth = word("MouseEnterBorderWidth", MouseEnterBorderWidth);
        MouseEnterBorderColor = ini.ReadInteger(s, "MouseEnterBorderColor", MouseEnterBorderColor);
        MouseEnterExtBorderColor = ini.ReadInteger(s, "MouseEnterExtBorderColor", MouseEnterExtBorderColor);
        MouseEnterLockBorder = ini.ReadBool(s, "MouseEnterLockBorder", MouseEnterLockBorder);
        MouseEnterAsEditor = ini.ReadBool(s, "MouseEnterAsEditor", MouseEnterAsEditor);
        MouseEnterIsTransparent = ini.ReadBool(s, "MouseEnterIsTransparent", MouseEnterIsTransparent);
        MouseEnterBkGndColor = ini.ReadInteger(s, "MouseEnterBkGndColor", MouseEnterBkGndColor);
        MouseEnterExtBkGndColor = ini.ReadInteger(s, "MouseEnterExtBkGndColor", MouseEnterExtBkGndColor);
        MouseEnterChangeBkGndAction = ini.ReadBool(s, "MouseEnterChangeBkGndAction", MouseEnterChangeBkGndAction);
        MouseEnterChangeBkGndIfEdit = ini.ReadBool(s, "MouseEnterChangeBkGndIfEdit", MouseEnterChangeBkGndIfEdit);
        MouseEnterBkGndType = byte("MouseEnterBkGndType", MouseEnterBkGndType);
        IsTransparent = ini.ReadBool(s, "IsTransparent", IsTransparent);
        Color = ini.ReadInteger(s, "Color", Color);
        Justify = byte("Justify", Justify);
        VCenter = ini.ReadBool(s, "VCenter", VCenter);
        TxtDataType = byte("TxtDataType", TxtDataType);
        DigitsBeforPoint = ini.ReadInteger(s, "DigitsBeforPoint", DigitsBeforPoint);
        DigitsAfterPoint = ini.ReadInteger(s, "DigitsAfterPoint", DigitsAfterPoint);
        HintString = ini.ReadString(s, "HintString", HintString);
        UseStandartHint = ini.ReadBool(s, "UseStandartHint", UseStandartHint);
        InvalidValue = ini.ReadString(s, "InvalidValue", InvalidValue);
        CheckValueTagName = ini.ReadString(s, "CheckValueTagName", CheckValueTagName);
        Evaluation = ini.ReadString(s, "Evaluation", Evaluation);
        EditConditions = UnescapeLines(ini.ReadString(s, "EditConditions", EditConditions));
        EditBorderStyle = byte("EditBorderStyle", EditBorderStyle);
        EditBkGndColor = ini.ReadInteger(s, "EditBkGndColor", EditBkGndColor);
        EditCheckRange = ini.ReadBool(s, "EditCheckRange", EditCheckRange);
        EditUseWorkRange = ini.ReadBool(s, "EditUseWorkRange", EditUseWorkRange);
        EditUseCalculator = ini.ReadBool(s, "EditUseCalculator", EditUseCalculator);
        TagEditName = ini.ReadString(s, "TagEditName", TagEditName);
        Confirmation = ini.ReadBool(s, "Confirmation", Confirmation);
        ConfirmationMessage = ini.ReadString(s, "ConfirmationMessage", ConfirmationMessage);
        for (auto [key, font] : {std::pair{"Font", &Font}, std::pair{"MouseEnterFont", &MouseEnterFont},
                                 std::pair{"EditFont", &EditFont}}) {
            const std::string text = ini.ReadString(s, key, "");
            if (!text.empty())
                Streamer::TextToFont(text, font);
        }
        const std::string data = ini.ReadString(s, "DataList", "");
        if (!data.empty())
            DataList.FromBase64Text(data);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the editors and the window ------------------------------------------------------------

void TPlainEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const QString t = event->text();
    // Keys that type nothing (moving, selecting, deleting ahead, Tab) work as ever.
    if (key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
        key == Qt::Key_End || key == Qt::Key_Delete || key == Qt::Key_Tab || t.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Of the typed characters only the digits and one comma; everything else, control
    // characters such as Ctrl+V's included, is refused.
    const QChar c = t.size() == 1 ? t[0] : QChar();
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c == QLatin1Char(',') && !text().contains(',')))
        QLineEdit::keyPressEvent(event);
    else
        event->ignore();
}

void TCalcEdit::Calculate()
{
    const std::string typed = StrUtils::Trim(text().toStdString());
    double value = 0;
    if (typed.empty() || ParseNumber(typed, value))
        return;
    std::string error;
    Evaluations::TEvaluation evaluation;
    try {
        const Evaluations::TVariant result = evaluation.Evaluation(typed, error);
        if (!result.IsNull() && result.IsNumeric())
            setText(QString::fromStdString(NumFmt::FloatToStr(result.AsDouble())));
    } catch (const std::exception&) {
    }
}

TReferancesPanel::TReferancesPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Plain = new TPlainEdit(this);
    Calc = new TCalcEdit(this);
    for (QLineEdit* e : {static_cast<QLineEdit*>(Plain), static_cast<QLineEdit*>(Calc)}) {
        e->setMaxLength(kEditLength);
        e->hide();
        e->installEventFilter(this);
        layout->addWidget(e);
    }
    Plain->setStyleSheet("background-color: #C0DCC0");
}

void TReferancesPanel::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    const Bitmap::TBitmap picture = OnPaint(MouseInside);
    QPainter painter(this);
    painter.drawImage(0, 0, picture.Image());
}

void TReferancesPanel::MouseEnter()
{
    MouseInside = 1;
    update();
    if (OnCursor)
        setCursor(OnCursor(true));
}

void TReferancesPanel::MouseLeave()
{
    MouseInside = 0;
    update();
    if (OnCursor)
        setCursor(OnCursor(false));
}

void TReferancesPanel::enterEvent(QEnterEvent*)
{
    MouseEnter();
}

void TReferancesPanel::leaveEvent(QEvent*)
{
    MouseLeave();
}

void TReferancesPanel::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(event->buttons(), event->modifiers());
}

void TReferancesPanel::mouseDoubleClickEvent(QMouseEvent*)
{
    BeginEdit();
}

void TReferancesPanel::BeginEdit()
{
    if (!EditLocked || EditLocked())
        return;
    const std::string start = GetEditStartText ? GetEditStartText() : std::string();
    if (start.empty())
        return;
    bool useCalculator = false;
    if (StyleEditors)
        StyleEditors(*Plain, *Calc, useCalculator);
    QLineEdit* editor = useCalculator ? static_cast<QLineEdit*>(Calc) : static_cast<QLineEdit*>(Plain);
    editor->setText(QString::fromStdString(start));
    editor->show();
    editor->setFocus();
    editor->selectAll();
}

void TReferancesPanel::EndEdit()
{
    if (FEnding)
        return;
    FEnding = true;
    Plain->hide();
    Calc->hide();
    FEnding = false;
    update();
}

void TReferancesPanel::EditEnter()
{
    QLineEdit* editor = Plain->isVisible() ? static_cast<QLineEdit*>(Plain) : static_cast<QLineEdit*>(Calc);
    if (editor == Calc)
        Calc->Calculate();
    const std::string text = StrUtils::Trim(editor->text().toStdString());
    FApplying = true;
    const bool done = ApplyEditText && ApplyEditText(text);
    FApplying = false;
    if (done)
        EndEdit();
}

bool TReferancesPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Plain && watched != Calc)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            EndEdit();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditEnter();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        EditEnter();
        return true;
    case QEvent::FocusOut: {
        // Leaving the editor ends the edit without writing, also inside the modal scheme
        // window (asking for a modal window here kept every editor open for good). Only
        // the boxes of the write itself and the editor's own context menu take the focus
        // for a while.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!FEnding && !FApplying && reason != Qt::PopupFocusReason && static_cast<QWidget*>(watched)->isVisible())
            EndEdit();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the element ---------------------------------------------------------------------------

TReferanceTable::TReferanceTable(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    Construct();
}

TReferanceTable::TReferanceTable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                                 const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    Construct();
    Recalculate();
}

TReferanceTable::~TReferanceTable()
{
    delete FPanel.data();
}

void TReferanceTable::Construct()
{
    FActions->FreeAll();
    for (uint8_t e = Element::evRightClick; e <= Element::evLeftShiftCtrl; ++e)
        FActions->AddEvent(e);
    FActions->AddEvent(evValueWritten);
    FText = FProps.DefString;
    FEditLock.SetDefaultRetValue(true);
    ControlKit::Now(Clock(), FValidity.Time, FValidity.Date);
    if (Design() || !FOwner)
        return;
    FPanel = new TReferancesPanel(FOwner);
    FPanel->OnPaint = [this](uint8_t inside) { return RenderLook(inside); };
    FPanel->EditLocked = [this] { return EditLocked(); };
    FPanel->OnCursor = [this](bool inside) { return CursorForMouse(inside); };
    FPanel->GetEditStartText = [this] { return GetEditStartText(); };
    FPanel->ApplyEditText = [this](const std::string& text) { return ApplyEditText(text); };
    FPanel->OnMouseDown = [this](Qt::MouseButtons b, Qt::KeyboardModifiers m) { RaiseClickEvent(b, m); };
    FPanel->StyleEditors = [this](TPlainEdit& plain, TCalcEdit& calc, bool& useCalculator) {
        const QFont font = Canvas::ToQFont(FProps.EditFont);
        const QString colour = QtColour(FProps.EditBkGndColor).name();
        const QString ink = QtColour(FProps.EditFont.Color).name();
        for (QLineEdit* e : {static_cast<QLineEdit*>(&plain), static_cast<QLineEdit*>(&calc)}) {
            e->setFont(font);
            e->setFrame(FProps.EditBorderStyle != 0);
        }
        plain.setStyleSheet(QStringLiteral("background-color: %1; color: %2").arg(colour, ink));
        // The calculator's selection takes the editor's colour; its text keeps the font's
        // colour so that a selected start text stays readable.
        calc.setStyleSheet(QStringLiteral("background-color: %1; selection-background-color: %1; color: %2; "
                                          "selection-color: %2")
                               .arg(colour, ink));
        useCalculator = FProps.EditUseCalculator;
    };
    FPanel->show();
}

ColorIndex::TElementDisplayState TReferanceTable::GetDefaultState()
{
    return ColorIndex::TElementDisplayState{FProps.Color, FProps.Color, Element::dkNormal, 0};
}

bool TReferanceTable::EditLocked()
{
    FEditLock.Variables().FreeAll();
    return FEditLock.Result();
}

std::string TReferanceTable::FormatDisplayText()
{
    if (FTags.GetCount() == 0)
        return FProps.DefString;
    try {
        const float stored = FTags.Item(0)->Value;
        double v = stored;
        if (!FProps.Evaluation.empty()) {
            const std::string formula = StrUtils::StringReplace(FProps.Evaluation, "%VALUE%", NumFmt::FloatToStr(v),
                                                                StrUtils::ReplaceAll | StrUtils::IgnoreCase);
            std::string error;
            Evaluations::TEvaluation evaluation;
            const Evaluations::TVariant result = evaluation.Evaluation(formula, error);
            if (result.IsNull() && !error.empty())
                return kEvaluationError;
            v = result.AsDouble();
        }
        std::string text;
        if (FProps.TxtDataType != 1) {
            text = ControlKit::ValueText(v, FProps.DigitsBeforPoint, FProps.DigitsAfterPoint);
        } else {
            std::string entry;
            if (!FProps.DataList.Lookup(stored, entry)) {
                text = FProps.DefString;
            } else {
                const std::string n = ControlKit::ValueText(v, FProps.DigitsBeforPoint, FProps.DigitsAfterPoint);
                text = entry == "$" ? n : StrUtils::StringReplace(entry, "%VALUE%", n, StrUtils::ReplaceAll);
            }
        }
        if (FValidity.Id >= 0 && FValidity.Value != 0)
            text = FProps.InvalidValue;
        return text;
    } catch (const std::exception&) {
        return FProps.DefString;
    }
}

bool TReferanceTable::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    const bool changed = TElement::TagValueChanged(entry);
    if (changed) {
        if (entry.Id == FValidity.Id)
            FValidity = entry;
        FText = FormatDisplayText();
    }
    return changed;
}

bool TReferanceTable::MouseOverMarks(bool editMark)
{
    if (editMark && !EditLocked())
        return true;
    if (!FProps.MouseEnterChangeBkGndAction || !FActions->HasEnabledActions())
        return false;
    FLock->Variables().FreeAll();
    return !FLock->Result();
}

Bitmap::TBitmap TReferanceTable::RenderLook(uint8_t mouseInside)
{
    FMouseInside = mouseInside;
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left + 1;
    const int64_t h64 = int64_t{FBounds.Bottom} - FBounds.Top + 1;
    if (!ControlKit::Composable(w64, h64))
        return Bitmap::TBitmap();
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    Bitmap::TBitmap picture(w, h);
    FState = GetDisplayState();
    const uint8_t kind = FState.Kind;
    if ((kind == Element::dkBlinking || kind == Element::dkTransparentBlinking) && FBlinkPhase)
        ColorIndex::ToggleBlinkState(FState);
    FState.Phase = FBlinkPhase;
    const bool hiding = kind == Element::dkHidden ||
                        ((kind == Element::dkHiddenBlinking || kind == Element::dkTransparentHidden) && FBlinkPhase);
    if (!Design() && hiding) {
        if (FInfo.Background)
            picture.Canvas().CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(),
                                      Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom));
        return picture;
    }
    ComposeLook(picture.Canvas(), w, h);
    const bool full = Design() || kind == Element::dkNormal || kind == Element::dkBlinking ||
                      kind == Element::dkTransparent || kind == Element::dkTransparentBlinking || kind >= 7;
    if (full && ((Selected() && FInfo.Grabbed == 0) || MultiSelected()))
        DrawGrips(picture.Canvas(), true);
    return picture;
}

void TReferanceTable::ComposeLook(Canvas::TCanvas& canvas, int32_t w, int32_t h)
{
    Bitmap::TBitmap b(w, h);
    Canvas::TCanvas& c = b.Canvas();
    const uint8_t kind = FState.Kind;
    const bool transparent = FProps.IsTransparent || kind == Element::dkTransparent ||
                             (kind == Element::dkTransparentBlinking && FState.Phase == 0) ||
                             kind == Element::dkTransparentHidden;
    const bool inside = FMouseInside != 0;
    auto paste = [&](std::unique_ptr<Bitmap::TBitmap> bitmap) { c.Draw(0, 0, bitmap->Image()); };
    if (transparent && FInfo.Background) {
        c.CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(),
                   Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom));
    } else if (inside && MouseOverMarks(FProps.MouseEnterChangeBkGndIfEdit)) {
        const int32_t c1 = FProps.MouseEnterBkGndColor, c2 = FProps.MouseEnterExtBkGndColor;
        switch (FProps.MouseEnterBkGndType) {
        case 1:
            paste(GradientPaint::MakeGradientBitmap(w, h, c1, 0, c2));
            break;
        case 2:
            paste(GradientPaint::MakeMirroredGradientBitmap(w, h, c1, false, c2));
            break;
        case 3:
            paste(GradientPaint::MakeMirroredGradientBitmap(w, h, c2, false, c1));
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            paste(GradientPaint::MakeGradientBitmap(w, h, c1, FProps.MouseEnterBkGndType - 1, c2));
            break;
        default:
            paste(GradientPaint::MakeFramedBitmap(w, h, c1, 0, c1));
            break;
        }
    } else {
        const int32_t c1 = FState.Color1, c2 = FState.Color2;
        switch (kind) {
        case 7:
            paste(GradientPaint::MakeGradientBitmap(w, h, c1, 0, c2));
            break;
        case 8:
            paste(GradientPaint::MakeMirroredGradientBitmap(w, h, c1, false, c2));
            break;
        case 9:
            paste(GradientPaint::MakeMirroredGradientBitmap(w, h, c2, false, c1));
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            paste(GradientPaint::MakeGradientBitmap(w, h, c1, kind - 7, c2));
            break;
        default:
            paste(GradientPaint::MakeFramedBitmap(w, h, c1, 0, c1));
            break;
        }
    }
    // The text.
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font = inside ? FProps.MouseEnterFont : FProps.Font;
    const std::string text = StrUtils::CutToChars(FText, kMaxShown);
    const Canvas::TSize size = c.TextExtent(text);
    int32_t x = 0;
    if (FProps.Justify == 0)
        x = w - size.cx;
    else if (FProps.Justify == 2)
        x = (w - size.cx) / 2;
    const int32_t y = FProps.VCenter ? (h - size.cy) / 2 : 0;
    c.TextRect(Canvas::Rect(0, 0, w, h), x, y, text);
    // The border.
    const bool overBorder = inside && MouseOverMarks(FProps.MouseEnterAsEditor);
    const Canvas::TRect r = Canvas::Rect(0, 0, w - 1, h - 1);
    // A width from a damaged set draws at most the whole panel.
    const auto width = [&](int32_t v) { return std::min(v, std::max(w, h)); };
    if (overBorder)
        Borders::DrawBorderKind(c, FProps.MouseEnterBorderType, width(FProps.MouseEnterBorderWidth),
                                FProps.MouseEnterBorderColor, FProps.MouseEnterExtBorderColor, r);
    else
        Borders::DrawBorderKind(c, FProps.BorderType, width(FProps.BorderWidth), FProps.BorderColor,
                                FProps.ExtBorderColor, r);
    canvas.Draw(0, 0, b.Image());
}

void TReferanceTable::DrawGripSquares(Canvas::TCanvas& canvas, bool selected, bool group)
{
    if (FPoints.Count < 2)
        return;
    Element::DrawCornerGrips(canvas, FBounds.Right - FBounds.Left, FBounds.Bottom - FBounds.Top, selected, group);
}

void TReferanceTable::DrawGrips(Canvas::TCanvas& canvas, bool selected)
{
    if (MultiSelected())
        DrawGroupGrips(canvas);
    else
        DrawGripSquares(canvas, selected, false);
}

void TReferanceTable::DrawGroupGrips(Canvas::TCanvas& canvas)
{
    DrawGripSquares(canvas, true, true);
}

void TReferanceTable::AdjustEraseRect()
{
    FBounds.Right += 1;
    FBounds.Bottom += 1;
}

void TReferanceTable::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    if (FPanel) {
        FPanel->update();
        return;
    }
    // In a scheme editor, and wherever no window hosts the panel, it is painted on the canvas.
    const Bitmap::TBitmap picture = RenderLook(FMouseInside);
    canvas.Draw(FBounds.Left, FBounds.Top, picture.Image());
}

void TReferanceTable::Recalculate()
{
    TElement::Recalculate();
    if (FPanel)
        FPanel->setGeometry(FBounds.Left, FBounds.Top, FBounds.Right - FBounds.Left + 1,
                            FBounds.Bottom - FBounds.Top + 1);
}

Qt::CursorShape TReferanceTable::CursorForMouse(bool inside)
{
    if (!inside)
        return Qt::ArrowCursor;
    if (FActions->HasEnabledActions())
        return Qt::PointingHandCursor;
    return EditLocked() ? Qt::ArrowCursor : Qt::IBeamCursor;
}

void TReferanceTable::RaiseClickEvent(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int32_t event = -1;
    if (buttons & Qt::LeftButton)
        event = Element::evLeftClick;
    else if (buttons & Qt::RightButton)
        event = Element::evRightClick;
    if (event < 0)
        return;
    if (modifiers & Qt::ShiftModifier)
        event += 4;  // 6 -> 10, 7 -> 11
    if (modifiers & Qt::ControlModifier)
        event += 2;  // 6 -> 8, 7 -> 9, 10 -> 12, 11 -> 13
    FActions->RunEvent(ActnData::ActionTarget(), static_cast<uint8_t>(event));
}

std::string TReferanceTable::GetEditStartText()
{
    CoreRecords::TVariableInfo info{};
    int32_t id = -1;
    if (!FindTag(StrUtils::Trim(FProps.TagEditName), info, id))
        return {};
    float value = 0;
    CoreRecords::TTimeStamp stamp{};
    if (CNGetVariableValue(id, &value, &stamp) < 0)
        return {};
    std::string text = NumFmt::FloatToStrF(value, NumFmt::TFloatFormat::Fixed, 15, DescriptorDecimals(info));
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

bool TReferanceTable::ApplyEditText(const std::string& typed)
{
    if (FProps.Confirmation) {
        const int32_t answer =
            QuestionMessageExt(static_cast<uint32_t>(FInfo.NotifyWindow), Cp1251::FromUtf8("Внимание").c_str(),
                               Cp1251::FromUtf8(FProps.ConfirmationMessage).c_str(), 0);
        if (answer != 1)
            return true;
    }
    CoreRecords::TVariableInfo info{};
    int32_t id = -1;
    if (!FindTag(StrUtils::Trim(FProps.TagEditName), info, id))
        return false;
    const std::string text = StrUtils::Trim(typed);
    // A text that is no number would be written as 0, a value nobody typed: it is refused
    // with a message and the editor stays open with it.
    double v = 0;
    if (!ParseNumber(text, v)) {
        ShowRefusal(OwnerWindow(), "Введённый текст \"" + text + "\" не является числом. Значение не записано.");
        return false;
    }
    if (FProps.EditCheckRange) {
        const double lo = FProps.EditUseWorkRange ? info.WMin : info.Min;
        const double hi = FProps.EditUseWorkRange ? info.WMax : info.Max;
        if (!(v >= lo))
            v = lo;
        if (v > hi)
            v = hi;
    }
    int32_t time = 0, date = 0;
    ControlKit::Now(Clock(), time, date);
    if (CNSetVariableValue(id, static_cast<float>(v), time, date) < 0)
        return false;
    FActions->RunEvent(ActnData::ActionTarget(), evValueWritten);
    return true;
}

// ---- properties and stream -----------------------------------------------------------------

bool TReferanceTable::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!PRefPanel::ExecuteRefPanelDialog(owner, FProps, &FTags, FUseGlobalTable, FColorTable))
        return false;
    FText = FormatDisplayText();
    FEditLock.SetDefaultRetValue(true);
    FEditLock.SetConditions(FProps.EditConditions);
    FState = GetDisplayState();
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, FInfo.Number);
    return true;
}

bool TReferanceTable::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return FProps.SaveToStream(stream) && Streamer::WriteTextBlock(stream, "");
}

bool TReferanceTable::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    if (!FProps.LoadFromStream(stream))
        throw Stream::EStreamError("reference panel: the property set is damaged");
    std::string ignored;
    if (!Streamer::ReadTextBlock(stream, ignored))
        throw Stream::EStreamError("reference panel: the closing text block is damaged");
    FEditLock.SetRunTime(!Design());
    if (!Design()) {
        FTags.SetMaxCount(2);
        FValidity.Id = -1;
        const std::string validity = StrUtils::Trim(FProps.CheckValueTagName);
        if (FTags.GetCount() > 0 && !validity.empty())
            FValidity.Id = FTags.AddByName(validity);
        FEditLock.SetDefaultRetValue(true);
        FEditLock.SetConditions(FProps.EditConditions);
        if (FPanel)
            FPanel->setToolTip(FProps.UseStandartHint ? QString::fromStdString(FProps.HintString) : QString());
    }
    FText = FormatDisplayText();
    FState = GetDisplayState();
    Recalculate();
    return true;
}

}  // namespace ORefPanel
