#pragma once
// The agent's tag selector: the library's tag picker (TagSelectDialog) in the agent's form,
// a help text over titled boxes, with the types called measurements, states and messages.
// It stands on the first group and, after each change of the operator's, on the first tag.
// The last choices are the picker's, kept for the life of the agent's library.
#include <string>

#include "kit/dialogs/TagSelectDialog.h"

namespace TagSelector {

// In this order: tags, variables, measurements (analog), states (discrete), messages
// (logical) may be shown; several items may be selected.
using TTagSelectOptions = TagSelectDialog::TTagSelectOptions;

// Show tags or variables, the measurements, states and messages filters, the last group
// and tag.
using TLastDialogParams = TagSelectDialog::TLastDialogParams;
using TagSelectDialog::LastDialogParams;

class TTagSelectDialog : public TagSelectDialog::TTagSelectDialog {
public:
    // preselected: the current names text (UTF-8); used only with single selection.
    TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected);
};

// Shows the selector modally. On "Да" names receives the result and true is answered;
// on entry names is the text to preselect.
bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& names);

}  // namespace TagSelector
