#include "kit/dialogs/MessageBoxes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "testing/ScriptedUi.h"

using MessageBoxes::TMessageBoxDialog;

namespace {

enum class TAction { ClickYes, ClickNo, Escape, Close };

struct TBoxRow {
    const char* Name;
    bool Error;
    bool TwoButtons;
    TAction Action;
    int Expected;
};

struct TSeen {
    bool Found = false;
    QString Caption;
    QString Message;
    bool NoVisible = false;
    QRect Yes;
    QImage Picture;
    QSize Size;
};

int ShowAndAnswer(const TBoxRow& row, TSeen& seen, const std::string& message = "Текст сообщения")
{
    ScriptedUi::TScript ui;
    ui.Drive([&seen, action = row.Action](QWidget* w) {
        auto* box = dynamic_cast<TMessageBoxDialog*>(w);
        if (!box)
            return;
        seen.Found = true;
        seen.Caption = box->windowTitle();
        seen.Message = box->Message->text();
        seen.NoVisible = box->NoButton->isVisible();
        seen.Yes = box->YesButton->geometry();
        seen.Picture = box->Picture->pixmap().toImage();
        seen.Size = box->size();
        switch (action) {
        case TAction::ClickYes:
            QTest::mouseClick(box->YesButton, Qt::LeftButton);
            break;
        case TAction::ClickNo:
            QTest::mouseClick(box->NoButton, Qt::LeftButton);
            break;
        case TAction::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case TAction::Close:
            box->close();
            break;
        }
    });
    return row.Error ? MessageBoxes::ShowErrorMessageBox(nullptr, "Заголовок", message, row.TwoButtons)
                     : MessageBoxes::ShowInformationMessageBox(nullptr, "Заголовок", message, row.TwoButtons);
}

}  // namespace

TEST(MessageBoxes, AnswersAndButtons)
{
    const TBoxRow rows[] = {
        {"error, yes", true, true, TAction::ClickYes, 1},
        {"error, no", true, true, TAction::ClickNo, 2},
        {"error, escape", true, true, TAction::Escape, 2},
        {"info, one button, yes", false, false, TAction::ClickYes, 1},
        {"info, one button, escape", false, false, TAction::Escape, 2},
        {"info, one button, closed", false, false, TAction::Close, 2},
        {"info, two buttons, no", false, true, TAction::ClickNo, 2},
    };
    for (const TBoxRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TSeen seen;
        EXPECT_EQ(ShowAndAnswer(row, seen), row.Expected);
        ASSERT_TRUE(seen.Found);
        EXPECT_EQ(seen.Caption, QStringLiteral("Заголовок"));
        EXPECT_EQ(seen.Message, QStringLiteral("Текст сообщения"));
        EXPECT_EQ(seen.NoVisible, row.TwoButtons);
        EXPECT_EQ(seen.Yes.size(), QSize(75, 22));
        // One button: centred, (351 - 75) / 2 = 138.
        if (!row.TwoButtons) {
            EXPECT_EQ(seen.Yes.left(), 138);
        }
        EXPECT_EQ(seen.Picture.size(), QSize(65, 73));
    }
}

TEST(MessageBoxes, EnterAnswersYes)
{
    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(MessageBoxes::ShowErrorMessageBox(nullptr, "x", "y", true), 1);
}

TEST(MessageBoxes, ErrorAndInformationShowDifferentPictures)
{
    TSeen error, info;
    ShowAndAnswer({"error", true, false, TAction::ClickYes, 1}, error);
    ShowAndAnswer({"info", false, false, TAction::ClickYes, 1}, info);
    EXPECT_NE(error.Picture, info.Picture);
}

TEST(MessageBoxes, LongMessageWrapsAndTheBoxKeepsItsSize)
{
    TMessageBoxDialog box(nullptr);
    std::string message;
    for (int i = 0; i < 12; ++i)
        message += "Очень длинное сообщение об ошибке ";
    box.Prepare(TMessageBoxDialog::TKind::Error, "Ошибка", message, false);
    box.show();
    QApplication::processEvents();
    EXPECT_TRUE(box.Message->wordWrap());
    EXPECT_EQ(box.Message->size(), QSize(241, 65));
    EXPECT_EQ(box.size(), QSize(351, 129));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Ошибка"));
    box.close();
}

TEST(MessageBoxes, DefaultCaption)
{
    TMessageBoxDialog box(nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Внимание"));
    EXPECT_TRUE(box.YesButton->isDefault());
}
