#pragma once
// What the property dialogs of the control elements share: the header band, the pages,
// the tag row with its "..." picker, colour buttons, the "Да"/"Отмена"/"Помощь" row and
// the one way a dialog is run (through the host's answerer of windows, core/HostUi.h).
// Each element's dialog adds its controls and copies them out in Collect().
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "kit/dialogs/DialogKit.h"
#include "scheme/frame/model/VarBase.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace ControlDialog {

// A dialog runs modally when windows may show and counts as cancelled otherwise.
using DialogKit::RunDialog;

// A colour panel with its button; the button (or a double click on the panel) opens the
// colour dialog (solid colours) preset with the current colour.
class TColorButton : public QWidget {
public:
    TColorButton(QWidget* parent, const char* caption, int32_t color);
    int32_t Color() const { return FColor; }
    void SetColor(int32_t color);
    void Click();

    QLabel* Panel;
    QPushButton* Button;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int32_t FColor;
};

// A tag name edit (at most 100 characters) with its "..." picker.
class TTagRow : public QWidget {
public:
    TTagRow(QWidget* parent, const std::string& name);
    std::string Name() const;
    void Pick();

    QLineEdit* Edit;
    QPushButton* Button;
};

class TControlDialog : public QDialog {
public:
    // tags may be nullptr: the dialog then has no tag list to hand back.
    TControlDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags);

    // A new page (or a sub-page of a page's own tabs) with a vertical layout.
    QVBoxLayout* AddPage(const char* title);
    static QVBoxLayout* AddSubPage(QTabWidget* tabs, const char* title);
    static QVBoxLayout* AddGroup(QVBoxLayout* page, const char* title);

    // "Да": Collect() copies the controls into the dialog's copies; False keeps the
    // dialog open.
    void accept() override;

    // The tag list copy and whether the caller gave one.
    VarBase::TBaseVarList Tags;
    bool HasTags;

    QWidget* Header;
    QTabWidget* Pages;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

protected:
    virtual bool Collect() = 0;
    // The first tag's name, empty without one.
    std::string FirstTagName() const;
    // The list holds one tag: a name replaces the bound one, an empty name unbinds it.
    void BindTag(const std::string& name);
};

// Clears the caller's tag list and refills it from the dialog's (nothing without one).
void CopyTagsBack(const TControlDialog& dialog, VarBase::TBaseVarList* tags);

}  // namespace ControlDialog
