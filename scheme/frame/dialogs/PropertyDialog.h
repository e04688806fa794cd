#pragma once
// The property dialog of Skarnel's elements: the strip at the top (the gradient logo, the
// gradient header panel or the header band with the caption), the pages (tabs and
// sub-pages), framed groups, the tag row with the core's "..." picker, and the confirm row
// ("Да"/"Отмена" unless the dialog names its own texts, with "Помощь" where the dialog has
// it). Each element's dialog adds its own controls and copies them out in Collect(); the
// dialog works on a copy of the element's tag list, which CopyTagsBack hands back.
// GUI thread only.
#include <QDialog>
#include <QString>
#include <QWidget>

#include <string>

#include "kit/dialogs/DialogKit.h"
#include "scheme/frame/model/VarBase.h"

class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace PropertyDialog {

// The core's tag picker, over the edit's window, opened on the edit's name; a picked name
// replaces it.
void PickTagName(QLineEdit* edit);

// A tag name edit (at most 100 characters) with its "..." picker.
class TTagRow : public QWidget {
public:
    TTagRow(QWidget* parent, const std::string& name);
    // The name as typed, trimmed.
    std::string Name() const;
    void Pick();

    QLineEdit* Edit;
    QPushButton* Button;
};

// The strip at the top: the display elements' gradient logo, the controls' gradient header
// panel, or the slider family's header band that repeats the caption.
enum class THeader { Logo, Panel, Band };
// Where "Помощь" stands: none, at the row's left, or after "Отмена".
enum class THelp { None, Left, Right };

struct TLook {
    THeader Header = THeader::Logo;
    const char* OkText = "Да";
    const char* CancelText = "Отмена";
    THelp Help = THelp::None;
};

// The strip of that kind for the top of the dialog (the band shows its caption).
QWidget* MakeHeader(QDialog* dialog, THeader kind);

// The confirm row of the look: "Да" (the default) accepts the dialog, "Отмена" rejects it,
// "Помощь" (nullptr without one) shows the help box.
struct TConfirmRow {
    QHBoxLayout* Layout;
    QPushButton* Ok;
    QPushButton* Cancel;
    QPushButton* Help;
};
TConfirmRow MakeConfirmRow(QDialog* dialog, const TLook& look);

class TPropertyDialog : public QDialog {
public:
    // tags may be nullptr: the dialog then has no tag list to hand back.
    TPropertyDialog(QWidget* owner, const QString& caption, const VarBase::TBaseVarList* tags, const TLook& look);

    // A new page (or a sub-page of a page's own tabs) with a vertical layout; pages appear
    // in the order they are added.
    QVBoxLayout* AddPage(const char* title);
    static QVBoxLayout* AddSubPage(QTabWidget* tabs, const char* title);
    // A framed group with a vertical layout on the page.
    static QVBoxLayout* AddGroup(QVBoxLayout* page, const char* title);
    // The same with a form layout (caption and control rows).
    QFormLayout* AddFormPage(const char* title);
    static QFormLayout* AddFormGroup(QFormLayout* page, const char* title);
    // The tag row in a group of its own on the page, filled with the first tag's name; "Да"
    // binds the name typed there.
    void AddTagRow(QVBoxLayout* page, const char* caption);
    // "Помощь" in the confirm row (at its left or after "Отмена"; none for THelp::None): it
    // shows the help box. The dialog's HelpButton.
    QPushButton* AddHelpButton(THelp where);
    // Every colour panel of the dialog answers a double click as its button does.
    void ColourPanelsAnswerDoubleClick();

    // "Да": Collect() copies the controls into the dialog's copies (false keeps the dialog
    // open), then the tag row's name is bound.
    void accept() override;

    // The tag list copy and whether the caller gave one.
    VarBase::TBaseVarList Tags;
    bool HasTags;
    // The tag row's name is trimmed before it binds (the scale's dialog takes it as typed).
    bool TrimTagName = true;

    QWidget* Header;
    QTabWidget* Pages;
    TTagRow* TagRow = nullptr;
    QLineEdit* TagEdit = nullptr;
    QPushButton* TagButton = nullptr;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton = nullptr;
    QHBoxLayout* ButtonRow;  // the confirm row and any button a dialog adds

protected:
    virtual bool Collect() = 0;
    // The first tag's name, empty without one.
    std::string FirstTagName() const;
    // The list holds one tag: a name replaces the bound one, an empty name unbinds it.
    void BindTag(const std::string& name);
};

// Clears the caller's tag list and refills it from the dialog's (nothing without one).
void CopyTagsBack(const TPropertyDialog& dialog, VarBase::TBaseVarList* tags);

// Runs the editor of a table on its own copy (the dialog's member copy); on "Да" the table
// is emptied and takes the copy's rows. True: confirmed.
template <class TDialog, class TTable>
bool EditOnCopy(QWidget* owner, TTable& table, TTable TDialog::*copy)
{
    TDialog dialog(owner, table);
    if (!DialogKit::RunDialog(dialog))
        return false;
    table.Clear();
    table.AppendFrom(&(dialog.*copy));
    return true;
}

}  // namespace PropertyDialog
