#pragma once
// The tag picker of the library: tags or variables of one group, filtered by type, with
// the description of the chosen tag. Its choices are remembered from one call to the
// next for the whole library.
#include <QDialog>
#include <string>

#include "kit/TagPicker.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace TagSelectDialog {

// In this order: tags allowed, variables allowed, analog allowed, discrete allowed,
// logical allowed, multiple selection.
struct TTagSelectOptions {
    bool TagsAllowed = true;
    bool VariablesAllowed = true;
    bool AnalogAllowed = true;
    bool DiscreteAllowed = true;
    bool LogicalAllowed = true;
    bool MultiSelect = false;
};

struct TLastDialogParams {
    bool ShowTags = true;     // False: variables
    bool Analog = true;
    bool Discrete = true;
    bool Logical = true;
    std::string Group;        // UTF-8
    std::string Tag;
};

// The library-wide memory of the picker.
TLastDialogParams& LastDialogParams();

class TTagSelectDialog : public QDialog {
public:
    // preselected: a tag name to start from (single selection only), UTF-8.
    TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected);

    // The trimmed chosen name, or in multiple selection the chosen names joined by CR LF
    // and trimmed as a whole; valid after the dialog was accepted.
    const std::string& Result() const { return ResultText; }

    void accept() override;

private:
    void FillGroups();
    void FillTags();
    void TagChosen();
    TagPicker::TSource Source() const;

    TTagSelectOptions Options;
    QRadioButton* TagsRadio;
    QRadioButton* VariablesRadio;
    QCheckBox* AnalogCheck;
    QCheckBox* DiscreteCheck;
    QCheckBox* LogicalCheck;
    QListWidget* GroupList;
    QListWidget* TagList;
    QLabel* Description;
    QPushButton* OkButton;
    std::string ResultText;
};

// Runs the picker modally over owner. True on "Да": text then holds the chosen name(s).
// On input, text is a name to preselect (single selection only).
bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& text);

}  // namespace TagSelectDialog
