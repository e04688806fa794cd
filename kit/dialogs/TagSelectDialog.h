#pragma once
// The tag picker of the libraries: tags or variables of one group, filtered by type, with
// the description of the chosen tag, one name or several chosen. Its choices are remembered
// from one call to the next for the life of the library: every module links its own copy of
// kit and the host opens modules with local symbols, so each library has its own memory.
// The extension libraries show the picker as it is here; the agent shows the same dialog in
// its own framed form and captions (TagSelector), given as a TLook.
#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "kit/dialogs/TagPicker.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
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
    bool ShowTags = true;  // False: variables
    bool Analog = true;
    bool Discrete = true;
    bool Logical = true;
    std::string Group;  // UTF-8
    std::string Tag;
};

// The library-wide memory of the picker.
TLastDialogParams& LastDialogParams();

// What sets one library's picker apart from another's; all else is the one dialog.
struct TLook {
    // The captions of the type boxes: analog, discrete, logical.
    std::array<QString, 3> TypeCaptions;

    // The framed form: the help text on a logo panel over two columns of titled boxes, the
    // source over the groups and the types over the tags with the description. Without a
    // frame the form is compact: the source and the types in two rows over the two lists.
    struct TFrame {
        QString HelpText;
        QString SourceTitle;
        QString GroupsTitle;
        QString TypesTitle;
        QString TagsTitle;
    };
    std::optional<TFrame> Frame;

    // The lists stand on an entry: the first group once the groups are listed (an empty
    // group list is disabled), the first tag once the operator changed the source, the
    // group or a type. Otherwise they wait for the operator's choice.
    bool FirstEntries = false;
};

class TTagSelectDialog : public QDialog {
public:
    // The extension libraries' picker. preselected: a tag name to start from (single
    // selection only), UTF-8.
    TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected);

    // The trimmed chosen name, or in multiple selection the chosen names joined by CR LF
    // and trimmed as a whole; valid after the dialog was accepted.
    const std::string& Result() const { return ResultText; }

    // Shows the picker modally. True on "Да": text then holds Result().
    bool Execute(std::string& text);

    // "Да" and a double click on a tag: with no tag chosen the picker stays open.
    void accept() override;

    QRadioButton* const TagsRadio;
    QRadioButton* const VariablesRadio;
    QCheckBox* const AnalogCheck;
    QCheckBox* const DiscreteCheck;
    QCheckBox* const LogicalCheck;
    QListWidget* const GroupList;
    QListWidget* const TagList;
    QLabel* const Description;
    QPushButton* const OkButton;
    QPushButton* const CancelButton;

protected:
    // A library's own form of the picker.
    TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected,
                     const TLook& look);

private:
    void ArrangeCompact();
    void ArrangeFramed(const TLook::TFrame& frame);
    void FillGroups();
    void FillTags();
    void Refill(bool groups);
    void TagChosen();
    QListWidgetItem* ChosenTag() const;
    TagPicker::TSource Source() const;

    const TTagSelectOptions Options;
    const bool FirstEntries;
    std::string ResultText;
};

// Runs the picker modally over owner. True on "Да": text then holds the chosen name(s).
// On input, text is a name to preselect (single selection only).
bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& text);

}  // namespace TagSelectDialog
