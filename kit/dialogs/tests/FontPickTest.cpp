// The font pick with faces that are not installed here (Verdana, MS Sans Serif, Arial,
// Tahoma, Times New Roman: the faces the stored schemes and settings name): confirmed as it
// came it gives the font back whole, a change gives back that change only, and another
// face keeps the weight and slant shown.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QPushButton>

#include <functional>

#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/FontPick.h"
#include "testing/ScriptedUi.h"

namespace {

Canvas::TFont Font(const char* name, int points, uint8_t style, uint8_t charset = 1, Canvas::TColor colour = 0)
{
    Canvas::TFont f;
    f.Name = name;
    f.SetSize(points);
    f.Style = style;
    f.Charset = charset;
    f.Color = colour;
    return f;
}

void PressYes(QWidget* pick)
{
    for (QPushButton* b : pick->findChildren<QPushButton*>())
        if (b->text() == "Да") {
            b->click();
            return;
        }
    ADD_FAILURE() << "no \"Да\"";
}

// Selects text in the panel's list that holds it (face, style or size), as a click does.
void Select(QFontDialog* panel, const QString& text)
{
    for (QListView* list : panel->findChildren<QListView*>()) {
        QAbstractItemModel* model = list->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == text) {
                list->setCurrentIndex(model->index(row, 0));
                QCoreApplication::processEvents();
                return;
            }
    }
    ADD_FAILURE() << "nothing in the panel reads " << text.toStdString();
}

// Runs the pick on font with act inside it, then "Да"; the font handed back.
Canvas::TFont Pick(const Canvas::TFont& font, const std::function<void(FontPick::TFontPickDialog&)>& act)
{
    ScriptedUi::TScript ui;
    QWidget owner;
    owner.show();
    ui.Drive([&act](QWidget* modal) {
        auto* pick = dynamic_cast<FontPick::TFontPickDialog*>(modal);
        ASSERT_NE(pick, nullptr);
        act(*pick);
        PressYes(pick);
    });
    Canvas::TFont f = font;
    EXPECT_TRUE(FontPick::PickFont(&owner, f));
    return f;
}

TEST(FontPick, ConfirmedAsItCameGivesTheFontBackInTheStyleItShows)
{
    Canvas::TFont cellHeight = Font("Times New Roman", 10, 0);
    cellHeight.Height = 16;  // a cell height, which a size in points would not give back
    Canvas::TFont fixed = Font("Courier New", 10, Canvas::fsBold, 204, Canvas::clNavy);
    fixed.Pitch = Canvas::TFontPitch::Fixed;
    const struct {
        const char* Name;
        Canvas::TFont Font;
    } rows[] = {
        {"scale font saved plain", Font("Verdana", 8, 0, 1, 0)},
        {"chart caption bold", Font("Verdana", 9, Canvas::fsBold)},
        {"comment font of the value dialog", Font("MS Sans Serif", 8, 0, 204, Canvas::clWindowText)},
        {"italic underlined", Font("Arial", 10, Canvas::fsItalic | Canvas::fsUnderline, 0, Canvas::clRed)},
        {"all four styles",
         Font("Tahoma", 8, Canvas::fsBold | Canvas::fsItalic | Canvas::fsUnderline | Canvas::fsStrikeOut)},
        {"cell height", cellHeight},
        {"fixed pitch", fixed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        bool bold = false, italic = false;
        int size = 0;
        const Canvas::TFont back = Pick(row.Font, [&](FontPick::TFontPickDialog& pick) {
            bold = pick.Fonts->currentFont().bold();
            italic = pick.Fonts->currentFont().italic();
            size = pick.Fonts->currentFont().pointSize();
        });
        EXPECT_EQ(back, row.Font);
        EXPECT_EQ(bold, (row.Font.Style & Canvas::fsBold) != 0) << "the panel shows the font's weight";
        EXPECT_EQ(italic, (row.Font.Style & Canvas::fsItalic) != 0) << "and its slant";
        if (row.Font.Height < 0)
            EXPECT_EQ(size, row.Font.Size()) << "and its size";
    }
}

// The bold slanted style of the face the panel shows.
void SelectBoldSlanted(FontPick::TFontPickDialog& p)
{
    const QString face = p.Fonts->currentFont().family();
    for (const QString& style : QFontDatabase::styles(face)) {
        const QFont s = QFontDatabase::font(face, style, 9);
        if (s.bold() && s.italic() && !style.contains("Condensed")) {
            Select(p.Fonts, style);
            return;
        }
    }
    ADD_FAILURE() << "no bold slanted style of " << face.toStdString();
}

TEST(FontPick, AChangeGivesBackTheStoredFontWithThatChangeOnly)
{
    const Canvas::TFont plain = Font("Verdana", 8, 0, 1, 0);
    // Arial's stand-in (Liberation Sans) has all four styles wherever the tests run.
    const Canvas::TFont bold = Font("Arial", 9, Canvas::fsBold, 204, Canvas::clNavy);
    const auto with = [](Canvas::TFont f, const std::function<void(Canvas::TFont&)>& change) {
        change(f);
        return f;
    };
    const struct {
        const char* Name;
        Canvas::TFont Base;
        std::function<void(FontPick::TFontPickDialog&)> Act;
        Canvas::TFont Expected;
    } rows[] = {
        {"size", plain, [](FontPick::TFontPickDialog& p) { Select(p.Fonts, "12"); },
         with(plain, [](Canvas::TFont& f) { f.SetSize(12); })},
        {"slant added", bold, SelectBoldSlanted, with(bold, [](Canvas::TFont& f) { f.Style |= Canvas::fsItalic; })},
        {"underline", plain,
         [](FontPick::TFontPickDialog& p) {
             QFont f = p.Fonts->currentFont();
             f.setUnderline(true);
             p.Fonts->setCurrentFont(f);
         },
         with(plain, [](Canvas::TFont& f) { f.Style |= Canvas::fsUnderline; })},
        {"colour", plain, [](FontPick::TFontPickDialog& p) { p.Colour->SetColor(Canvas::clMaroon); },
         with(plain, [](Canvas::TFont& f) { f.Color = Canvas::clMaroon; })},
        {"another face, plain", plain, [](FontPick::TFontPickDialog& p) { Select(p.Fonts, "Liberation Serif"); },
         with(plain, [](Canvas::TFont& f) { f.Name = "Liberation Serif"; })},
        {"another face keeps the weight shown", bold,
         [](FontPick::TFontPickDialog& p) { Select(p.Fonts, "DejaVu Sans"); },
         with(bold, [](Canvas::TFont& f) { f.Name = "DejaVu Sans"; })},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Pick(row.Base, row.Act), row.Expected);
    }
}

TEST(FontPick, OpensAtTheFontAndChoosesNothingWithoutWindows)
{
    const Canvas::TFont font = Font("DejaVu Sans", 10, 0, 1, Canvas::clRed);
    ScriptedUi::TScript ui;
    QWidget owner;
    ui.Answer<FontPick::TFontPickDialog>([](FontPick::TFontPickDialog& pick) {
        EXPECT_EQ(pick.Fonts->currentFont().family(), "DejaVu Sans");
        EXPECT_EQ(pick.Fonts->currentFont().pointSize(), 10);
        EXPECT_EQ(pick.Colour->Color(), Canvas::clRed);
        return false;
    });
    Canvas::TFont f = font;
    EXPECT_FALSE(FontPick::PickFont(&owner, f));
    EXPECT_EQ(f, font);

    ui.SetWindows(false);
    EXPECT_FALSE(FontPick::PickFont(&owner, f));
    EXPECT_EQ(f, font);
    EXPECT_EQ(ui.Unanswered(), 0);
}

TEST(FontPick, TheCaptionIsTheStoredNameAndThePointSize)
{
    EXPECT_EQ(FontPick::Caption(Font("Verdana", 8, Canvas::fsBold)), "Verdana 8");
    EXPECT_EQ(FontPick::Caption(Font("MS Sans Serif", 10, 0)), "MS Sans Serif 10");
}

}  // namespace
