// The picture chooser of the element dialogs: with a test chooser the number-of-states
// question follows its answer; without a display nothing opens; the operator's chooser
// asks the question before it closes and stays open on a cancelled question or a file
// that is no picture.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "scheme/frame/valuetables/CountDlg.h"
#include "scheme/frame/valuetables/StripChooser.h"
#include "scheme/frame/valuetables/tests/TableDialogKit.h"

namespace {

// What the number-of-states question saw, and how it was answered.
struct TQuestion {
    bool Asked = false;
    int Minimum = 0;
    QSize Picture;
};

// Answers the next question with count (0: cancel) and notes what it showed.
void AnswerQuestion(ScriptedUi::TScript& ui, TQuestion& seen, int count)
{
    ui.Drive([&seen, count](QWidget* w) {
        auto* ask = dynamic_cast<CountDlg::TBitmapCountDialog*>(w);
        if (!ask) {
            ADD_FAILURE() << "no number-of-states question";
            if (w)
                w->close();
            return;
        }
        seen.Asked = true;
        seen.Minimum = ask->CountSpinEdit->minimum();
        seen.Picture = ask->ImageView->pixmap().size();
        ask->CountSpinEdit->setValue(count);
        count > 0 ? ask->accept() : ask->reject();
    });
}

class StripChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Bitmap::TBitmap four(40, 10);
        four.SaveToFile(Dir.Path("four.bmp"));
        Dir.Write("junk.bmp", "not a picture");
    }
    TableTest::TTempDir Dir;
    TableTest::TBoxes Boxes;
};

TEST_F(StripChooserTest, WithATestChooserTheQuestionFollowsItsAnswer)
{
    struct TRow {
        const char* Name;
        const char* File;  // the chooser's answer, relative to the folder; "" = cancelled
        int Answer;        // the question's answer: 0 cancels; -1 = no question expected
        int MinCount;
        bool Chosen;
        bool ErrorBox;
    };
    const TRow rows[] = {
        {"the chooser cancelled", "", -1, 2, false, false},
        {"a file that is no picture", "junk.bmp", -1, 2, false, true},
        {"the question cancelled", "four.bmp", 0, 2, false, false},
        {"four states confirmed", "four.bmp", 4, 2, true, false},
        {"the control dialogs' minimum of one", "four.bmp", 1, 1, true, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        ScriptedUi::TScript ui;
        MsgBoxes::ClearLog();
        const std::string answer = *row.File ? Dir.Path(row.File) : std::string();
        ui.OnPick(HostUi::TPick::OpenFile, [&](QWidget*, std::string& file) {
            file = answer;
            return !answer.empty();
        });
        TQuestion question;
        if (row.Answer >= 0)
            AnswerQuestion(ui, question, row.Answer);
        StripChooser::TChosenStrip chosen{"before", Bitmap::TBitmap(), 7};
        const bool result = StripChooser::ChooseStrip(nullptr, "Загрузить...", chosen, row.MinCount, "Bitmaps (*.bmp)");

        EXPECT_EQ(result, row.Chosen);
        EXPECT_EQ(ui.LastPickHint().Title, "Загрузить...");
        EXPECT_EQ(ui.LastPickHint().Filter, "Bitmaps (*.bmp)");
        EXPECT_EQ(question.Asked, row.Answer >= 0);
        if (question.Asked) {
            EXPECT_EQ(question.Minimum, row.MinCount);
            EXPECT_EQ(question.Picture, QSize(40, 10));
        }
        if (row.Chosen) {
            EXPECT_EQ(chosen.File, answer);
            EXPECT_EQ(chosen.Count, row.Answer);
            EXPECT_EQ(chosen.Picture.Width(), 40);
            EXPECT_EQ(chosen.Picture.Height(), 10);
        } else {
            EXPECT_EQ(chosen.File, "before") << "a cancelled choice changes nothing";
            EXPECT_EQ(chosen.Count, 7);
        }
        const auto boxes = Boxes.Shown();
        ASSERT_EQ(boxes.size(), row.ErrorBox ? 1u : 0u);
        if (row.ErrorBox) {
            EXPECT_EQ(boxes[0].Kind, MsgBoxes::TKind::Error);
            EXPECT_EQ(boxes[0].Text, "Картинка не читается: " + answer);
        }
    }
}

TEST_F(StripChooserTest, WithoutADisplayNothingOpensAndNothingIsChosen)
{
    ScriptedUi::TScript ui;
    ui.SetWindows(false);
    StripChooser::TChosenStrip chosen;
    // Returning at all shows that no chooser waited for an operator.
    EXPECT_FALSE(StripChooser::ChooseStrip(nullptr, "Загрузить...", chosen));
    EXPECT_TRUE(chosen.File.empty());
    EXPECT_EQ(StripChooser::ChoosePictureFile(nullptr, "Загрузить логотип..."), "");

    // A plain picture choice asks no question: the answer as it stands.
    ui.SetWindows(true);
    ui.OnPick(HostUi::TPick::OpenFile, [this](QWidget*, std::string& file) {
        file = Dir.Path("four.bmp");
        return true;
    });
    EXPECT_EQ(StripChooser::ChoosePictureFile(nullptr, "Загрузить логотип..."), Dir.Path("four.bmp"));
    EXPECT_EQ(ui.LastPickHint().Title, "Загрузить логотип...");
    EXPECT_EQ(ui.LastPickHint().Filter, "Bitmaps (*.bmp)") << "BMP only";
    EXPECT_TRUE(Boxes.Shown().empty());
}

// The operator's chooser: the question comes while the chooser is open, a cancelled
// question or a file that is no picture leaves the chooser open, and only the question's
// OK closes it.
TEST_F(StripChooserTest, TheStatesAreAskedBeforeTheChooserCloses)
{
    ScriptedUi::TScript ui;
    TQuestion question;
    bool openAfterJunk = false, openAfterCancel = false, openAfterOk = true;
    ui.Drive([&](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        if (!chooser) {
            ADD_FAILURE() << "no file chooser";
            if (w)
                w->close();
            return;
        }
        EXPECT_EQ(chooser->windowTitle(), "Загрузить изображение...");
        EXPECT_EQ(chooser->nameFilters().join(";;").toStdString(), "Bitmaps (*.bmp)");
        // The chooser lists a folder on a thread of its own; the list arriving after a
        // file was picked would change the pick, so the folder is listed first.
        auto* model = chooser->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        chooser->setDirectory(QString::fromStdString(Dir.Path("")));
        for (int waited = 0; model->rowCount(model->index(model->rootPath())) < 2 && waited < 100; ++waited)
            loaded.wait(100);
        // The operator types the name: picking it in the list would depend on where the
        // focus is.
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QDialog* confirm = chooser;  // the chooser's "Открыть"
        ui.AnswerBoxes({1});
        name->setText(QString::fromStdString(Dir.Path("junk.bmp")));
        confirm->accept();
        openAfterJunk = chooser->isVisible();

        name->setText(QString::fromStdString(Dir.Path("four.bmp")));
        AnswerQuestion(ui, question, 0);
        confirm->accept();
        openAfterCancel = chooser->isVisible();

        AnswerQuestion(ui, question, 4);
        confirm->accept();
        openAfterOk = chooser->isVisible();
        if (openAfterOk)
            chooser->reject();
    });
    StripChooser::TChosenStrip chosen;
    const bool result = StripChooser::ChooseStrip(nullptr, "Загрузить изображение...", chosen, 1);

    EXPECT_TRUE(openAfterJunk);
    const auto boxes = Boxes.Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, MsgBoxes::TKind::Error);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_FALSE(openAfterOk);
    EXPECT_EQ(question.Minimum, 1);
    EXPECT_EQ(question.Picture, QSize(40, 10));
    ASSERT_TRUE(result);
    EXPECT_EQ(chosen.File, Dir.Path("four.bmp"));
    EXPECT_EQ(chosen.Count, 4);
    EXPECT_EQ(chosen.Picture.Width(), 40);
}

}  // namespace

// The box of a picture that cannot be read shows over the dialog that asked for it.
TEST_F(StripChooserTest, TheErrorBoxShowsOverItsOwnersWindow)
{
    ScriptedUi::TScript ui;
    QDialog owner;
    QLineEdit field(&owner);
    owner.show();
    ui.AnswerBoxes({MsgBoxes::kYes});
    StripChooser::ErrorBox(&field, "Картинка не читается: strip.bmp");
    EXPECT_EQ(ui.LastBoxOwner(), &owner);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Картинка не читается: strip.bmp");
}
