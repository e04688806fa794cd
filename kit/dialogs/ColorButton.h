#pragma once
// The colour button of the modules' property dialogs: a colour panel with its button; the
// button (and, where the dialog asks, a double click on the panel) opens the colour dialog
// through DialogKit::PickColor from the current colour. A cancelled dialog leaves the
// colour as it was. The look (captions, panel size, whether the button itself shows the
// colour) is each dialog's own and given at construction. GUI thread only.
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/canvas/Canvas.h"

class QLabel;
class QPushButton;

namespace ColorButton {

struct TLook {
    // The button's text.
    QString Caption = QStringLiteral("...");
    // A caption before the panel (it takes the row's free width); none when empty.
    QString Label;
    QSize PanelSize{60, 22};
    // The button's fixed width; 0: as wide as its text.
    int ButtonWidth = 0;
    // A double click on the panel acts as the button (while the button is enabled).
    bool DoubleClick = false;
    // No panel: the button itself shows the colour, its text in black or white to read.
    bool OnButton = false;
    // No panel: the button shows a small swatch of the colour beside its text.
    bool SwatchIcon = false;
    // Free space after the button instead of the panel's row filling the width.
    bool TrailingStretch = false;
    // The platform's colour dialog may serve instead of Qt's own.
    bool PlatformDialog = false;
};

// The looks the dialogs use: the display elements' panel with a captioned button; the
// controls' caption, panel and "..." answering a double click; the slider family's panel
// and "..."; Palvesto's button painted in its colour; the trend chart's captioned button
// with a swatch.
TLook Captioned(const char* caption);
TLook Labelled(const char* label);
TLook Plain();
TLook Painted(const QString& caption);
TLook Swatched(const char* caption);

class TColorButton : public QWidget {
public:
    TColorButton(QWidget* parent, const TLook& look, Canvas::TColor color);
    Canvas::TColor Color() const { return FColor; }
    void SetColor(Canvas::TColor color);
    // What the button does: the colour dialog from the current colour.
    void Click();
    // From now on a double click on the panel acts as the button.
    void AnswerDoubleClick();

    QLabel* Panel = nullptr;  // nullptr when the button shows the colour
    QPushButton* Button;
    // Called after a colour was picked through the button (not on SetColor).
    std::function<void()> OnChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Canvas::TColor FColor;
    bool FPlatformDialog;
    bool FSwatchIcon;
};

}  // namespace ColorButton
