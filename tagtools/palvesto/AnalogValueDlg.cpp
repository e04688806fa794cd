#include "tagtools/palvesto/AnalogValueDlg.h"
#include "core/HostUi.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "kit/extframe/Lib_Init.h"
#include "platform/format/Locale.h"
#include "platform/format/NumFmt.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace AnalogValueDlg {

std::string ValueText(float value)
{
    return NumFmt::FloatToStrF(value, NumFmt::TFloatFormat::General, 8, 0);
}

std::optional<float> ParseValue(const QString& text)
{
    std::string s = StrUtils::Trim(text.toStdString());
    for (char& c : s)
        if (c == '.' || c == ',')
            c = '.';
    double v = 0;
    if (s.empty() || !NumFmt::TryStrToFloat(s, v, '.') || !std::isfinite(v))
        return std::nullopt;
    return static_cast<float>(v);
}

TAnalogValuesDialog::TAnalogValuesDialog(QWidget* owner, const std::string& params)
    : TValueDialog(owner, params, ValueParams::TKind::Analog)
{
    FControlLabel = new QLabel(this);
    QFont bold = FControlLabel->font();
    bold.setBold(true);
    FControlLabel->setFont(bold);
    FControlLabel->resize(260, 18);
    FValueEdit = new QLineEdit(this);
    FValueEdit->setFont(bold);
    FValueEdit->resize(98, 24);
    FValueEdit->installEventFilter(this);
    FSpin = new QWidget(this);
    FSpin->resize(18, 28);
    auto* spinLayout = new QVBoxLayout(FSpin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    FSpinUp = new QToolButton(FSpin);
    FSpinUp->setArrowType(Qt::UpArrow);
    FSpinDown = new QToolButton(FSpin);
    FSpinDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {FSpinUp, FSpinDown}) {
        b->setFixedSize(18, 14);
        spinLayout->addWidget(b);
    }
    connect(FSpinUp, &QToolButton::clicked, this, [this] { Spin(+1); });
    connect(FSpinDown, &QToolButton::clicked, this, [this] { Spin(-1); });

    FKnob = new KnobRegulator::TKnobRegulator(this);
    KnobRegulator::TKnobLook look = FKnob->Look();
    look.KnobRadius = 70;
    look.ShowPositionDisplay = true;
    look.Scale.TickLabelMargin = 10;
    look.PositionDisplayPrecision = FParams.Digits;
    // The knob shows its number as the edit does, with the project's decimal separator.
    look.DecimalSeparator = Locale::DecimalSeparator();
    FKnob->SetLook(look);
    FKnob->resize(210, 190);
    FKnob->SetKeyArrowStepSize(0.1);
    FKnob->SetKeyPageStepSize(1);
    FKnob->SetMouseWheelStepSize(1);
    FKnob->SetBackGroundColor(FParams.Color);
    // The label reaches into the knob's empty left margin: it stays in front.
    FControlLabel->raise();

    // The parameters.
    CommentLabel()->setText(QString::fromStdString(FParams.Comment));
    if (FParams.CommentFont) {
        CommentLabel()->setFont(Canvas::ToQFont(*FParams.CommentFont));
        QPalette palette = CommentLabel()->palette();
        palette.setColor(QPalette::WindowText,
                         QColor::fromRgb(0xFF000000u | Canvas::ColorToPixel(FParams.CommentFont->Color)));
        CommentLabel()->setPalette(palette);
    }
    FControlLabel->setText(QString::fromStdString(FParams.Label));

    auto disableValue = [this] {
        FKnob->setEnabled(false);
        OkButton()->setEnabled(false);
        FControlLabel->setEnabled(false);
        FValueEdit->setEnabled(false);
        FSpin->setEnabled(false);
    };
    std::optional<ValueDlgFrame::TTagState> representation;
    if (!FParams.Representation.empty()) {
        representation = ValueDlgFrame::LookUpTag(FParams.Representation);
        if (!representation) {
            disableValue();
            ShowBadSettings();
        }
    }
    const auto tag = ValueDlgFrame::LookUpTag(FParams.Tag);
    if (!tag) {
        FKnob->SetRange(0, 100);
        FKnob->SetPosition(0);
        FValueEdit->setText("0");
        disableValue();
        ShowBadSettings();
        FValueAtOpen = 0;
    } else {
        FMin = FParams.Range ? tag->WMin : tag->Min;
        FMax = FParams.Range ? tag->WMax : tag->Max;
        FKnob->SetRange(FMin, FMax);
        FTagId = tag->InternalId;
        float v = representation ? representation->Value : tag->Value;
        if (v > FMax)
            v = FMax;
        if (v < FMin)
            v = FMin;
        FUpdating = true;
        FKnob->SetPosition(v);
        FValueEdit->setText(QString::fromStdString(ValueText(v)));
        FUpdating = false;
        FValueAtOpen = v;
    }

    FKnob->OnPositionChange = [this] {
        if (FUpdating)
            return;
        FUpdating = true;
        FValueEdit->setText(QString::number(std::lround(FKnob->Position())));
        FUpdating = false;
    };
    connect(FValueEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (FUpdating)
            return;
        FUpdating = true;
        const auto v = ParseValue(text);
        FKnob->SetPosition(v ? *v : FKnob->PositionMin());
        FUpdating = false;
    });

    Arrange({CommentLabel(), FKnob, FControlLabel, FValueEdit, FSpin, PasswordLabel(), PasswordEdit(), OkButton(),
             CancelButton()},
            true);
}

void TAnalogValuesDialog::Spin(int direction)
{
    const auto parsed = ParseValue(FValueEdit->text());
    float v = parsed ? *parsed : FMin;
    const float step = static_cast<float>(FParams.Step);
    if (direction > 0) {
        v += step;
        if (v > FMax)
            v = FMax;
    } else {
        v -= step;
        if (v < FMin)
            v = FMin;
    }
    FValueEdit->setText(QString::fromStdString(ValueText(v)));
}

std::optional<float> TAnalogValuesDialog::NewValue()
{
    const std::optional<float> value = ParseValue(FValueEdit->text());
    // Mend: "Да" on a text that is no number says why nothing was written, in the value
    // panel's words, over the dialog, which stays open with the text.
    if (!value)
        Lib_Init::ShowErrorMessage(WidgetWindow::HandleOf(this), "Ошибка",
                                   "Введённый текст \"" + StrUtils::Trim(FValueEdit->text().toStdString()) +
                                       "\" не является числом. Значение не записано.");
    return value;
}

void TAnalogValuesDialog::SetValueControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{FKnob, FControlLabel, FValueEdit, FSpin})
        w->setEnabled(enabled);
}

void TAnalogValuesDialog::HideValueControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{FKnob, FControlLabel, FValueEdit, FSpin})
        w->hide();
}

bool TAnalogValuesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FValueEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '9';
        // "," and the separator the value is shown with, when the project's is another.
        const bool comma = (text == "," || text == QString(QChar(Locale::DecimalSeparator()))) && FParams.Digits != 0;
        // Select all, copy, paste and undo stay: what they bring in is checked at OK.
        const bool shortcut = key->modifiers() & Qt::ControlModifier;
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
                             key->key() == Qt::Key_Right || key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                             key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Escape || key->key() == Qt::Key_Delete;
        if (!digit && !comma && !editing && !shortcut)
            return true;
    }
    return TValueDialog::eventFilter(watched, event);
}

bool Execute(QWidget* owner, const std::string& params)
{
    TAnalogValuesDialog dialog(owner, params);
    return HostUi::Ui().RunDialog(dialog);
}

}  // namespace AnalogValueDlg
