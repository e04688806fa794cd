#pragma once
// The events dialog "Обслуживаемые события": the events of one action table, each with a
// check box (its action enabled or not), the event's and the handler's descriptions and
// the action setup of the selected event; a second page edits the element's lock
// condition. It works on copies and writes back only on OK.
#include <QDialog>
#include <memory>

#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace RMEditor {
class TRMLineEditor;
}

namespace ActnGen {
class THeaderPanel;
}

namespace ActSetup {

class TActionSettingDialog : public QDialog {
public:
    // condition: the element's lock condition, or nullptr (the page "Блокировка" is hidden).
    TActionSettingDialog(QWidget* owner, const ActnData::TActionsList& table,
                         const CondCtrl::TConditionsDecoder* condition);
    ~TActionSettingDialog() override;

    // The working copies.
    ActnData::TActionsList& Table() { return FTable; }
    CondCtrl::TConditionsDecoder* Condition() const { return FCondition.get(); }

    // "Настройка..." and a double click: the action setup of the selected entry.
    void SetupSelected();
    // With a lock condition, closes only when the condition prepares or the user takes it
    // as it is.
    void accept() override;

    ActnGen::THeaderPanel* Header;
    QTabWidget* Pages;
    QWidget* EventsPage;
    QWidget* LockPage;
    QListWidget* EventList;
    QLabel* EventDescription;
    QLabel* HandlerDescription;
    QPushButton* SetupButton;
    RMEditor::TRMLineEditor* ConditionEditor;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

private:
    void FillList();
    void ShowDescriptions();
    ActnData::TActionEntry* SelectedEntry() const;

    ActnData::TActionsList FTable;
    std::unique_ptr<CondCtrl::TConditionsDecoder> FCondition;
    bool FFilling = false;
};

// The element's EditActions: runs the dialog on copies of the table and the condition.
// OK: the table is emptied and receives the dialog's, the condition the dialog's; true.
// Cancel: false, nothing changed.
bool ExecuteEventsDialog(QWidget* owner, ActnData::TActionsList* table, CondCtrl::TConditionsDecoder* condition);

}  // namespace ActSetup
