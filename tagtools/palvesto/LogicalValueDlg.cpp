/*
 * Builds a dialog around one switch whose position number is the value to be written. The
 * constructor does nearly all the work: it styles the controls from the parsed parameters, sizes
 * the switch to its panel, then looks up two tags. The representation tag gives the position
 * shown, the other tag gives the range, the id and the value at opening. The base class reaches
 * the result through the overridden NewValue and ValueRange.
 */
#include "tagtools/palvesto/LogicalValueDlg.h"
#include "core/HostUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "platform/format/NumFmt.h"

namespace LogicalValueDlg {

const char* const kDefaultComment =
    "ВНИМАНИЕ!!! Перед дистанционным управлением вакуумным выключателем убедитесь в абсолютной безопасности "
    "выполняемого действия.";

namespace {

// The labels joined again, cut to the first two in logical mode.
std::string LabelsFor(const std::string& list, TMode mode)
{
    std::vector<std::string> labels = ValueParams::SplitLabels(list);
    // Surplus labels are dropped from the end: A, B and C become "A,B" in logical mode and stay
    // "A,B,C" in discrete mode.
    if (mode == TMode::Logical && labels.size() > 2)
        labels.resize(2);
    std::string text;
    for (size_t i = 0; i < labels.size(); ++i)
        text += (i ? "," : "") + labels[i];
    return text;
}

}  // namespace

TLogicalValuesDialog::TLogicalValuesDialog(QWidget* owner, const std::string& params, TMode mode)
    : TValueDialog(owner, params, ValueParams::TKind::Switch), FMode(mode)
{
    CommentLabel()->setText(QString::fromUtf8(kDefaultComment));
    FPanel = new QFrame(this);
    FPanel->resize(190, 180);
    // A plain child widget does not paint its own background by default; without this the Window
    // colour set on the panel's palette below would not show.
    FPanel->setAutoFillBackground(true);
    FSwitch = new ZVKSwitchSlider::TZVKSwitchSlider(FPanel);

    // The parameters.
    CommentLabel()->setText(QString::fromStdString(FParams.Comment));
    if (FParams.CommentFont) {
        CommentLabel()->setFont(Canvas::ToQFont(*FParams.CommentFont));
        // A QFont carries no colour, so the font's colour has to go into the label's palette.
        QPalette palette = CommentLabel()->palette();
        palette.setColor(QPalette::WindowText, Canvas::ToQColor(FParams.CommentFont->Color));
        CommentLabel()->setPalette(palette);
    }
    // Starting from the switch's current look keeps the settings that the parameters do not cover,
    // such as a font that was not given.
    ZVKSwitchSlider::TSwitchSliderLook look = FSwitch->Look();
    look.PositionIndicatorSize = 5;
    look.PointerHeight = mode == TMode::Discrete ? 15 : 80;
    if (FParams.ActiveFont)
        look.PositionLabelActiveFont = *FParams.ActiveFont;
    if (FParams.UnactiveFont)
        look.PositionLabelInactiveFont = *FParams.UnactiveFont;
    look.PositionActiveIndicatorColor = FParams.MarkColor;
    look.PositionInActiveIndicatorColor = FParams.MarkColor;
    look.PositionIndicatorSize = FParams.LabelSize;
    FSwitch->SetLook(look);
    // A labels text the switch refuses (too long) leaves it without positions.
    if (!FSwitch->SetPositionLabels(LabelsFor(FParams.ListOfLabels, mode)))
        FSwitch->SetPositionLabels("");
    FSwitch->SetBackGroundColor(FParams.ControlColor);
    QPalette panelPalette = FPanel->palette();
    panelPalette.setColor(QPalette::Window, Canvas::ToQColor(FParams.ControlColor));
    FPanel->setPalette(panelPalette);
    if (FParams.BorderEnabled) {
        FPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        FPanel->setLineWidth(2);
    } else {
        FPanel->setFrameStyle(QFrame::NoFrame);
    }
    // The width must be settled before the switch's geometry is computed from it below.
    if (FParams.AccessType == ValueParams::acNone)
        FPanel->resize(395, FPanel->height());
    // Read after the frame style is set, because the style decides it: a bordered 190 by 180 panel
    // leaves the switch 186 by 176 at (2, 2), an unbordered one leaves it the full size.
    const int frame = FPanel->frameWidth();
    FSwitch->setGeometry(frame, frame, FPanel->width() - 2 * frame, FPanel->height() - 2 * frame);

    bool usable = true;
    // The value is rounded to the nearest position, so 1.4 shows position 1.
    const auto representation = ValueDlgFrame::LookUpTag(FParams.Representation);
    if (!representation)
        usable = false;
    else
        FSwitch->SetPosition(std::round(representation->Value));
    // A missing tag also undoes the position taken from the representation, so the switch then
    // stands at 0.
    const auto tag = ValueDlgFrame::LookUpTag(FParams.Tag);
    if (!tag) {
        FMin = FMax = 0;
        FTagId = -1;
        FSwitch->SetPosition(0);
        FValueAtOpen = 0;
        usable = false;
    } else {
        FMin = tag->Min;
        FMax = tag->Max;
        FTagId = tag->InternalId;
        FValueAtOpen = tag->Value;
    }
    // One failed lookup of the two is enough to lock the switch and OK; the cancel button is not
    // touched here.
    if (!usable) {
        FPanel->setEnabled(false);
        OkButton()->setEnabled(false);
        ShowBadSettings();
    }

    Arrange({CommentLabel(), FPanel, PasswordLabel(), PasswordEdit(), OkButton(), CancelButton()}, false);
}

std::optional<float> TLogicalValuesDialog::NewValue()
{
    // There is always a value here, since a switch position cannot fail to parse as typed text
    // could.
    return static_cast<float>(FSwitch->Position());
}

bool Execute(QWidget* owner, const std::string& params, TMode mode)
{
    TLogicalValuesDialog dialog(owner, params, mode);
    return HostUi::Ui().RunDialog(dialog);
}

}  // namespace LogicalValueDlg
