// The events dialog driven through its controls: the list of a table's events with their
// check boxes and descriptions, the action setup of an entry, the lock condition, and
// what reaches the element's table and condition on OK and on Cancel.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/ActSetup.h"
#include "scheme/frame/dialogs/tests/ActDlgFixture.h"
#include "scheme/testkit/ShownOver.h"

using ActnData::TActionsList;
using ActSetup::TActionSettingDialog;

namespace ActDlgTest {
namespace {

using EventsDialog = TActionDialogs;

constexpr const char* kNoHandler = "Обработчик не определен или у него отсутствует описание";

// A table of three events: 7 enabled (a component action with a handler text), 14 and 15
// disabled without tails.
void Fill(TActionsList& table)
{
    for (uint8_t event : {15, 7, 14})
        table.AddEvent(event);
    ActnData::TActionRecord& left = table.FindEvent(7)->Action;
    left.Enabled = 1;
    left.Type = ActnData::atShowComponent;
    left.Tail = ActnData::MakeNameBlock(ActnData::atShowComponent, "VARVIEWER");
    left.Handler = "Открыть просмотр тегов";
}

std::vector<uint8_t> Saved(const TActionsList& table)
{
    Stream::TMemoryStream stream;
    EXPECT_TRUE(table.SaveToStream(&stream));
    return stream.Bytes();
}

QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

TEST_F(EventsDialog, ListsEventsInTableOrderWithTheirDescriptions)
{
    TActionsList table;
    Fill(table);
    TActionSettingDialog d(nullptr, table, nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Обслуживаемые события"));
    EXPECT_EQ(Texts(d.EventList),
              (QStringList{"Левая кнопка мыши", "Нажатие кнопки", "Значение тега изменено пользователем"}));
    EXPECT_EQ(d.EventList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(d.EventList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.EventList->currentRow(), 0);
    EXPECT_TRUE(d.EventList->isEnabled());
    EXPECT_TRUE(d.SetupButton->isEnabled());
    EXPECT_EQ(d.EventDescription->text(),
              QStringLiteral("Событие вызывается сразу после нажатия левой кнопки мыши над компонентом системы."));
    EXPECT_EQ(d.HandlerDescription->text(), QStringLiteral("Открыть просмотр тегов"));

    d.EventList->setCurrentRow(2);
    EXPECT_EQ(d.EventDescription->text(),
              QStringLiteral("Событие вызывается после изменения значения связанного тега элементом управления."));
    EXPECT_EQ(d.HandlerDescription->text(), QString::fromUtf8(kNoHandler));
    EXPECT_FALSE(d.Pages->isTabVisible(d.Pages->indexOf(d.LockPage)));
}

TEST_F(EventsDialog, AnEmptyTableOffersNothingToSetUp)
{
    TActionsList table;
    TActionSettingDialog d(nullptr, table, nullptr);
    EXPECT_EQ(d.EventList->count(), 0);
    EXPECT_FALSE(d.EventList->isEnabled());
    EXPECT_FALSE(d.SetupButton->isEnabled());
    d.SetupButton->click();  // nothing to open
    d.OkButton->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(EventsDialog, BoxesReachTheTableOnlyOnOk)
{
    TActionsList table;
    Fill(table);
    const std::vector<uint8_t> before = Saved(table);

    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* d = dynamic_cast<TActionSettingDialog*>(modal);
        ASSERT_NE(d, nullptr);
        d->EventList->item(0)->setCheckState(Qt::Unchecked);
        d->EventList->item(2)->setCheckState(Qt::Checked);
        d->CancelButton->click();
    });
    EXPECT_FALSE(ActSetup::ExecuteEventsDialog(nullptr, &table, nullptr));
    EXPECT_EQ(Saved(table), before);

    ui.Drive([](QWidget* modal) {
        auto* d = dynamic_cast<TActionSettingDialog*>(modal);
        ASSERT_NE(d, nullptr);
        d->EventList->item(0)->setCheckState(Qt::Unchecked);
        d->EventList->item(2)->setCheckState(Qt::Checked);
        d->OkButton->click();
    });
    EXPECT_TRUE(ActSetup::ExecuteEventsDialog(nullptr, &table, nullptr));
    ASSERT_EQ(table.Count, 3);
    EXPECT_EQ(table.FindEvent(7)->Action.Enabled, 0);
    EXPECT_EQ(table.FindEvent(14)->Action.Enabled, 0);
    EXPECT_EQ(table.FindEvent(15)->Action.Enabled, 1);
    // The rest of the entries is copied whole.
    EXPECT_EQ(table.FindEvent(7)->Action.Handler, "Открыть просмотр тегов");
    EXPECT_EQ(table.FindEvent(7)->Action.Tail, ActnData::MakeNameBlock(ActnData::atShowComponent, "VARVIEWER"));
}

TEST_F(EventsDialog, SetupOfTheSelectedEventOpensTheActionDialog)
{
    TActionsList table;
    Fill(table);
    TActionSettingDialog d(nullptr, table, nullptr);
    d.EventList->setCurrentRow(1);

    ScriptedUi::TScript ui;
    QString caption;
    bool popupOffered = false;
    ui.Drive([&](QWidget* modal) {
        auto* setting = dynamic_cast<ActnGen::TActionGeneralSetting*>(modal);
        ASSERT_NE(setting, nullptr);
        caption = setting->windowTitle();
        popupOffered = setting->SelectType(ActnData::atPopupMenu);
        setting->SelectType(ActnData::atShowComponent);
        setting->OkButton->click();
    });
    QTest::mouseClick(d.SetupButton, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Настройка обработки события"));
    EXPECT_TRUE(popupOffered);
    const ActnData::TActionEntry* entry = d.Table().FindEvent(14);
    EXPECT_EQ(entry->Action.Type, ActnData::atShowComponent);
    EXPECT_EQ(entry->Action.Enabled, 1);
    // The box follows the enabled byte that OK set; the handler text is cleared.
    EXPECT_EQ(d.EventList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(d.HandlerDescription->text(), QString::fromUtf8(kNoHandler));

    // A faulty action kept disabled on the user's word clears the box.
    bool driven = false;
    ui.Drive([&driven](QWidget* modal) {
        driven = true;
        auto* setting = dynamic_cast<ActnGen::TActionGeneralSetting*>(modal);
        ASSERT_NE(setting, nullptr);
        setting->SelectType(ActnData::atRaiseEvent);
        setting->OkButton->click();
    });
    AnswerYesNo(ui, YesNoDlg::mrYes);
    emit d.EventList->itemDoubleClicked(d.EventList->item(1));
    ASSERT_TRUE(driven) << "the double click opened no dialog";
    EXPECT_EQ(d.Table().FindEvent(14)->Action.Type, ActnData::atRaiseEvent);
    EXPECT_EQ(d.Table().FindEvent(14)->Action.Enabled, 0);
    EXPECT_EQ(d.EventList->item(1)->checkState(), Qt::Unchecked);
    // The caller's table is still the one it was.
    EXPECT_EQ(table.FindEvent(14)->Action.Type, 0);
}

TEST_F(EventsDialog, LockConditionIsCheckedOnOk)
{
    struct TRow {
        const char* name;
        const char* text;
        std::vector<int> answers;  // scripted answers to the question
        bool asked;
        bool accepted;
    };
    const TRow rows[] = {
        {"good condition", "(A > 5) AND (B < 3)", {}, false, true},
        {"empty condition", "", {}, false, true},
        {"bad condition, kept open", "A > 5 AND B < 3", {YesNoDlg::mrNo}, true, false},
        {"bad condition, taken", "A > 5 AND B < 3", {YesNoDlg::mrYes}, true, true},
        {"unknown tag, taken", "(NOSUCH > 1)", {YesNoDlg::mrYes}, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        YesNoDlg::ClearAsked();
        ScriptedUi::TScript ui;
        TActionsList table;
        Fill(table);
        CondCtrl::TConditionsDecoder condition;
        condition.SetConditions("(C = 0)");
        TActionSettingDialog d(nullptr, table, &condition);
        ASSERT_TRUE(d.Pages->isTabVisible(d.Pages->indexOf(d.LockPage)));
        EXPECT_EQ(d.ConditionEditor->Text(), "(C = 0)");
        d.ConditionEditor->SetText(row.text);
        for (int answer : row.answers)
            AnswerYesNo(ui, answer);
        d.OkButton->click();
        EXPECT_EQ(d.result() == QDialog::Accepted, row.accepted);
        if (row.asked) {
            EXPECT_EQ(YesNoDlg::Asked(), std::vector<std::string>{"Условие блокировки элемента записаны неверно. "
                                                                  "Код ошибки -7. Принять ошибочные данные?"});
        } else {
            EXPECT_TRUE(YesNoDlg::Asked().empty());
        }
        if (row.accepted) {
            EXPECT_EQ(d.Condition()->Conditions(), row.text);
        }
    }
}

TEST_F(EventsDialog, ConditionReachesTheElementOnlyOnOk)
{
    TActionsList table;
    Fill(table);
    CondCtrl::TConditionsDecoder condition;
    condition.SetDefaultRetValue(true);
    condition.SetConditions("(C = 0)");
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ScriptedUi::TScript ui;
        ui.Drive([ok](QWidget* modal) {
            auto* d = dynamic_cast<TActionSettingDialog*>(modal);
            ASSERT_NE(d, nullptr);
            d->ConditionEditor->SetText("(A > 5)");
            (ok ? d->OkButton : d->CancelButton)->click();
        });
        EXPECT_EQ(ActSetup::ExecuteEventsDialog(nullptr, &table, &condition), ok);
        EXPECT_EQ(condition.Conditions(), ok ? "(A > 5)" : "(C = 0)");
        EXPECT_TRUE(condition.DefaultRetValue());
    }
}

TEST_F(EventsDialog, OkIsTheDefaultButtonOnlyOnTheEventsPage)
{
    TActionsList table;
    CondCtrl::TConditionsDecoder condition;
    TActionSettingDialog d(nullptr, table, &condition);
    EXPECT_TRUE(d.OkButton->isDefault());
    d.Pages->setCurrentWidget(d.LockPage);
    EXPECT_FALSE(d.OkButton->isDefault());
    d.Pages->setCurrentWidget(d.EventsPage);
    EXPECT_TRUE(d.OkButton->isDefault());
}

TEST_F(EventsDialog, HelpShowsTheInformationBox)
{
    TActionsList table;
    TActionSettingDialog d(nullptr, table, nullptr);
    EXPECT_EQ(d.OkButton->text(), "Да");
    d.setGeometry(200, 150, 560, 380);
    d.show();
    ScriptedUi::TScript ui;
    ui.Drive([&](QWidget* box) {
        ShownOver::ExpectShownOver(box, &d);
        ShownOver::CloseBox(box);
    });
    d.HelpButton->click();
    EXPECT_EQ(ui.Pending(), 0u) << "the box was shown";
    const auto boxes = MsgBoxes::Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Информация");
    EXPECT_EQ(boxes[0].Text, "Здесь будет происходить вызов справочной системы.");
}

}  // namespace
}  // namespace ActDlgTest
