#pragma once
// The design-mode settings dialogs of the value-dialog services: TValueSetupDialog for
// the analog service, TLogicalSetupDialog for the discrete and the logical one (the text
// carries no mode). Both open on a parameter text with the settings side's defaults and,
// on OK, give back a text built from scratch (ValueParams::Write). GUI thread only.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <string>

#include "kit/dialogs/ColorButton.h"
#include "tagtools/palvesto/TagSetupKit.h"
#include "tagtools/palvesto/ValueParams.h"

namespace ValueSetupDlg {

extern const char* const kCaption;
extern const char* const kRangeError;

class TSetupDialog : public QDialog {
public:
    TSetupDialog(QWidget* owner, const std::string& params, ValueParams::TKind kind);

    // The new parameter text after OK.
    const std::string& Text() const { return FText; }
    // The OK button: checks, builds the text and closes; stays open on a failed check.
    void Ok();
    // Enables and fills the controls that depend on others.
    void UpdateControls();

    // The controls, for the dialog's own wiring and for tests.
    QTabWidget* Pages = nullptr;
    QTabWidget* ViewPages = nullptr;
    QTabWidget* TagPages = nullptr;
    QLineEdit* CaptionEdit = nullptr;
    QPlainTextEdit* CommentMemo = nullptr;
    QLineEdit* LabelEdit = nullptr;  // analog: Label; switch: List of Labels
    QComboBox* DialogTypeCombo = nullptr;
    QLineEdit* FragmentEdit = nullptr;
    QSpinBox* PointXEdit = nullptr;
    QSpinBox* PointYEdit = nullptr;
    QCheckBox* PointIfVisibleCheck = nullptr;
    ColorButton::TColorButton* ColorButton = nullptr;
    ColorButton::TColorButton* ControlColorButton = nullptr;  // switch
    ColorButton::TColorButton* MarkColorButton = nullptr;     // switch
    QSpinBox* LabelSizeEdit = nullptr;                        // switch
    QCheckBox* BorderCheck = nullptr;                         // switch
    TagSetupKit::TFontPanel* CommentFontPanel = nullptr;
    TagSetupKit::TFontPanel* ActiveFontPanel = nullptr;    // switch
    TagSetupKit::TFontPanel* UnactiveFontPanel = nullptr;  // switch
    QRadioButton* NoPasswordRadio = nullptr;
    QRadioButton* OpenPasswordRadio = nullptr;
    QRadioButton* UserPasswordRadio = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    TagSetupKit::TTagField* TagField = nullptr;
    QCheckBox* RangeCheck = nullptr;  // analog
    QSpinBox* StepEdit = nullptr;     // analog
    QSpinBox* DigitsEdit = nullptr;   // analog
    TagSetupKit::TTagField* RepresentationField = nullptr;
    QCheckBox* CheckProcessCheck = nullptr;
    TagSetupKit::TTagField* ControlTagField = nullptr;
    QSpinBox* TimeOutEdit = nullptr;
    QRadioButton* AnyChangeRadio = nullptr;
    QRadioButton* InRangeRadio = nullptr;
    QSpinBox* MinimumEdit = nullptr;
    QSpinBox* MaximumEdit = nullptr;
    QCheckBox* InitCheck = nullptr;
    QSpinBox* InitValueEdit = nullptr;
    QPlainTextEdit* ErrorMemo = nullptr;
    QWidget* ControlPage = nullptr;

private:
    // "Вид" with its pages ("Шрифты" and "Цвета" only for a switch), "Доступ", "Тег" or
    // "Теги" with "Управление" and "Контроль".
    void BuildViewPages(bool analog);
    void BuildSwitchViewPages();
    void BuildAccessPage();
    void BuildTagPage(bool analog);
    void BuildControlPage();
    void Fill(const ValueParams::TValueParams& p);
    ValueParams::TValueParams Collect() const;

    ValueParams::TKind FKind;
    std::string FText;
};

// The analog service's dialog.
class TValueSetupDialog : public TSetupDialog {
public:
    TValueSetupDialog(QWidget* owner, const std::string& params)
        : TSetupDialog(owner, params, ValueParams::TKind::Analog)
    {
    }
};

// The discrete and logical services' dialog.
class TLogicalSetupDialog : public TSetupDialog {
public:
    TLogicalSetupDialog(QWidget* owner, const std::string& params)
        : TSetupDialog(owner, params, ValueParams::TKind::Switch)
    {
    }
};

// Shows the dialog modally over owner; on OK params holds the new text and the answer is
// true.
bool Execute(QWidget* owner, std::string& params, ValueParams::TKind kind);

}  // namespace ValueSetupDlg
