#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "scheme/frame/dialogs/YesNoDlg.h"
#include "testing/ScriptedUi.h"

namespace {

using YesNoDlg::TSaveSchemeDlg;

// Runs the dialog modally and drives it, once it is up, through drive(); its modal result.
int ExecDriven(TSaveSchemeDlg& dialog, const std::function<void(TSaveSchemeDlg&)>& drive)
{
    ScriptedUi::TScript ui;
    bool driven = false;
    ui.Drive([&](QWidget* w) {
        EXPECT_EQ(w, &dialog);
        EXPECT_TRUE(dialog.isVisible());
        driven = true;
        drive(dialog);
    });
    ui.RunDialog(dialog);
    EXPECT_TRUE(driven) << "the dialog did not come up";
    return dialog.result();
}

// Answers the next question by clicking the button, after noting its message.
void AnswerBy(ScriptedUi::TScript& ui, QPushButton* TSaveSchemeDlg::*button, QString* message = nullptr)
{
    ui.Answer<TSaveSchemeDlg>([button, message](TSaveSchemeDlg& d) {
        if (message)
            *message = d.MessageLabel->text();
        (d.*button)->click();
        return true;
    });
}

TEST(YesNoDialog, LayoutAndButtons)
{
    TSaveSchemeDlg dialog(nullptr);
    dialog.SetMessage("Сохранить изменения?");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Внимание"));
    EXPECT_EQ(dialog.MessageLabel->text(), QStringLiteral("Сохранить изменения?"));
    EXPECT_TRUE(dialog.MessageLabel->wordWrap());
    EXPECT_TRUE(dialog.MessageLabel->alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(dialog.Picture->pixmap().isNull());
    EXPECT_EQ(dialog.YesButton->text(), QStringLiteral("Да"));
    EXPECT_EQ(dialog.NoButton->text(), QStringLiteral("Нет"));
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("Отмена"));
    EXPECT_TRUE(dialog.YesButton->isDefault());
    EXPECT_TRUE(dialog.CancelButton->isHidden());
}

TEST(YesNoDialog, ModalResultsOfButtonsAndKeys)
{
    struct TCase {
        const char* name;
        std::function<void(TSaveSchemeDlg&)> drive;
        int result;
    };
    const TCase cases[] = {
        {"Да clicked", [](TSaveSchemeDlg& d) { QTest::mouseClick(d.YesButton, Qt::LeftButton); }, 6},
        {"Нет clicked", [](TSaveSchemeDlg& d) { QTest::mouseClick(d.NoButton, Qt::LeftButton); }, 7},
        {"Escape", [](TSaveSchemeDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 7},
        {"Enter takes the default button", [](TSaveSchemeDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, 6},
        {"closed by the frame", [](TSaveSchemeDlg& d) { d.close(); }, 7},
        {"the hidden third button", [](TSaveSchemeDlg& d) { d.CancelButton->click(); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSaveSchemeDlg dialog(nullptr);
        dialog.SetMessage("?");
        EXPECT_EQ(ExecDriven(dialog, c.drive), c.result);
    }
}

class AskYesNoTest : public testing::Test {
protected:
    void SetUp() override { YesNoDlg::ClearAsked(); }
};

TEST_F(AskYesNoTest, TheAnswerIsTheButtonThatClosedTheQuestion)
{
    ScriptedUi::TScript ui;
    QString first, second;
    AnswerBy(ui, &TSaveSchemeDlg::YesButton, &first);
    AnswerBy(ui, &TSaveSchemeDlg::NoButton, &second);
    EXPECT_EQ(YesNoDlg::AskYesNo(nullptr, "первый"), 6);
    EXPECT_EQ(YesNoDlg::AskYesNo(nullptr, "второй"), 7);
    EXPECT_EQ(first, "первый");
    EXPECT_EQ(second, "второй");
    EXPECT_EQ(YesNoDlg::Asked(), (std::vector<std::string>{"первый", "второй"}));

    // A question that nothing closed confirms nothing.
    ui.Answer([](QDialog&) { return true; });
    EXPECT_EQ(YesNoDlg::AskYesNo(nullptr, "третий"), YesNoDlg::mrNo);
}

TEST_F(AskYesNoTest, WithoutDisplayNobodyConfirms)
{
    // The offscreen platform is no interactive display: nothing comes up, the answer is "Нет".
    bool shown = false;
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    EXPECT_EQ(YesNoDlg::AskYesNo(nullptr, "Удалить?"), YesNoDlg::mrNo);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(AskYesNoTest, MessageIsCutTo255Characters)
{
    const std::string longText = QString(300, QChar(u'Ж')).toStdString();
    ScriptedUi::TScript ui;
    QString shown;
    AnswerBy(ui, &TSaveSchemeDlg::YesButton, &shown);
    YesNoDlg::AskYesNo(nullptr, longText);
    ASSERT_EQ(YesNoDlg::Asked().size(), 1u);
    EXPECT_EQ(QString::fromStdString(YesNoDlg::Asked()[0]), QString(255, QChar(u'Ж')));
    EXPECT_EQ(shown, QString(255, QChar(u'Ж')));
}

}  // namespace
