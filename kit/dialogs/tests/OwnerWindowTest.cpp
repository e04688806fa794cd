// The owner windows of the libraries' services: a host's handle becomes the widget it
// stands for, the windows opened over it are its children (kept above it, centred on it),
// and a window whose place is the screen's centre stays there; the font pick shows the
// font's colour beside the font and hands it back only when confirmed.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QTest>

#include "kit/dialogs/AboutBox.h"
#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/FontPick.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/win/WidgetWindow.h"
#include "testing/ScriptedUi.h"

namespace {

// What a window shown over owner shows of its ownership, as the test reads it inside the
// window's own event loop.
struct TOwnership {
    QWidget* Parent = nullptr;
    bool Above = false;
    QPoint Offset;  // the window's centre from its owner's (or the screen's)
};

TOwnership Read(QWidget* shown, QWidget* owner)
{
    TOwnership o;
    o.Parent = shown->parentWidget();
    o.Above = shown->windowHandle() && owner->windowHandle() &&
              shown->windowHandle()->transientParent() == owner->windowHandle();
    o.Offset = shown->frameGeometry().center() - owner->frameGeometry().center();
    return o;
}

class OwnerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Owner.setWindowTitle("Хозяин");
        Owner.setGeometry(120, 90, 640, 480);
        Owner.show();
    }
    QWidget Owner;
};

TEST_F(OwnerWindowTest, AHandleBecomesItsWidgetAndOtherHandlesNone)
{
    const Win::HWND handle = WidgetWindow::HandleOf(&Owner);
    EXPECT_EQ(OwnerWindow::Resolve(handle), &Owner);
    EXPECT_EQ(OwnerWindow::Resolve(0), nullptr);
    const Win::HWND bare = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return 0; });
    EXPECT_EQ(OwnerWindow::Resolve(bare), nullptr) << "a window with no widget, like the host's";
    Win::DestroyWindowHandle(bare);

    // The frame's functions hand the service the widget.
    QWidget* runOwner = nullptr;
    QWidget* settingOwner = nullptr;
    const auto run = OwnerWindow::Run([&](QWidget* owner, const std::string& params) {
        runOwner = owner;
        return params == "text" ? 0 : -1;
    });
    const auto setting = OwnerWindow::Setting([&](QWidget* owner, std::string& params) {
        settingOwner = owner;
        params = "new";
        return 0;
    });
    EXPECT_EQ(run(handle, "text"), 0);
    std::string params = "old";
    EXPECT_EQ(setting(handle, params), 0);
    EXPECT_EQ(params, "new");
    EXPECT_EQ(runOwner, &Owner);
    EXPECT_EQ(settingOwner, &Owner);
}

// Two kinds of window over the owner's handle: a library's about box (centred on its owner)
// and a window that places itself in the screen's centre.
TEST_F(OwnerWindowTest, WindowsOverAHandleAreTheOwnersChildren)
{
    ScriptedUi::TScript ui;
    TOwnership about;
    ui.Drive([&](QWidget* shown) {
        EXPECT_EQ(shown->windowTitle(), "О библиотеке");
        about = Read(shown, &Owner);
        static_cast<QDialog*>(shown)->accept();
    });
    AboutBox::ShowLibraryAbout(WidgetWindow::HandleOf(&Owner), "О библиотеке", "Текст");
    EXPECT_EQ(about.Parent, &Owner);
    EXPECT_TRUE(about.Above) << "kept above its owner";
    EXPECT_LE(about.Offset.manhattanLength(), 2) << "centred on its owner";

    QDialog centred(OwnerWindow::Resolve(WidgetWindow::HandleOf(&Owner)));
    centred.setFixedSize(300, 200);
    OwnerWindow::CentreOnScreen(&centred);
    TOwnership screen;
    ui.Drive([&](QWidget* shown) {
        screen = Read(shown, &Owner);
        screen.Offset =
            shown->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        static_cast<QDialog*>(shown)->reject();
    });
    ui.RunDialog(centred);
    EXPECT_EQ(screen.Parent, &Owner);
    EXPECT_TRUE(screen.Above);
    EXPECT_LE(screen.Offset.manhattanLength(), 4) << "centred on the screen, not on its owner";

    // Without windows the about box does not show.
    ui.SetWindows(false);
    AboutBox::ShowLibraryAbout(WidgetWindow::HandleOf(&Owner), "О библиотеке", "Текст");
    EXPECT_EQ(ui.Unanswered(), 0);
}

// A dialog centred in its constructor and filled afterwards shows at another size: it is
// centred on the screen at the size it shows with.
TEST_F(OwnerWindowTest, AWindowThatGrowsAfterItWasCentredIsCentredAsItShows)
{
    ScriptedUi::TScript ui;
    QDialog centred(&Owner);
    OwnerWindow::CentreOnScreen(&centred);
    auto* layout = new QVBoxLayout(&centred);
    auto* filler = new QWidget(&centred);
    filler->setMinimumSize(520, 330);
    layout->addWidget(filler);
    QPoint offset(1000, 1000);
    ui.Drive([&](QWidget* shown) {
        offset = shown->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        static_cast<QDialog*>(shown)->reject();
    });
    ui.RunDialog(centred);
    EXPECT_LE(offset.manhattanLength(), 4) << "centred on the screen at its shown size (its frame aside)";
}

TEST_F(OwnerWindowTest, TheFontPickKeepsAndChangesTheColour)
{
    Canvas::TFont font;
    font.Name = "Arial";
    font.SetSize(10);
    font.Color = Canvas::clRed;
    font.Charset = 204;
    ScriptedUi::TScript ui;

    // Cancelled: nothing changes, whatever was chosen inside.
    ui.Answer<FontPick::TFontPickDialog>([](FontPick::TFontPickDialog& pick) {
        pick.Colour->SetColor(Canvas::clBlue);
        return false;
    });
    Canvas::TFont kept = font;
    EXPECT_FALSE(FontPick::PickFont(&Owner, kept));
    EXPECT_EQ(kept, font);

    // Confirmed: opened on the font and its colour, over its owner; the face left alone
    // keeps its name, the colour button's choice is the font's colour.
    TOwnership shown;
    ui.Drive([&](QWidget* modal) {
        auto* pick = dynamic_cast<FontPick::TFontPickDialog*>(modal);
        ASSERT_NE(pick, nullptr);
        shown = Read(pick, &Owner);
        EXPECT_EQ(pick->windowTitle(), "Шрифт");
        EXPECT_EQ(pick->Colour->Color(), Canvas::clRed);
        EXPECT_EQ(pick->Fonts->currentFont().pointSize(), 10);
        EXPECT_TRUE(pick->Fonts->isVisibleTo(pick)) << "the font panel is part of the pick";
        QFont underlined = pick->Fonts->currentFont();
        underlined.setPointSize(14);
        underlined.setUnderline(true);
        pick->Fonts->setCurrentFont(underlined);
        QLineEdit* sample = nullptr;
        for (QLineEdit* edit : pick->Fonts->findChildren<QLineEdit*>())
            if (qobject_cast<QGroupBox*>(edit->parentWidget()))
                sample = edit;
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->palette().color(QPalette::Text), QColor(255, 0, 0)) << "the sample in the font's colour";
        pick->Colour->Button->click();
        EXPECT_EQ(sample->palette().color(QPalette::Text), QColor(0, 0x80, 0)) << "and in the one picked";
        for (QPushButton* b : pick->findChildren<QPushButton*>())
            if (b->text() == "Да")
                b->click();
    });
    ui.Answer<QColorDialog>([](QColorDialog& colours) {
        EXPECT_EQ(colours.currentColor(), QColor(255, 0, 0)) << "the colour dialog opens on the font's colour";
        colours.setCurrentColor(QColor(0, 0x80, 0));
        return true;
    });
    Canvas::TFont chosen = font;
    ASSERT_TRUE(FontPick::PickFont(&Owner, chosen));
    EXPECT_EQ(shown.Parent, &Owner);
    EXPECT_TRUE(shown.Above);
    EXPECT_EQ(chosen.Name, "Arial");
    EXPECT_EQ(chosen.Size(), 14);
    EXPECT_EQ(chosen.Style, Canvas::fsUnderline);
    EXPECT_EQ(chosen.Color, Canvas::RGB(0, 0x80, 0));
    EXPECT_EQ(chosen.Charset, 204) << "what the pick does not show stays";

    // Escape in the font panel cancels the whole pick.
    ui.Drive([](QWidget* modal) {
        auto* pick = dynamic_cast<FontPick::TFontPickDialog*>(modal);
        ASSERT_NE(pick, nullptr);
        pick->Colour->SetColor(Canvas::clBlue);
        QTest::keyClick(pick->Fonts, Qt::Key_Escape);
        EXPECT_FALSE(pick->isVisible());
    });
    Canvas::TFont escaped = chosen;
    EXPECT_FALSE(FontPick::PickFont(&Owner, escaped));
    EXPECT_EQ(escaped, chosen);

    // A test or a host may answer the pick itself.
    ui.OnFontPick([](QWidget* owner, Canvas::TFont& f) {
        EXPECT_NE(owner, nullptr);
        f.Color = Canvas::clNavy;
        return true;
    });
    ASSERT_TRUE(FontPick::PickFont(&Owner, chosen));
    EXPECT_EQ(chosen.Color, Canvas::clNavy);
}

}  // namespace
