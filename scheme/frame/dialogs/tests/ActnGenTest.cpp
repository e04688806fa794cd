// The action setup dialog driven through its controls: every action type set up, checked
// on OK, stored and read back through the frame's action records, and shown again.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "core/HostUi.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/actions/MenuClas.h"
#include "scheme/frame/actions/MenuData.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/tests/ActDlgFixture.h"
#include "scheme/testkit/ShownOver.h"
#include "testing/ScriptedUi.h"

using ActnData::TActionRecord;
using ActnGen::TActionGeneralSetting;

namespace ActDlgTest {
namespace {

// The second value marks a caption for a menu item's action. With false the type list has all
// eleven entries; the captions in this document that pass true get ten, without the popup menu.
const ActnGen::TActionSettingCaption kEventCaption{"Настройка обработки события", false};

// Gathers the row texts in list order, so one comparison checks wording, order and count together.
// An empty list gives an empty result.
QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Builds a record in memory as dialog input, for states that OK would not produce, such as a
// disabled action with valid settings. The tail is taken by value and moved in; Handler keeps its
// default.
TActionRecord WithTail(uint8_t type, std::vector<uint8_t> tail, uint8_t enabled = 1)
{
    TActionRecord r;
    r.Enabled = enabled;
    r.Type = type;
    r.Tail = std::move(tail);
    return r;
}

// Makes the expected bytes with the macro library itself, so the tests compare against real
// compiler results rather than a fixed dump. The text is converted to Cp1251 first, and the size
// is asked before compiling because the compile call receives only a pointer to the buffer and no
// length.
std::vector<uint8_t> Compiled(const char* utf8)
{
    const std::string text = Cp1251::FromUtf8(utf8);
    const int32_t size = MLGetMacroCodeSize(MLApi::kZolmerin, text.c_str());
    // The size is signed, and a negative value would turn into a huge unsigned element count. Zero
    // or less therefore gives an empty vector, and the compile step below is skipped.
    std::vector<uint8_t> code(size > 0 ? size : 0);
    if (size > 0)
        MLMacroCodeCompile(MLApi::kZolmerin, text.c_str(), code.data());
    return code;
}

// The dialogs here are mostly driven without exec(), so result() is the only trace of OK. It
// starts as Rejected in Qt and changes only when the dialog accepts, so a refused OK reads as
// false.
bool Accepted(const TActionGeneralSetting& d)
{
    return d.result() == QDialog::Accepted;
}

using ActionDialog = TActionDialogs;

TEST_F(ActionDialog, OpensWithTypesLibrariesAndComponents)
{
    // A default record opens on type 0, the macro code. No condition is passed either, and the
    // last check of this test expects the lock page to be hidden.
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройка обработки события"));
    // Row order is not type order. Rows 0 to 5 match types 0 to 5, but row 6 is type 10 (close
    // dialog), row 7 is type 9 (shut down), and rows 8, 9 and 10 are types 6, 7 and 8.
    EXPECT_EQ(Texts(d.TypeList), (QStringList{"Выполнить макрокод", "Выполнить макрокоманду", "Активизировать событие",
                                              "Активизировать  мнемосхему", "Активизировать компонент",
                                              "Закрыть приложение", "Закрыть диалоговое окно", "Выключить компьютер",
                                              "Запустить приложение", "Библиотека расширений", "Всплывающее меню"}));
    EXPECT_EQ(d.SelectedType(), 0);
    EXPECT_EQ(d.SettingsFrame->title(), QStringLiteral(" Выполнить макрокод "));
    EXPECT_EQ(d.Panels->currentWidget(), d.CodeEditor);

    // The failing library shows the error text in its place; the first library is
    // selected and its services listed.
    EXPECT_EQ(Texts(d.LibraryList),
              (QStringList{"Библиотека проверки", "Ошибка в вызове функции библиотеки расширений."}));
    EXPECT_EQ(d.LibraryList->currentRow(), 0);
    EXPECT_EQ(Texts(d.ServiceList), (QStringList{"Первый сервис", "Второй сервис"}));
    EXPECT_TRUE(d.ServiceList->isEnabled());
    // Moving to the failing library must clear the services listed for row 0; left in place, they
    // could still be picked under a library they do not belong to.
    d.LibraryList->setCurrentRow(1);
    EXPECT_EQ(d.ServiceList->count(), 0);
    EXPECT_FALSE(d.ServiceList->isEnabled());

    EXPECT_EQ(d.ComponentList->currentRow(), 0);
    EXPECT_EQ(d.ComponentList->item(0)->text(), QStringLiteral("Панель просмотра переменных"));
    EXPECT_TRUE(d.ComponentDescription->text().startsWith(QStringLiteral("Компонент просмотра текущего значения")));
    d.ComponentList->setCurrentRow(3);
    EXPECT_TRUE(
        d.ComponentDescription->text().startsWith(QStringLiteral("Вызывается диалоговое окно менеджера тревог")));

    // The code editor's word tables come from the macro library, split at the bar.
    EXPECT_TRUE(d.CodeEditor->KeyWords().HasWord("ENDIF"));
    EXPECT_TRUE(d.CodeEditor->KeyWords().HasWord("EXIT"));
    EXPECT_TRUE(d.CodeEditor->Remarks().HasWord("REM"));
    EXPECT_FALSE(d.Pages->isTabVisible(d.Pages->indexOf(d.LockPage)));
}

// Leaving out the popup type shortens the list from eleven rows to ten, and SelectType reports the
// absent type by returning false.
TEST_F(ActionDialog, MenuItemActionsHaveNoPopupMenuType)
{
    TActionGeneralSetting d(nullptr, {"Действие для элемента меню (Пуск)", true}, nullptr, TActionRecord{});
    EXPECT_EQ(d.TypeList->count(), 10);
    EXPECT_FALSE(Texts(d.TypeList).contains(QStringLiteral("Всплывающее меню")));
    EXPECT_FALSE(d.SelectType(ActnData::atPopupMenu));
}

TEST_F(ActionDialog, TypeChangesShowTheirPanels)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    struct TRow {
        uint8_t type;
        QWidget* shown;
    };
    // Each row pairs a type number with a control that its panel must contain. Types 5, 9 and 10
    // share the question panel. Type 0 comes last because the dialog already opens on it, so this
    // checks that the code editor returns after other panels.
    const TRow rows[] = {
        {1, d.CommandNameEdit}, {2, d.EventNameEdit},   {3, d.SchemeNameEdit}, {4, d.ComponentList},
        {5, d.QuestionEdit},    {6, d.ProgramPathEdit}, {7, d.LibraryList},    {8, d.MenuEditButton},
        {9, d.QuestionEdit},    {10, d.QuestionEdit},   {0, d.CodeEditor},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.type));
        ASSERT_TRUE(d.SelectType(row.type));
        EXPECT_EQ(d.SelectedType(), row.type);
        // For type 0 the stacked page is the editor itself, while the other controls may sit
        // deeper inside their page, so both relations are accepted.
        EXPECT_TRUE(d.Panels->currentWidget() == row.shown || d.Panels->currentWidget()->isAncestorOf(row.shown));
        EXPECT_EQ(d.SettingsFrame->title(), " " + QString::fromStdString(ActnData::GetActionTypeName(row.type)) + " ");
    }
    // The command name is read-only, so typing cannot change it and the pick button is the way to
    // fill it. The length limits count characters and also cut text that is set from code.
    EXPECT_EQ(d.CommandNameEdit->maxLength(), 100);
    EXPECT_TRUE(d.CommandNameEdit->isReadOnly());
    EXPECT_EQ(d.QuestionEdit->maxLength(), 250);
    EXPECT_EQ(d.ProgramPathEdit->maxLength(), 255);
    EXPECT_EQ(d.ProgramParamsEdit->maxLength(), 255);
}

// Follows macro code all the way round: typed text, compiled tail on OK, the stored record, then
// text again in a second dialog.
TEST_F(ActionDialog, MacroCodeIsCompiledStoredAndShownAgain)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    d.CodeEditor->setFocus();
    QTest::keyClicks(d.CodeEditor, "A = B + 1");
    // One Return key becomes the two characters CR LF in the code text, which is why the expected
    // strings below contain \r\n.
    QTest::keyClick(d.CodeEditor, Qt::Key_Return);
    QTest::keyClicks(d.CodeEditor, "CALL JOURNAL(\"done\")");
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    EXPECT_TRUE(YesNoDlg::Asked().empty());
    const TActionRecord stored = StoredAndReadBack(d.Action());
    EXPECT_EQ(stored.Type, 0);
    EXPECT_EQ(stored.Enabled, 1);
    EXPECT_TRUE(stored.Handler.empty());
    EXPECT_EQ(stored.Tail, Compiled("A = B + 1\r\nCALL JOURNAL(\"done\")"));

    // The tail holds just the compiled bytes and Handler is empty, so the second dialog has to
    // rebuild the text from those bytes alone.
    TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
    EXPECT_EQ(again.CodeEditor->Text(), "A = B + 1\r\nCALL JOURNAL(\"done\")");
}

TEST_F(ActionDialog, DamagedCodeShowsNoText)
{
    std::vector<uint8_t> code = Compiled("A = 1");
    // Cutting three bytes off the end leaves code that is incomplete but not empty. The
    // subtraction is unsigned, so the sample must compile to at least three bytes.
    code.resize(code.size() - 3);
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, WithTail(0, code));
    EXPECT_EQ(d.CodeEditor->Text(), "");
}

// A text that holds nothing but a remark counts as empty code. OK then offers to block the action:
// No leaves the dialog open, Yes accepts with Enabled at 0 and no tail.
TEST_F(ActionDialog, EmptyMacroCodeIsAskedAboutAndMayBeKeptDisabled)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    d.CodeEditor->SetText("REM только комментарий");
    ScriptedUi::TScript ui;
    // The answer has to be prepared before the click, because the question is raised and answered
    // inside click().
    AnswerYesNo(ui, YesNoDlg::mrNo);
    d.OkButton->click();
    EXPECT_FALSE(Accepted(d)) << "Нет keeps the dialog open";
    ASSERT_EQ(YesNoDlg::Asked().size(), 1u);
    EXPECT_EQ(YesNoDlg::Asked()[0], "Макрокод не может быть пустым. Заблокировать действие?");

    AnswerYesNo(ui, YesNoDlg::mrYes);
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    EXPECT_EQ(d.Action().Enabled, 0);
    EXPECT_FALSE(d.Action().HasTail());
}

// A compile error differs from empty code: it brings an error box and no yes/no question, so there
// is no way to accept the action as blocked. The text stays in the editor to be corrected.
TEST_F(ActionDialog, CodeThatDoesNotCompileKeepsTheDialogOpenWithItsText)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    d.CodeEditor->SetText("A = = 1");
    d.OkButton->click();
    EXPECT_FALSE(Accepted(d));
    EXPECT_TRUE(YesNoDlg::Asked().empty());
    const auto boxes = MsgBoxes::Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, MsgBoxes::TKind::Error);
    EXPECT_TRUE(QString::fromStdString(boxes[0].Text).startsWith(QStringLiteral("Ошибка в коде: ("))) << boxes[0].Text;
    EXPECT_EQ(d.CodeEditor->Text(), "A = = 1");
}

// OK on valid settings always turns the action on, so a record that came in with Enabled 0 leaves
// with 1. The word ARCVIEWER selects row 1 of the component list on opening.
TEST_F(ActionDialog, DisabledActionIsEnabledByOk)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr,
                            WithTail(4, ActnData::MakeNameBlock(4, "ARCVIEWER"), /*enabled*/ 0));
    EXPECT_EQ(d.SelectedType(), 4);
    EXPECT_EQ(d.ComponentList->currentRow(), 1);
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    EXPECT_EQ(d.Action().Enabled, 1);
}

TEST_F(ActionDialog, MacroCommandFromThePicker)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    ASSERT_TRUE(d.SelectType(1));
    // No command has been picked yet, so OK raises the empty-name question. No answer was prepared
    // for it, and the dialog is expected to stay open for the pick below.
    d.OkButton->click();
    EXPECT_EQ(YesNoDlg::Asked(),
              std::vector<std::string>{"Имя макрокоманды не может быть пустым. Заблокировать действие?"});
    EXPECT_FALSE(Accepted(d));

    // The pick returns a name with its argument in brackets. Just JOURNAL goes to the edit, yet
    // the argument must survive into the record, where it is checked further down.
    picks.QueuePick(HostUi::TPick::Command, "JOURNAL(привет)");
    QTest::mouseClick(d.CommandPickButton, Qt::LeftButton);
    EXPECT_EQ(d.CommandNameEdit->text(), QStringLiteral("JOURNAL"));
    EXPECT_FALSE(d.CommandDescription->text().isEmpty());
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    const TActionRecord stored = StoredAndReadBack(d.Action());
    // The size is asserted before the copy so that a short tail stops the test instead of being
    // read past its end.
    ASSERT_EQ(stored.Tail.size(), 269u);
    MLApi::TMacroCommand command;
    // The command is copied out of the byte vector into a proper structure rather than viewed in
    // place. Its argument is held in Cp1251, hence the conversion before comparing.
    std::memcpy(&command, stored.Tail.data(), sizeof command);
    EXPECT_STREQ(command.Head.Name, "JOURNAL");
    EXPECT_EQ(Cp1251::ToUtf8(command.Head.Argument), "привет");

    TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
    EXPECT_EQ(again.SelectedType(), 1);
    EXPECT_EQ(again.CommandNameEdit->text(), QStringLiteral("JOURNAL"));
    EXPECT_EQ(again.CommandDescription->text(), d.CommandDescription->text());
}

TEST_F(ActionDialog, ProjectEventFromThePicker)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    ASSERT_TRUE(d.SelectType(2));
    // The pick is queued before the click because the button asks for it at once, while the click
    // is being handled.
    picks.QueuePick(HostUi::TPick::Event, "START");
    QTest::mouseClick(d.EventPickButton, Qt::LeftButton);
    EXPECT_EQ(d.EventNameEdit->text(), QStringLiteral("START"));
    EXPECT_EQ(d.EventDescription->text(), QStringLiteral("Запуск насоса"));
    // Nothing chosen changes nothing.
    picks.QueuePick(HostUi::TPick::Event, std::nullopt);
    QTest::mouseClick(d.EventPickButton, Qt::LeftButton);
    EXPECT_EQ(d.EventNameEdit->text(), QStringLiteral("START"));
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    const TActionRecord stored = StoredAndReadBack(d.Action());
    EXPECT_EQ(stored.Type, 2);
    // The type is written twice, in the record and again inside the name block, and both must say
    // 2.
    EXPECT_EQ(NameBlock(stored).Type, 2);
    EXPECT_EQ(FixedText::ReadShort(NameBlock(stored).Name), "START");

    TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
    EXPECT_EQ(again.EventNameEdit->text(), QStringLiteral("START"));
    // No pick was made in this second dialog, so its description had to be filled while loading
    // the stored name.
    EXPECT_EQ(again.EventDescription->text(), QStringLiteral("Запуск насоса"));
}

// An event name missing from the project is still shown, with an empty description. Yes blocks the
// action but keeps its name block, unlike empty macro code, which ends up without a tail.
TEST_F(ActionDialog, EventThatTheProjectLacksIsReported)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, WithTail(2, ActnData::MakeNameBlock(2, "GONE")));
    EXPECT_EQ(d.EventNameEdit->text(), QStringLiteral("GONE"));
    EXPECT_TRUE(d.EventDescription->text().isEmpty());
    ScriptedUi::TScript ui;
    AnswerYesNo(ui, YesNoDlg::mrYes);
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    EXPECT_EQ(YesNoDlg::Asked(), std::vector<std::string>{"Событие с требуемым именем в проекте не "
                                                          "зарегистрировано. Заблокировать действие?"});
    EXPECT_EQ(d.Action().Enabled, 0);
    EXPECT_EQ(FixedText::ReadShort(NameBlock(d.Action()).Name), "GONE");
}

TEST_F(ActionDialog, SchemeFromThePickerAndTheProjectForms)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    ASSERT_TRUE(d.SelectType(3));
    d.OkButton->click();
    EXPECT_EQ(YesNoDlg::Asked(),
              std::vector<std::string>{"Имя мнемосхемы не может быть пустым. Заблокировать действие?"});

    ScriptedUi::TScript ui;
    // A handler is used here instead of a queued pick so that the owner window can be checked too.
    // It returns the name through the reference and true for a choice made. It captures d by
    // reference, which works because ui is declared after d and is destroyed first.
    ui.OnPick(HostUi::TPick::Scheme, [&d](QWidget* owner, std::string& name) {
        EXPECT_EQ(owner, &d);
        name = "main";
        return true;
    });
    QTest::mouseClick(d.SchemePickButton, Qt::LeftButton);
    EXPECT_EQ(d.SchemeNameEdit->text(), QStringLiteral("main"));
    // The screen-forms library knows the form; its file holds no title, so no description.
    EXPECT_TRUE(d.SchemeDescription->text().isEmpty()) << d.SchemeDescription->text().toStdString();
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    const TActionRecord stored = StoredAndReadBack(d.Action());
    EXPECT_EQ(NameBlock(stored).Type, 3);
    EXPECT_EQ(FixedText::ReadShort(NameBlock(stored).Name), "main");
}

// Components are stored as words, not as row numbers, so each row is followed to its word and
// back. Row 2, for example, stores GDBSELECT and must reopen on row 2. A fresh dialog for each row
// keeps the cases independent.
TEST_F(ActionDialog, ComponentsStoreTheirWords)
{
    const char* words[] = {"VARVIEWER", "ARCVIEWER", "GDBSELECT", "ALARMMNG"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(words[row]);
        TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
        ASSERT_TRUE(d.SelectType(4));
        d.ComponentList->setCurrentRow(row);
        d.OkButton->click();
        ASSERT_TRUE(Accepted(d));
        const TActionRecord stored = StoredAndReadBack(d.Action());
        EXPECT_EQ(NameBlock(stored).Type, 4);
        EXPECT_EQ(FixedText::ReadShort(NameBlock(stored).Name), words[row]);
        TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
        EXPECT_EQ(again.ComponentList->currentRow(), row);
    }
}

TEST_F(ActionDialog, ClosingActionsStoreWordQuestionAndFlag)
{
    struct TRow {
        uint8_t type;
        const char* word;
        bool noQuestion;
    };
    // These three types share one panel but store different words. The flag is set for one of
    // them, so both of its values pass through storage.
    const TRow rows[] = {{5, "CLOSE", false}, {9, "SHUTDOWN", true}, {10, "CLOSEDLG", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
        ASSERT_TRUE(d.SelectType(row.type));
        d.QuestionEdit->setText(QStringLiteral("Вы уверены?"));
        d.NoQuestionCheck->setChecked(row.noQuestion);
        d.OkButton->click();
        ASSERT_TRUE(Accepted(d));
        const TActionRecord stored = StoredAndReadBack(d.Action());
        const auto& block = NameBlock(stored);
        EXPECT_EQ(block.Type, row.type);
        EXPECT_EQ(FixedText::ReadShort(block.Name), row.word);
        // The question text is kept even when the flag says not to ask, as in the SHUTDOWN row.
        EXPECT_EQ(FixedText::ReadShort(block.Text), "Вы уверены?");
        // A set flag is stored as -1, not 1, so code that reads the block must not compare it with
        // 1. SHUTDOWN gives -1; CLOSE and CLOSEDLG give 0.
        EXPECT_EQ(block.NoQuestion, row.noQuestion ? -1 : 0);
        TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
        EXPECT_EQ(again.QuestionEdit->text(), QStringLiteral("Вы уверены?"));
        EXPECT_EQ(again.NoQuestionCheck->isChecked(), row.noQuestion);
    }
}

TEST_F(ActionDialog, ProgramPathAndParameters)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    ASSERT_TRUE(d.SelectType(6));
    QTest::keyClicks(d.ProgramPathEdit, "C:\\Tools\\report.exe");
    d.ProgramParamsEdit->setText(QStringLiteral("/day отчёт"));
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    const TActionRecord stored = StoredAndReadBack(d.Action());
    const auto& block = NameBlock(stored);
    // Name holds the fixed word RUN_APP for this type. The program goes to Path, and its
    // parameters go to Text, the same field that the closing actions use for their question.
    EXPECT_EQ(FixedText::ReadShort(block.Name), "RUN_APP");
    EXPECT_EQ(FixedText::ReadShort(block.Path), "C:\\Tools\\report.exe");
    EXPECT_EQ(FixedText::ReadShort(block.Text), "/day отчёт");
    TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
    EXPECT_EQ(again.ProgramPathEdit->text(), QStringLiteral("C:\\Tools\\report.exe"));
    EXPECT_EQ(again.ProgramParamsEdit->text(), QStringLiteral("/day отчёт"));
}

TEST_F(ActionDialog, ExtensionServiceWithItsParameterText)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    ASSERT_TRUE(d.SelectType(7));
    // A library is already selected when the dialog opens, but that is not enough: OK asks its
    // question until a service is chosen as well.
    d.OkButton->click();
    EXPECT_EQ(YesNoDlg::Asked(), std::vector<std::string>{"Вы не выбрали библиотеку расширений или сервис в этой "
                                                          "библиотеке.Заблокировать действие?"});
    EXPECT_FALSE(Accepted(d));

    d.LibraryList->setCurrentRow(0);
    d.ServiceList->setCurrentRow(1);
    d.ServiceParamsEdit->setPlainText("  period=5  ");
    // A double click on the service runs its setup on the parameter text.
    d.ServiceDoubleClicked(1);
    EXPECT_EQ(Calls().Setups, 1);
    // The setup receives the text with its outer spaces and adds to it, so trimming does not
    // happen at this stage.
    EXPECT_EQ(d.ServiceParamsEdit->toPlainText(), QStringLiteral("  period=5  ;setup"));
    // The text is put back so that the stored value depends on OK alone: "  period=5  " must
    // arrive as "period=5" in the block and in the reopened dialog.
    d.ServiceParamsEdit->setPlainText("  period=5  ");
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    const TActionRecord stored = StoredAndReadBack(d.Action());
    ASSERT_EQ(stored.Tail.size(), sizeof(ActnData::TServiceBlock));
    // This is a view into stored.Tail, not a copy, so stored must stay alive and unchanged while
    // block is used. The size check above makes the cast fit the data.
    const auto* block = reinterpret_cast<const ActnData::TServiceBlock*>(stored.Tail.data());
    EXPECT_EQ(block->Type, 7);
    // The word is the same fixed USER_DEFINE for a service action; the two GUIDs after it say
    // which library and which service.
    EXPECT_EQ(FixedText::ReadShort(block->Word), "USER_DEFINE");
    EXPECT_EQ(FixedText::ReadShort(block->Library), kLibraryGuid);
    EXPECT_EQ(FixedText::ReadShort(block->Service), kServiceGuid2);
    // Params is read as zero-ended text bounded by the field size, while the fields above it are
    // read with ReadShort.
    EXPECT_EQ(FixedText::ReadZ(block->Params, sizeof block->Params), "period=5");

    TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
    EXPECT_EQ(again.LibraryList->currentRow(), 0);
    EXPECT_EQ(again.ServiceList->currentRow(), 1);
    EXPECT_EQ(again.ServiceParamsEdit->toPlainText(), QStringLiteral("period=5"));
}

// A well-formed GUID that matches no library and a text that is no GUID at all lead to the same
// state. The type is kept, but nothing falls back to the first library as it does in a fresh
// dialog.
TEST_F(ActionDialog, ServiceOfALibraryNoLongerInstalledOpensWithNothingSelected)
{
    const struct {
        const char* name;
        std::string library;
    } rows[] = {{"unknown library", "{11111111-2222-3333-4444-555555555555}"}, {"no GUID", "not a guid"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TActionGeneralSetting d(nullptr, kEventCaption, nullptr,
                                WithTail(7, ActnData::MakeServiceBlock(row.library, kServiceGuid1, "x=1")));
        EXPECT_EQ(d.SelectedType(), 7);
        // Row -1 is Qt's value for no current row. The stored "x=1" is not shown either, since
        // there is no service it could belong to.
        EXPECT_EQ(d.LibraryList->currentRow(), -1);
        EXPECT_EQ(d.ServiceList->count(), 0);
        EXPECT_TRUE(d.ServiceParamsEdit->toPlainText().isEmpty());
    }
}

TEST_F(ActionDialog, ServiceParameterTextStopsAt4096Characters)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    // QPlainTextEdit has no length limit of its own, so the dialog has to cut the text itself,
    // also when it is set from code. Of 5000 characters the first 4096 stay and 904 are dropped.
    d.ServiceParamsEdit->setPlainText(QString(5000, QChar(u'я')));
    EXPECT_EQ(d.ServiceParamsEdit->toPlainText().size(), 4096);
}

TEST_F(ActionDialog, AboutBoxOfALibraryThatHasOne)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    d.LibraryDoubleClicked(0);
    EXPECT_EQ(Calls().About, 1);
    // Row 1 is the failing library, so the running count must stay at 1 after this double click.
    d.LibraryDoubleClicked(1);
    EXPECT_EQ(Calls().About, 1);
}

TEST_F(ActionDialog, PopupMenuEditedStoredAndReadBack)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    ASSERT_TRUE(d.SelectType(8));
    ScriptedUi::TScript ui;
    // If no editor opened, the checks inside the handler would never run and would not fail. This
    // flag makes that case visible.
    bool driven = false;
    // The handler is registered before the click, because the click does not return until the
    // modal editor closes. The ASSERT inside it leaves only the handler, not the test.
    ui.Drive([&driven](QWidget* modal) {
        driven = true;
        auto* editor = dynamic_cast<MenuClas::TMenuEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        // Each click adds one item, so two clicks give the count of 2 that is read back from the
        // stored tail.
        editor->MenuButton()->click();
        editor->MenuButton()->click();
        editor->OkButton()->click();
    });
    QTest::mouseClick(d.MenuEditButton, Qt::LeftButton);
    EXPECT_TRUE(driven);
    ASSERT_FALSE(d.WorkingMenu().empty());
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    const TActionRecord stored = StoredAndReadBack(d.Action());
    EXPECT_EQ(stored.Type, 8);
    EXPECT_EQ(stored.Tail, d.WorkingMenu());
    Stream::TMemoryStream stream;
    stream.Write(stored.Tail.data(), stored.Tail.size());
    // Writing leaves the position at the end of the data, so it goes back to 0 before the tree is
    // loaded.
    stream.SetPosition(0);
    MenuData::TMenuTree tree;
    ASSERT_TRUE(tree.LoadFromStream(&stream));
    EXPECT_EQ(tree.Count, 2);
    EXPECT_EQ(tree.GetCaption(0), "New menu item");

    // Cancelling the editor keeps the working menu.
    TActionGeneralSetting again(nullptr, kEventCaption, nullptr, stored);
    EXPECT_EQ(again.WorkingMenu(), stored.Tail);
    ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<MenuClas::TMenuEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Tree().Count, 2);
        // A third item is added just to be thrown away. Since the working menu is unchanged after
        // Cancel, the editor's changes must not reach it before OK.
        editor->MenuButton()->click();
        editor->CancelButton()->click();
    });
    again.EditMenu();
    EXPECT_EQ(again.WorkingMenu(), stored.Tail);
}

TEST_F(ActionDialog, CodeEditorMenuInsertsPickedNames)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    // The action pointers taken from this first call are used to the end of the test, which relies
    // on later CodeMenu calls keeping the same action objects.
    QMenu* menu = d.CodeMenu();
    const QList<QAction*> items = menu->actions();
    QStringList texts;
    // Separators are left out of the texts but still take an index in items. One sits at index 3,
    // so the three managers are items 4, 5 and 6.
    for (QAction* a : items)
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Удалить ", "Скопировать", "Вставить", "Менеджер переменных...",
                                  "Менеджер макрокоманд...", "Менеджер событий..."}));
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());

    picks.QueuePick(HostUi::TPick::Tags, "B");
    items[4]->trigger();
    // The inserted text is the bare name: the argument in brackets is dropped here, while the
    // macro command action keeps it in its record.
    picks.QueuePick(HostUi::TPick::Command, "TOGGLE(A)");
    items[5]->trigger();
    picks.QueuePick(HostUi::TPick::Event, "STOP");
    items[6]->trigger();
    picks.QueuePick(HostUi::TPick::Tags, std::nullopt);
    items[4]->trigger();
    // The names follow one another as B, TOGGLE and STOP; a new name does not replace the one
    // before it. The last pick chose nothing and adds nothing.
    EXPECT_EQ(d.CodeEditor->Text(), "BTOGGLESTOP");

    // The last inserted name is selected: copy and cut are offered, and paste brings it back.
    d.CodeMenu();
    ASSERT_TRUE(d.CodeEditor->HasSelection());
    EXPECT_TRUE(items[0]->isEnabled());
    // Despite its caption this action cuts rather than just deletes: the paste below depends on
    // the removed text.
    items[0]->trigger();
    EXPECT_EQ(d.CodeEditor->Text(), "BTOGGLE");
    d.CodeMenu();
    EXPECT_TRUE(items[2]->isEnabled());
    items[2]->trigger();
    EXPECT_EQ(d.CodeEditor->Text(), "BTOGGLESTOP");
}

TEST_F(ActionDialog, LockConditionOfAMenuItem)
{
    CondCtrl::TConditionsDecoder condition;
    condition.SetConditions("(A > 5)");
    TActionGeneralSetting d(nullptr, {"Действие для элемента меню (Пуск)", true}, &condition,
                            WithTail(4, ActnData::MakeNameBlock(4, "VARVIEWER")));
    ASSERT_TRUE(d.Pages->isTabVisible(d.Pages->indexOf(d.LockPage)));
    EXPECT_EQ(d.ConditionEditor->Text(), "(A > 5)");
    EXPECT_TRUE(d.ConditionEditor->KeyWords().HasWord("and"));
    EXPECT_TRUE(d.ConditionEditor->Remarks().HasWord("rem"));

    // Without brackets around each comparison this condition is rejected; the bracketed form used
    // in the next test passes with error code 0.
    d.ConditionEditor->SetText("A > 5 AND B < 3");
    ScriptedUi::TScript ui;
    AnswerYesNo(ui, YesNoDlg::mrNo);
    d.OkButton->click();
    EXPECT_FALSE(Accepted(d));
    EXPECT_EQ(YesNoDlg::Asked(), std::vector<std::string>{"Условие блокировки элемента записаны неверно. Код ошибки "
                                                          "-7. Принять ошибочные данные?"});
    // Yes has another meaning here than in the questions about the action: it accepts the faulty
    // condition exactly as typed instead of blocking anything.
    AnswerYesNo(ui, YesNoDlg::mrYes);
    d.OkButton->click();
    ASSERT_TRUE(Accepted(d));
    EXPECT_EQ(d.Condition()->Conditions(), "A > 5 AND B < 3");
    // The caller's condition is untouched until ExecuteActionSetting copies back.
    EXPECT_EQ(condition.Conditions(), "(A > 5)");
}

TEST_F(ActionDialog, ExecuteCopiesBackOnlyOnOk)
{
    CondCtrl::TConditionsDecoder condition;
    condition.SetConditions("(A > 5)");
    // The record starts disabled and with an old handler, so Cancel and OK leave visibly different
    // results: OK sets Enabled to 1, clears Handler and changes the name.
    TActionRecord action = WithTail(4, ActnData::MakeNameBlock(4, "VARVIEWER"), 0);
    action.Handler = "старый обработчик";

    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* d = dynamic_cast<TActionGeneralSetting*>(modal);
        ASSERT_NE(d, nullptr);
        d->ComponentList->setCurrentRow(2);
        d->ConditionEditor->SetText("(B < 3) AND (C = 0)");
        d->CancelButton->click();
    });
    // This call runs the dialog modally and returns after the handler has closed it. The same
    // edits are made in both runs, so the button alone decides whether they are copied back.
    EXPECT_FALSE(ActnGen::ExecuteActionSetting(nullptr, {"Меню", true}, &condition, action));
    EXPECT_EQ(FixedText::ReadShort(NameBlock(action).Name), "VARVIEWER");
    EXPECT_EQ(action.Enabled, 0);
    EXPECT_EQ(condition.Conditions(), "(A > 5)");

    ui.Drive([](QWidget* modal) {
        auto* d = dynamic_cast<TActionGeneralSetting*>(modal);
        ASSERT_NE(d, nullptr);
        d->ComponentList->setCurrentRow(2);
        d->ConditionEditor->SetText("(B < 3) AND (C = 0)");
        d->OkButton->click();
    });
    EXPECT_TRUE(ActnGen::ExecuteActionSetting(nullptr, {"Меню", true}, &condition, action));
    EXPECT_EQ(FixedText::ReadShort(NameBlock(action).Name), "GDBSELECT");
    EXPECT_EQ(action.Enabled, 1);
    EXPECT_TRUE(action.Handler.empty());
    EXPECT_EQ(condition.Conditions(), "(B < 3) AND (C = 0)");
    EXPECT_EQ(condition.LastError(), 0);
    // With B = 0 and C = 0, B < 3 and C = 0 both hold, so the copied condition evaluates to true.
    EXPECT_TRUE(condition.Result()) << "B = 0 and C = 0 in the test project";
}

TEST_F(ActionDialog, MenuEditorOpensTheActionSetupOfALeaf)
{
    // The hook is emptied first, so the dialog can open from the menu editor only if InstallHooks
    // really sets it.
    MenuClas::SetActionSettingProc({});
    ActnGen::InstallHooks();
    MenuData::TMenuTree tree;
    // The item text ends with a space, and the expected caption below has none before its closing
    // bracket, so the name is trimmed on the way.
    tree.AddItem(-1, "Пуск ");
    MenuClas::TMenuEditor editor(nullptr, tree);
    editor.SelectIndex(0);
    ScriptedUi::TScript ui;
    QString caption;
    // Starts as true so that the check below fails if the handler never runs.
    bool popupOffered = true;
    ui.Drive([&](QWidget* modal) {
        auto* d = dynamic_cast<TActionGeneralSetting*>(modal);
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        popupOffered = d->SelectType(ActnData::atPopupMenu);
        d->SelectType(ActnData::atShowComponent);
        d->OkButton->click();
    });
    editor.PropertiesButton()->click();
    EXPECT_EQ(caption, QStringLiteral("Действие для элемента меню (Пуск)"));
    EXPECT_FALSE(popupOffered);
    // The result is read from the editor's own tree, and the item data is tested for null before
    // its action is looked at.
    ASSERT_NE(editor.Tree().ItemData(0), nullptr);
    EXPECT_EQ(editor.Tree().ItemData(0)->Action.Type, ActnData::atShowComponent);
    EXPECT_EQ(editor.Tree().ItemData(0)->Action.Enabled, 1);
}

TEST_F(ActionDialog, HeaderBandIsTheDialogsGradient)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    d.show();
    // The band's picture is compared with the header's size, so the window has to be laid out and
    // on screen before it is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const Bitmap::TBitmap* picture = d.Header->Picture();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Image().size(), d.Header->size());
    // Style 2: white at the left edge, $E6DED9 (B=E6 G=DE R=D9) at the right edge.
    const int right = picture->Image().width() - 1;
    // The gradient runs from left to right, so one pixel row is enough, with exact colours
    // expected at both ends.
    EXPECT_EQ(picture->Image().pixelColor(0, 5), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(picture->Image().pixelColor(right, 5), QColor(0xD9, 0xDE, 0xE6));
    d.reject();
}

// "Помощь" shows its box over the dialog; the confirm button reads "Да" as in every other
// dialog of the library.
TEST_F(ActionDialog, HelpShowsTheInformationBox)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    EXPECT_EQ(d.OkButton->text(), "Да");
    // A fixed position and size give the check of the box's placement a definite window to measure
    // against.
    d.setGeometry(200, 150, 600, 420);
    d.show();
    ScriptedUi::TScript ui;
    ui.Drive([&](QWidget* box) {
        ShownOver::ExpectShownOver(box, &d);
        ShownOver::CloseBox(box);
    });
    d.HelpButton->click();
    // A count of zero shows that the handler was used; otherwise its placement checks would have
    // been skipped without a failure.
    EXPECT_EQ(ui.Pending(), 0u) << "the box was shown";
    const auto boxes = MsgBoxes::Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, MsgBoxes::TKind::Info);
    EXPECT_EQ(boxes[0].Caption, "Информация");
    EXPECT_EQ(boxes[0].Text, "Здесь будет происходить вызов справочной системы.");
}

TEST_F(ActionDialog, TypeListShowsEveryNameWholeAtTheDefaultSize)
{
    TActionGeneralSetting d(nullptr, kEventCaption, nullptr, TActionRecord{});
    d.show();
    // Item rectangles and scroll bar visibility depend on the finished layout, so the pending
    // events are handled before measuring.
    QApplication::processEvents();
    QListWidget* list = d.TypeList;
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "no scroll bar under the names";
    for (int i = 0; i < list->count(); ++i) {
        const QRect shown = list->visualItemRect(list->item(i));
        const int needed = list->fontMetrics().horizontalAdvance(list->item(i)->text());
        EXPECT_LE(needed, shown.width()) << list->item(i)->text().toStdString();
        // The width check alone is not enough: an item could be wide enough for its text and still
        // run past the visible area, so its right edge is checked as well.
        EXPECT_LE(shown.right(), list->viewport()->width()) << list->item(i)->text().toStdString();
    }
}

}  // namespace
}  // namespace ActDlgTest
