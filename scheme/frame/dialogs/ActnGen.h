#pragma once
// The action setup dialog "Настройка действий": one action's type and the data of that
// type (macro code or command, project event, scheme, component, closing questions,
// program to run, another library's service, pop-up menu) and, for actions of pop-up
// menu items, the item's lock condition. It works on copies and writes back only on OK,
// after ValidateAction accepted the action.
#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtRecords.h"
#include "core/MLApi.h"
#include "platform/canvas/Bitmap.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"

class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace RMEditor {
class TRMLineEditor;
}

namespace ActnGen {

// The action dialogs' frame: the header over the pages, and "OK", "Отмена" and "Помощь" at
// the right below them ("OK" accepts, "Отмена" rejects, "Помощь" shows the help box).
struct TDialogButtons {
    QPushButton* Ok;
    QPushButton* Cancel;
    QPushButton* Help;
};
TDialogButtons LayOutDialog(QDialog* dialog, QWidget* header, QTabWidget* pages, int width, int height);

// The dialogs' header band: a gradient picture of the band's size, $E6DED9 at the right
// to white at the left.
class THeaderPanel : public QWidget {
public:
    explicit THeaderPanel(QWidget* parent);
    const Bitmap::TBitmap* Picture() const { return FPicture.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Bitmap::TBitmap> FPicture;
};

// The word tables of the lock condition editor.
constexpr const char* kConditionKeyWords = "or;not;and;false;true;";
constexpr const char* kConditionRemarks = "rem;";
// Asked when a lock condition does not prepare; %d is the error code.
constexpr const char* kConditionQuestion =
    "Условие блокировки элемента записаны неверно. Код ошибки %d. Принять ошибочные данные?";
// "Помощь" of both dialogs, shown over owner.
void ShowHelp(QWidget* owner);
// Gives the condition the editor's text; when it does not prepare, asks whether to take
// it anyway. False: the user answered "Нет".
bool AcceptCondition(QWidget* owner, RMEditor::TRMLineEditor* editor, CondCtrl::TConditionsDecoder& condition);
// Makes a condition editor: its word tables and the condition's text as typed.
void SetupConditionEditor(RMEditor::TRMLineEditor* editor, const CondCtrl::TConditionsDecoder& condition);

// The screen-forms library's part. A scheme is picked through the host (HostUi::TPick::Scheme)
// with the screen-forms navigator as the library's own picker, which lists the form files
// "FORMS\<name>.gdb" of the project; without windows nothing is chosen. A scheme's
// description (false when the project has no scheme of that name) is looked up in the same
// files unless another look-up is set.
using TSchemeInfo = std::function<bool(const std::string& name, std::string& description)>;
void SetSchemeInfo(TSchemeInfo info);

// Routes the frame's questions (ActnData::AskYesNo) to AskYesNo of this library and lets
// the menu editor open ExecuteActionSetting. Done when the application starts and by each
// dialog of this unit; the library's start may call it too.
void InstallHooks();

// The caption record: the form caption and the flag that leaves out the pop-up menu type.
struct TActionSettingCaption {
    std::string Caption;
    bool NoPopupMenu = false;
};

// Component words of type 4, in list order.
extern const char* const kComponentWords[4];

class TActionGeneralSetting : public QDialog {
public:
    // condition: the lock condition to edit beside the action, or nullptr.
    TActionGeneralSetting(QWidget* owner, const TActionSettingCaption& caption,
                          const CondCtrl::TConditionsDecoder* condition, const ActnData::TActionRecord& action);
    ~TActionGeneralSetting() override;

    // The working copies; valid after OK.
    const ActnData::TActionRecord& Action() const { return FAction; }
    CondCtrl::TConditionsDecoder* Condition() const { return FCondition.get(); }

    // The type of the selected entry of the type list; 0 when none is selected.
    uint8_t SelectedType() const;
    // Selects the type list's entry of the type; false when the list lacks it.
    bool SelectType(uint8_t type);

    // The code editor's context menu, its entries enabled as things stand.
    QMenu* CodeMenu();

    // Builds the action from the controls, checks the condition and the action; closes
    // only when both are accepted.
    void accept() override;

    THeaderPanel* Header;
    QTabWidget* Pages;
    QWidget* ActionPage;
    QWidget* LockPage;
    QListWidget* TypeList;
    QGroupBox* SettingsFrame;
    QStackedWidget* Panels;
    // 0
    RMEditor::TRMLineEditor* CodeEditor;
    // 1
    QLineEdit* CommandNameEdit;
    QLabel* CommandDescription;
    QPushButton* CommandPickButton;
    // 2
    QLineEdit* EventNameEdit;
    QLabel* EventDescription;
    QPushButton* EventPickButton;
    // 3
    QLineEdit* SchemeNameEdit;
    QLabel* SchemeDescription;
    QPushButton* SchemePickButton;
    // 4
    QListWidget* ComponentList;
    QLabel* ComponentDescription;
    // 5, 9, 10
    QLineEdit* QuestionEdit;
    QCheckBox* NoQuestionCheck;
    // 6
    QLineEdit* ProgramPathEdit;
    QPushButton* BrowseButton;
    QLineEdit* ProgramParamsEdit;
    // 7
    QListWidget* LibraryList;
    QListWidget* ServiceList;
    QPlainTextEdit* ServiceParamsEdit;
    // 8
    QLabel* MenuExplanation;
    QPushButton* MenuEditButton;
    // Blocking page
    RMEditor::TRMLineEditor* ConditionEditor;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

    // The working menu stream of a pop-up menu action.
    const std::vector<uint8_t>& WorkingMenu() const { return FMenu; }

    // The pickers and the menu editor, as their buttons run them.
    void PickMacroCommand();
    void PickEvent();
    void PickScheme();
    void BrowseProgram();
    void EditMenu();
    // A click and a double click on the lists of type 7.
    void LibraryClicked(int row);
    void LibraryDoubleClicked(int row);
    void ServiceDoubleClicked(int row);

private:
    void BuildControls();
    void BuildCodeAndNamePanels();
    void BuildComponentPanel();
    void BuildProgramPanel();
    void BuildServicePanel();
    void BuildMenuPanel();
    void BuildQuestionPanel();
    void FillCodeWordTables();
    void FillLibraries();
    void TypeChanged();
    void ComponentChanged();
    void ShowAction();
    void ShowMacroCode();
    void ShowServiceAction();
    void BuildAction();
    std::vector<uint8_t> CompileCode(bool& failed);
    void InsertPicked(const std::string& utf8);
    void LimitServiceParams();

    ActnData::TActionRecord FAction;
    std::unique_ptr<CondCtrl::TConditionsDecoder> FCondition;
    MLApi::TMacroCommand FCommand{};
    std::vector<uint8_t> FEventBlock;
    std::vector<uint8_t> FSchemeBlock;
    std::vector<uint8_t> FMenu;
    std::vector<ExtRecords::TExtLibraryInfo> FLibraries;
    std::vector<ExtRecords::TExtServiceInfo> FServices;
    QMenu* FCodeMenu = nullptr;
};

// Runs the dialog on a copy of the action (and of the condition, when given). OK: the
// caller's action is replaced by the dialog's and the dialog's condition is assigned to
// the caller's; true. Cancel: false, nothing changed.
bool ExecuteActionSetting(QWidget* owner, const TActionSettingCaption& caption, CondCtrl::TConditionsDecoder* condition,
                          ActnData::TActionRecord& action);

}  // namespace ActnGen
