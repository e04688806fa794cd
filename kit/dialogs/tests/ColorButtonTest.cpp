#include <gtest/gtest.h>

#include <QColorDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "kit/dialogs/ColorButton.h"
#include "testing/ScriptedUi.h"

namespace {

using ColorButton::TColorButton;

// The colour dialog opens on the button's colour, is set to `pick` and confirmed or not.
void AnswerColour(ScriptedUi::TScript& ui, Canvas::TColor opensOn, QColor pick, bool confirmed)
{
    ui.Answer<QColorDialog>([=](QColorDialog& dialog) {
        EXPECT_EQ(dialog.currentColor(), Canvas::ToQColor(opensOn)) << "the dialog opens on the current colour";
        dialog.setCurrentColor(pick);
        return confirmed;
    });
}

TEST(ColorButton, TheButtonTakesOnlyAConfirmedColourAndShowsIt)
{
    struct TCase {
        const char* Name;
        ColorButton::TLook Look;
    };
    const TCase cases[] = {{"captioned", ColorButton::Captioned("Изменить...")},
                           {"labelled", ColorButton::Labelled("Цвет:")},
                           {"plain", ColorButton::Plain()},
                           {"painted", ColorButton::Painted("Цвет окна")},
                           {"swatched", ColorButton::Swatched("Цвет линии")}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedUi::TScript ui;
        TColorButton button(nullptr, c.Look, Canvas::RGB(1, 2, 3));
        int changes = 0;
        button.OnChanged = [&changes] { ++changes; };
        AnswerColour(ui, Canvas::RGB(1, 2, 3), QColor(0x40, 0x80, 0xC0), false);
        button.Button->click();
        EXPECT_EQ(button.Color(), Canvas::RGB(1, 2, 3)) << "cancelled";
        EXPECT_EQ(changes, 0) << "a cancel changes nothing";

        AnswerColour(ui, Canvas::RGB(1, 2, 3), QColor(0x40, 0x80, 0xC0), true);
        button.Button->click();
        EXPECT_EQ(button.Color(), Canvas::RGB(0x40, 0x80, 0xC0));
        EXPECT_EQ(changes, 1);
        if (c.Look.SwatchIcon) {
            const QImage swatch = button.Button->icon().pixmap(16, 12).toImage();
            EXPECT_EQ(swatch.pixelColor(8, 6), QColor(0x40, 0x80, 0xC0));
        } else {
            const QString shown = button.Panel ? button.Panel->styleSheet() : button.Button->styleSheet();
            EXPECT_TRUE(shown.contains(QStringLiteral("#4080c0"))) << shown.toStdString();
        }
        button.SetColor(Canvas::clBlack);
        EXPECT_EQ(changes, 1) << "only a pick through the button is a change";
    }
}

TEST(ColorButton, ADoubleClickOnThePanelAnswersOnlyWhereTheDialogAsks)
{
    ScriptedUi::TScript ui;
    TColorButton captioned(nullptr, ColorButton::Captioned("..."), Canvas::clBlack);
    QTest::mouseDClick(captioned.Panel, Qt::LeftButton);
    EXPECT_EQ(captioned.Color(), Canvas::clBlack) << "no dialog: a double click is not asked for";

    captioned.AnswerDoubleClick();
    AnswerColour(ui, Canvas::clBlack, Qt::red, true);
    QTest::mouseDClick(captioned.Panel, Qt::LeftButton);
    EXPECT_EQ(captioned.Color(), Canvas::RGB(255, 0, 0));

    TColorButton labelled(nullptr, ColorButton::Labelled("Цвет:"), Canvas::clBlack);
    AnswerColour(ui, Canvas::clBlack, Qt::green, true);
    QTest::mouseDClick(labelled.Panel, Qt::LeftButton);
    EXPECT_EQ(labelled.Color(), Canvas::RGB(0, 255, 0)) << "the controls' panels answer from the start";

    labelled.Button->setEnabled(false);
    QTest::mouseDClick(labelled.Panel, Qt::LeftButton);
    EXPECT_EQ(labelled.Color(), Canvas::RGB(0, 255, 0)) << "a disabled button's panel opens nothing";
}

}  // namespace
