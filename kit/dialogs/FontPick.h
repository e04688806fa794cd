#pragma once
// The one font pick of the modules' dialogs: Qt's font dialog, which knows no colour, with
// the font's colour beside it (the kit's colour button), so that a setting's font colour is
// kept and can be changed. Run through the host's answerer (core/HostUi.h, PickFont): a
// test answers it, and a run without a display chooses nothing. GUI thread only.
//
// The stored faces are often not installed here; Qt's panel then shows the face that
// stands in for them. The pick hands back only what the user changed in it, so a font
// confirmed as it came keeps its name, size, style, pitch and character set.
#include <QDialog>
#include <QFont>
#include <string>

#include "platform/canvas/Canvas.h"

class QFontDialog;

namespace ColorButton {
class TColorButton;
}

namespace FontPick {

class TFontPickDialog : public QDialog {
public:
    TFontPickDialog(QWidget* owner, const Canvas::TFont& font);

    // The font the dialog opened on with the user's changes applied: a face other than the
    // one shown at the start gives its name and style; otherwise each of size, style (bold
    // and italic), underline and strike-out is taken only when it differs from what the
    // panel showed at the start. The colour comes from the colour button; pitch and
    // character set stay as they were.
    Canvas::TFont Font() const;

    QFontDialog* Fonts;
    ColorButton::TColorButton* Colour;

private:
    void ShowColour();
    void KeepStyle();

    Canvas::TFont FBase;
    QFont FOpened;  // the panel as it opened
    QString FFace;  // the face shown, and the weight and slant last shown or chosen
    bool FBold = false;
    bool FItalic = false;
};

// The pick over owner: true, with font replaced by the choice, when one was confirmed;
// otherwise font stays as it was.
bool PickFont(QWidget* owner, Canvas::TFont& font);

// "name size" (size in points) as the dialogs' font rows show a font.
std::string Caption(const Canvas::TFont& font);

// A sample's text in the font and its colour.
void ShowSample(QWidget* sample, const Canvas::TFont& font);

}  // namespace FontPick
