#pragma once
// The generator's settings dialog "Свойства...": the tag, repeats, period, minimum,
// maximum and signal type of the profile; OK checks the tag and the profile's values
// against the tag's scale range and stays open with an error box on a failed check.
// GUI thread only.
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTabWidget>
#include <string>

#include "tagtools/palvesto/SignalsProcess.h"
#include "tagtools/palvesto/TagSetupKit.h"

namespace SignalsSetupDlg {

extern const char* const kUnknownTag;
extern const char* const kMinimumBelowTag;
extern const char* const kMaximumAboveTag;

class TSignalSetupDialog : public QDialog {
public:
    TSignalSetupDialog(QWidget* owner, const SignalsProcess::TSignalProfileInfo& info);

    // The values after OK.
    const SignalsProcess::TSignalProfileInfo& Info() const { return FInfo; }
    void Ok();

    QTabWidget* Pages = nullptr;
    TagSetupKit::TTagField* TagField = nullptr;
    QSpinBox* RepeatEdit = nullptr;
    QSpinBox* PeriodEdit = nullptr;
    QDoubleSpinBox* MinimumEdit = nullptr;
    QDoubleSpinBox* MaximumEdit = nullptr;
    QComboBox* TypeCombo = nullptr;

private:
    SignalsProcess::TSignalProfileInfo FInfo;
};

// Reads the info from the text, shows the dialog modally; on OK the text is the dialog's
// values (WriteSignalProfileInfo) and the answer true.
bool ShowSignalSetupDialog(QWidget* owner, std::string& text);

}  // namespace SignalsSetupDlg
