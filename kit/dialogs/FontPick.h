#pragma once
// The font pick of the modules' dialogs: Qt's font dialog, which knows no colour, with the
// font's colour beside it (the kit's colour button), so that a setting's font colour is
// kept and can be changed. Run through the host's answerer (core/HostUi.h, PickFont): a
// test answers it, and a run without a display chooses nothing. GUI thread only.
#include <QDialog>

#include "platform/canvas/Canvas.h"

class QFontDialog;

namespace ColorButton {
class TColorButton;
}

namespace FontPick {

class TFontPickDialog : public QDialog {
public:
    TFontPickDialog(QWidget* owner, const Canvas::TFont& font);

    // The font the dialog opened on with the choice applied: face, size and style from the
    // font panel (a choice without a point size keeps the size), the colour from the
    // colour button; pitch and character set as they were.
    Canvas::TFont Font() const;

    QFontDialog* Fonts;
    ColorButton::TColorButton* Colour;

private:
    void ShowColour();

    Canvas::TFont FBase;
};

// The pick over owner: true, with font replaced by the choice, when one was confirmed;
// otherwise font stays as it was.
bool PickFont(QWidget* owner, Canvas::TFont& font);

}  // namespace FontPick
