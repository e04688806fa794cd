#pragma once
// What the property dialogs of the display elements share: the logo strip, the pages, the
// tag row with its "..." picker, colour buttons and the confirm pair ("Да"/"Отмена" unless
// the dialog names its own texts), and the one way a dialog is run (modal with a display,
// answered by the test's script in tests).
// Each element's dialog adds only its own controls and copies them out in Collect().
#include <QDialog>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kit/dialogs/DialogKit.h"
#include "platform/canvas/Canvas.h"

#include "scheme/frame/model/ElementNumbers.h"
#include "scheme/frame/model/VarBase.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace DisplayKit {

// How a display element's dialog is run: through the host's answerer (core/HostUi.h),
// modally when a display is present and as cancelled without one.
using DialogKit::RunDialog;

// The names of the board border types 0..5 and of the drop shadow types 0..4, as the
// dialogs list them.
inline constexpr const char* kBorderTypeTexts[6] = {"Без бордюра",     "Простой бордюр",    "Выпуклая рамка",
                                                    "Выпуклая панель", "Вдавленная панель", "Вдавленная рамка"};
inline constexpr const char* kShadowTypeTexts[5] = {"Без тени", "Тень сверху справа", "Тень сверху слева",
                                                    "Тень снизу справа", "Тень снизу слева"};

// The gradient strip at the top of a property dialog, added to the dialog's layout.
QLabel* AddLogoStrip(QWidget* dialog, QVBoxLayout* layout);
// The core's tag picker opened on the edit's name; a picked name replaces it.
void PickTagName(QLineEdit* edit);

// The colour as the background of a swatch label.
void ShowColor(QLabel* swatch, int32_t color);
// The colour dialog (solid colours, no full palette) opened on the colour: the chosen one,
// nothing when the operator cancels or nobody is there to answer.
using DialogKit::PickColor;

// A spin box with the range, showing the value held to it.
QSpinBox* Spin(QWidget* parent, int low, int high, int value);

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

// A colour panel with its button; the button opens the colour dialog (solid colours, no
// full palette) from the current colour, and so does a double click on the panel where
// the dialog asks for it.
class TColorButton : public QWidget {
public:
    TColorButton(QWidget* parent, const char* caption, int32_t color);
    int32_t Color() const { return FColor; }
    void SetColor(int32_t color);
    void Click();
    // From now on a double click on the panel acts as the button.
    void AnswerDoubleClick();

    QLabel* Panel;
    QPushButton* Button;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int32_t FColor;
};

class TPropertyDialog : public QDialog {
public:
    // tags may be nullptr: the tag row then edits a list the caller never reads. okText
    // and cancelText are the confirm pair's captions.
    TPropertyDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags, const char* okText = "Да",
                    const char* cancelText = "Отмена");

    // A new page with a vertical layout; pages appear in the order they are added.
    QVBoxLayout* AddPage(const char* title);
    // A framed group with a vertical layout on the page.
    QVBoxLayout* AddGroup(QVBoxLayout* page, const char* title);
    // The tag name edit (at most 100 characters) and its "..." button, filled from the
    // dialog's tag list.
    void AddTagRow(QVBoxLayout* page, const char* caption);
    void TagButtonClick();
    // Every colour panel of the dialog answers a double click as its button does.
    void ColourPanelsAnswerDoubleClick();

    // The confirm button: the element's controls go into the copies (Collect), then the tag
    // name.
    void accept() override;

    VarBase::TBaseVarList Tags;
    // The tag name is trimmed before it binds (the scale's dialog takes it as typed).
    bool TrimTagName = true;

    QLabel* LogoPanel;
    QTabWidget* Pages;
    QLineEdit* TagEdit = nullptr;
    QPushButton* TagButton = nullptr;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QHBoxLayout* ButtonRow;  // the confirm pair and any button a dialog adds

protected:
    virtual void Collect() = 0;
};

// Clears the element's tag list and refills it from the dialog's (nothing without one).
void CopyTagsBack(const TPropertyDialog& dialog, VarBase::TBaseVarList* tags);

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
