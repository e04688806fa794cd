#pragma once
// The agent's tag selector: picks one or several tags or variables of the project, by
// group and filtered by type, from the core's tag directory. The last choices are kept
// for the life of the library.
#include <QDialog>
#include <string>

#include "kit/TagPicker.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace TagSelector {

// In this order: tags, variables, measurements (analog), states (discrete), messages
// (logical) may be shown; several items may be selected.
struct TTagSelectOptions {
    bool Tags = true;
    bool Variables = true;
    bool Measurements = true;
    bool States = true;
    bool Messages = true;
    bool MultiSelect = false;
};

struct TLastDialogParams {
    bool ShowTags = true;  // false: variables
    bool Measurements = true;
    bool States = true;
    bool Messages = true;
    std::string Group;     // UTF-8
    std::string Tag;
};

TLastDialogParams& LastDialogParams();

class TTagSelectDialog : public QDialog {
public:
    // preselected: the current names text (UTF-8); used only with single selection.
    TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected);

    // Valid after "Да": one name, or the selected names joined by CR LF.
    const std::string& Result() const { return FResult; }
    void accept() override;

    QRadioButton* TagsRadio;
    QRadioButton* VariablesRadio;
    QCheckBox* MeasurementsCheck;
    QCheckBox* StatesCheck;
    QCheckBox* MessagesCheck;
    QListWidget* GroupList;
    QListWidget* ItemList;
    QLabel* Description;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void FillGroups();
    void FillItems();
    void SelectFirstItem();
    void ItemChanged();
    TagPicker::TSource Source() const;

    TTagSelectOptions FOptions;
    std::string FResult;
};

// Shows the selector modally. On "Da" names receives the result and true is answered;
// on entry names is the text to preselect.
bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& names);

}  // namespace TagSelector
