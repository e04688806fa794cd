#pragma once
// What the property dialogs of the display elements share: the property dialog kit
// (scheme/frame/dialogs/PropertyDialog.h) with the gradient logo strip and the confirm pair
// ("Да"/"Отмена" unless the dialog names its own texts), the border and shadow type names,
// and the small controls the dialogs build their pages from. Each element's dialog adds
// only its own controls and copies them out in Collect().
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/canvas/Canvas.h"

#include "scheme/frame/dialogs/PropertyDialog.h"
#include "scheme/frame/model/ElementNumbers.h"
#include "scheme/frame/model/VarBase.h"

class QLabel;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace DisplayKit {

// The names of the board border types 0..5 and of the drop shadow types 0..4, as the
// dialogs list them.
inline constexpr const char* kBorderTypeTexts[6] = {"Без бордюра",     "Простой бордюр",    "Выпуклая рамка",
                                                    "Выпуклая панель", "Вдавленная панель", "Вдавленная рамка"};
inline constexpr const char* kShadowTypeTexts[5] = {"Без тени", "Тень сверху справа", "Тень сверху слева",
                                                    "Тень снизу справа", "Тень снизу слева"};

// The colour as the background of a swatch label.
void ShowColor(QLabel* swatch, int32_t color);
// A spin box with the range, showing the value held to it.
QSpinBox* Spin(QWidget* parent, int low, int high, int value);
// Enables or disables a control with the labels that name it (a form row's caption).
void EnableWithLabel(QWidget* control, bool on);

// One radio button a text, in the group's layout and its widget; the one at checked (the
// first for an index outside them) is checked.
void AddRadios(QVBoxLayout* group, QRadioButton** buttons, const char* const* texts, size_t n, int checked);
template <size_t N>
void AddRadios(QVBoxLayout* group, QRadioButton* (&buttons)[N], const char* const (&texts)[N], int checked)
{
    AddRadios(group, buttons, texts, N, checked);
}
// The index of the checked button, 0 when none is.
uint8_t CheckedIndex(QRadioButton* const* buttons, size_t n);
template <size_t N>
uint8_t CheckedIndex(QRadioButton* const (&buttons)[N])
{
    return CheckedIndex(buttons, N);
}

// A display element's property dialog: the kit's dialog with the logo strip and no
// "Помощь".
class TPropertyDialog : public PropertyDialog::TPropertyDialog {
public:
    // tags may be nullptr: the tag row then edits a list the caller never reads. okText
    // and cancelText are the confirm pair's captions.
    TPropertyDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags, const char* okText = "Да",
                    const char* cancelText = "Отмена");
};

}  // namespace DisplayKit

namespace DisplayKit {

// Numbers as the elements show them (scheme/frame/model/ElementNumbers.h).
using ElementNumbers::NumberText;
using ElementNumbers::ValueText;

// The rectangle r moved by the drop shadow of the type (1 up-right, 2 up-left,
// 3 down-right, 4 down-left) and depth; r itself for type 0 or an unknown type.
Canvas::TRect ShadowRect(const Canvas::TRect& r, uint8_t type, int32_t depth);
// r widened by the depth on the shadow's sides.
Canvas::TRect WidenByShadow(const Canvas::TRect& r, uint8_t type, int32_t depth);

// Elements that compose their look on an off-screen bitmap of their own size do so only
// up to this side; bounds from a damaged file (a side of 2^31) draw nothing rather than
// ask for a bitmap of that size.
constexpr int32_t kMaxComposedSide = 16384;
inline bool Composable(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && w <= kMaxComposedSide && h <= kMaxComposedSide;
}

// Border types of the boards.
constexpr uint8_t btNone = 0;
constexpr uint8_t btSimple = 1;
constexpr uint8_t btRaised = 2;
constexpr uint8_t btSunken = 3;
// A board border around r with pen width 1: simple in black, raised or sunken frames.
void DrawBoardBorder(Canvas::TCanvas& canvas, uint8_t type, const Canvas::TRect& r);

}  // namespace DisplayKit
