// Every element's property dialog, walked button by button: each font choice is the kit's
// font pick (never Qt's bare font dialog), and the colour chosen in it is what the element
// stores once the dialog is confirmed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/FontPick.h"
#include "platform/canvas/Bitmap.h"
#include "platform/data/Stream.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/tests/DemoSchemeFixture.h"
#include "testing/ScriptedUi.h"

namespace {

using ElementFonts = DemoSchemeFixture::TDemoSchemeTest;

// A colour no default of any element has.
constexpr Canvas::TColor kInk = 0x123456;

bool Closes(const QAbstractButton* b)
{
    static const std::set<QString> closing = {"Да", "Принять", "OK", "Отмена", "Отменить", "Помощь", "Справка"};
    return closing.count(b->text().remove('&').trimmed()) != 0;
}

// The colour in the element's stream: as a 32-bit value (font records), in a font text
// ("…|1193046") or in hexadecimal bytes of an ini binary value.
bool StreamHolds(const std::vector<uint8_t>& bytes, Canvas::TColor colour)
{
    const uint8_t le[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    if (std::search(bytes.begin(), bytes.end(), le, le + 4) != bytes.end())
        return true;
    const std::string text(bytes.begin(), bytes.end());
    return text.find("|" + std::to_string(colour)) != std::string::npos || text.find("56341200") != std::string::npos;
}

// Whether window opens over dialog: a widget of it is window's parent.
bool Within(QWidget* window, QWidget* dialog)
{
    for (QWidget* w = window->parentWidget(); w; w = w->parentWidget())
        if (w == dialog)
            return true;
    return false;
}

TEST_F(ElementFonts, EveryFontButtonOpensThePickAndTheColourIsStored)
{
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    std::set<int32_t> inked;
    Bitmap::TBitmap background(220, 100);
    background.Canvas().Brush = Canvas::TBrush{Canvas::clWhite, Canvas::TBrushStyle::Solid};
    background.Canvas().FillRect(Canvas::Rect(0, 0, 220, 100));
    for (int32_t code : ElementClasses::Global().TypeCodes()) {
        SCOPED_TRACE("element type " + std::to_string(code));
        Element::TElementCreateInfo info;
        info.Design = 1;
        info.Background = &background;
        std::unique_ptr<Element::TElement> element = ElementClasses::Global().CreateByPoints(
            code, &owner, info, Canvas::Rect(10, 10, 210, 90), Element::TPoint{10, 10}, Element::TPoint{210, 90});
        ASSERT_NE(element, nullptr);
        {
            Stream::TMemoryStream before;
            element->SaveToStream(&before);
            ASSERT_FALSE(StreamHolds(before.Bytes(), kInk)) << "the marker colour is a default already";
        }

        ScriptedUi::TScript ui;
        ui.OnMenu([](QMenu&, QPoint) {});
        int picks = 0;
        int depth = 0;
        QDialog* top = nullptr;
        bool confirmed = false;
        // The element's dialog: every button pressed once, then each one that opened the
        // font pick again (a button pressed after it, "defaults" say, may have reset the
        // font), then the confirm. What the buttons open is cancelled, except the font pick,
        // which takes the marker colour and is confirmed.
        ui.AnswerEvery([&](QDialog& d) {
            if (auto* pick = dynamic_cast<FontPick::TFontPickDialog*>(&d)) {
                ++picks;
                EXPECT_TRUE(Within(pick, top)) << "the pick opens over the element's dialog";
                pick->Colour->SetColor(kInk);
                return true;
            }
            EXPECT_EQ(qobject_cast<QFontDialog*>(&d), nullptr) << "a font chosen without its colour";
            if (depth > 0)
                return false;
            ++depth;
            top = &d;
            bool finished = false;
            QObject::connect(&d, &QDialog::finished, [&finished] { finished = true; });
            std::vector<QPointer<QAbstractButton>> buttons, fontButtons;
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                if (!Closes(b) && !qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))
                    buttons.emplace_back(b);
            for (const QPointer<QAbstractButton>& b : buttons) {
                const int before = picks;
                if (b && !finished)
                    b->click();
                if (picks != before)
                    fontButtons.push_back(b);
            }
            // Lists whose items open their editor on a double click (the virtual screen's
            // design items).
            std::vector<std::pair<QPointer<QListWidget>, int>> fontItems;
            for (QListWidget* list : d.findChildren<QListWidget*>())
                for (int i = 0; i < list->count() && !finished; ++i) {
                    const int before = picks;
                    emit list->itemDoubleClicked(list->item(i));
                    if (picks != before)
                        fontItems.emplace_back(list, i);
                }
            for (const QPointer<QAbstractButton>& b : fontButtons)
                if (b && !finished)
                    b->click();
            for (const auto& [list, i] : fontItems)
                if (list && !finished)
                    emit list->itemDoubleClicked(list->item(i));
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                if (!finished && (b->text() == "Да" || b->text() == "Принять" || b->text() == "OK"))
                    b->click();
            --depth;
            confirmed = finished && d.result() == QDialog::Accepted;
            return confirmed;
        });
        element->EditProperties(&owner);
        if (picks == 0)
            continue;
        Bitmap::TBitmap picture;
        picture.Assign(background);
        element->Draw(picture.Canvas(), false);
        for (int32_t y = 0; y < 100 && !inked.count(code); ++y)
            for (int32_t x = 0; x < 220; ++x)
                if (picture.PixelColor(x, y) == kInk) {
                    inked.insert(code);
                    break;
                }
        EXPECT_TRUE(confirmed) << "the dialog took its confirm";
        Stream::TMemoryStream after;
        element->SaveToStream(&after);
        EXPECT_TRUE(StreamHolds(after.Bytes(), kInk)) << "the picked colour is stored";
    }
    // The walk reached the font buttons; among them the boards and buttons whose text is
    // drawn in the font's colour, which they now draw in the colour picked.
    for (int32_t code : {5, 8, 13, 14, 16, 22}) {
        SCOPED_TRACE("element type " + std::to_string(code));
        EXPECT_EQ(inked.count(code), 1u) << "its text in the picked colour";
    }
}

}  // namespace
