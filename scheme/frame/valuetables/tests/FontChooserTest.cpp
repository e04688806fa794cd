// The font chooser of the element dialogs: it opens at the font, only OK takes what the
// operator set, and without a display nothing opens.
#include <gtest/gtest.h>

#include <QFontDialog>

#include "scheme/frame/valuetables/FontChooser.h"
#include "testing/ScriptedUi.h"

namespace {

Canvas::TFont Start()
{
    Canvas::TFont font;
    font.Name = "DejaVu Sans";
    font.SetSize(10);
    return font;
}

TEST(FontChooser, OpensAtTheFontAndOnlyOkTakesTheChoice)
{
    ScriptedUi::TScript ui;
    Canvas::TFont font = Start();
    QFont set;
    ui.Drive([&set](QWidget* w) {
        auto* dialog = qobject_cast<QFontDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentFont().pointSize(), 10);
        QFont wanted = dialog->currentFont();
        wanted.setPointSize(14);
        wanted.setUnderline(true);
        wanted.setStrikeOut(true);
        dialog->setCurrentFont(wanted);
        set = dialog->currentFont();
        dialog->accept();
    });
    ASSERT_TRUE(FontChooser::ChooseFont(nullptr, font));
    EXPECT_EQ(font.Name, set.family().toStdString());
    EXPECT_EQ(font.Size(), 14);
    // The weight and slant are what the dialog's style list made of them.
    EXPECT_EQ(font.Style, (set.bold() ? Canvas::fsBold : 0) | (set.italic() ? Canvas::fsItalic : 0) |
                              Canvas::fsUnderline | Canvas::fsStrikeOut);
    EXPECT_EQ(FontChooser::FontCaption(font), set.family().toStdString() + " 14");

    const Canvas::TFont before = font;
    ui.Drive([](QWidget* w) {
        auto* dialog = qobject_cast<QFontDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QFont other = dialog->currentFont();
        other.setPointSize(30);
        dialog->setCurrentFont(other);
        dialog->reject();
    });
    EXPECT_FALSE(FontChooser::ChooseFont(nullptr, font));
    EXPECT_EQ(font, before);

    ui.SetWindows(false);
    EXPECT_FALSE(FontChooser::ChooseFont(nullptr, font));
    EXPECT_EQ(font, before);
}

}  // namespace
