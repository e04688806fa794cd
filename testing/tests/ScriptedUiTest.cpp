// The host's answerer and the scripted one in its place: without a display nothing shows
// and nothing is confirmed; a script answers, drives and fails on what it was not told.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "core/HostUi.h"
#include "testing/ScriptedUi.h"

namespace {

using HostUi::TPick;
using ScriptedUi::TScript;

int32_t Box(MsgBoxes::TKind kind)
{
    return HostUi::Ui().AnswerBox(kind, "Заголовок", "Текст", nullptr);
}

TEST(HostUi, WithoutADisplayNothingShowsAndNothingIsConfirmed)
{
    // The tests run on the offscreen platform: the host's own answerer sees no display.
    HostUi::TUi& ui = HostUi::Ui();
    EXPECT_FALSE(ui.MayShowWindows());
    QDialog dialog;
    bool picked = false;
    EXPECT_FALSE(ui.RunDialog(dialog));
    EXPECT_FALSE(dialog.isVisible());
    std::string value = "before";
    EXPECT_FALSE(ui.Pick(TPick::OpenFile, nullptr, value, [&](std::string&) { return picked = true; }));
    EXPECT_FALSE(picked);
    EXPECT_EQ(value, "before");
    EXPECT_EQ(Box(MsgBoxes::TKind::Error), MsgBoxes::kYes);
    EXPECT_EQ(Box(MsgBoxes::TKind::Info), MsgBoxes::kYes);
    EXPECT_EQ(Box(MsgBoxes::TKind::Question), MsgBoxes::kNo);
}

TEST(HostUi, AScriptStandsInForItsScopeOnly)
{
    HostUi::TUi* host = &HostUi::Ui();
    {
        TScript outer;
        EXPECT_EQ(&HostUi::Ui(), &outer);
        {
            TScript inner;
            EXPECT_EQ(&HostUi::Ui(), &inner);
        }
        EXPECT_EQ(&HostUi::Ui(), &outer);
        EXPECT_TRUE(HostUi::Ui().MayShowWindows());
    }
    EXPECT_EQ(&HostUi::Ui(), host);
}

TEST(HostUi, QueuedActionsAnswerDialogsInOrderThenTheStandingOne)
{
    TScript ui;
    QDialog first;
    QDialog second;
    QDialog third;
    std::vector<QDialog*> seen;
    ui.Answer([&](QDialog& d) {
        seen.push_back(&d);
        return true;
    });
    ui.Answer([&](QDialog& d) {
        seen.push_back(&d);
        return false;
    });
    ui.AnswerEvery([&](QDialog& d) {
        seen.push_back(&d);
        return true;
    });
    EXPECT_TRUE(ui.RunDialog(first));
    EXPECT_FALSE(ui.RunDialog(second));
    EXPECT_TRUE(ui.RunDialog(third));
    EXPECT_EQ(seen, (std::vector<QDialog*>{&first, &second, &third}));
    EXPECT_EQ(ui.Pending(), 0u);
}

TEST(HostUi, ADriveWorksTheDialogInsideItsOwnLoop)
{
    TScript ui;
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    auto* ok = new QPushButton("Да", &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool wasShown = false;
    ui.Drive([&](QWidget* w) {
        wasShown = w->isVisible();
        edit->setText("42");
        ok->click();
    });
    EXPECT_TRUE(ui.RunDialog(dialog));
    EXPECT_TRUE(wasShown);
    EXPECT_EQ(edit->text(), "42");
}

TEST(HostUi, WhatTheScriptWasNotToldFailsTheTestAndNeverWaits)
{
    EXPECT_NONFATAL_FAILURE(
        {
            TScript ui;
            QDialog dialog;
            dialog.setWindowTitle("Свойства");
            EXPECT_FALSE(ui.RunDialog(dialog));
            EXPECT_EQ(ui.Unanswered(), 1);
        },
        "nothing answers: \"Свойства\"");
    EXPECT_NONFATAL_FAILURE(
        {
            TScript ui;
            ui.Answer<QMessageBox>([](QMessageBox&) { return true; });
            QDialog dialog;
            EXPECT_FALSE(ui.RunDialog(dialog));
        },
        "a dialog of another class came");
    EXPECT_NONFATAL_FAILURE(
        {
            TScript ui;
            ui.Drive([](QWidget*) {});
        },
        "never taken");
}

TEST(HostUi, BoxesTakeQueuedAnswersThenWhatADriveDoesThenTheUnseenAnswer)
{
    TScript ui;
    ui.AnswerBoxes({MsgBoxes::kNo, MsgBoxes::kYes});
    EXPECT_EQ(Box(MsgBoxes::TKind::Info), MsgBoxes::kNo);
    EXPECT_EQ(Box(MsgBoxes::TKind::Question), MsgBoxes::kYes);
    ui.Drive([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Текст");
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Да")
                button->click();
    });
    EXPECT_EQ(Box(MsgBoxes::TKind::Question), MsgBoxes::kYes);
    EXPECT_EQ(Box(MsgBoxes::TKind::Question), MsgBoxes::kNo);
    EXPECT_EQ(Box(MsgBoxes::TKind::Error), MsgBoxes::kYes);
}

TEST(HostUi, PicksTakeTheirKindsActionOrRunTheLibrarysOwnPicker)
{
    TScript ui;
    ui.OnPick(TPick::Tags, [](QWidget*, std::string& value) {
        value = "Level;Pump";
        return true;
    });
    std::string tags;
    EXPECT_TRUE(ui.Pick(TPick::Tags, nullptr, tags, {}));
    EXPECT_EQ(tags, "Level;Pump");

    std::string file = "old.txt";
    EXPECT_TRUE(ui.Pick(TPick::SaveFile, nullptr, file, [](std::string& v) {
        v = "new.txt";
        return true;
    }));
    EXPECT_EQ(file, "new.txt");
    EXPECT_EQ(ui.LastPickKind(), TPick::SaveFile);

    // Queued answers come first, in order, and are counted until taken.
    ui.QueuePick(TPick::OpenFile, "a.txt");
    ui.QueuePick(TPick::OpenFile, std::nullopt);
    EXPECT_EQ(ui.PendingPicks(), 2u);
    EXPECT_TRUE(ui.Pick(TPick::OpenFile, nullptr, file, {}));
    EXPECT_EQ(file, "a.txt");
    EXPECT_EQ(ui.PendingPicks(), 1u);
    EXPECT_FALSE(ui.Pick(TPick::OpenFile, nullptr, file, [](std::string&) { return true; }));
    EXPECT_EQ(ui.PendingPicks(), 0u);

    ui.SetWindows(false);
    EXPECT_FALSE(ui.MayShowWindows());
    EXPECT_FALSE(ui.Pick(TPick::Tags, nullptr, tags, {}));
    QDialog dialog;
    EXPECT_FALSE(ui.RunDialog(dialog));
    EXPECT_EQ(ui.Unanswered(), 0) << "a run without a display cancels; nothing is left unanswered";
}

}  // namespace
