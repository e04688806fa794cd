/*
 * Shows Qt's font dialog and carries the choice back into the canvas font, which stays unchanged
 * on cancel.
 */
#include "scheme/frame/valuetables/FontChooser.h"

#include <QFontDialog>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"

namespace FontChooser {

bool ChooseFont(QWidget* owner, Canvas::TFont& font)
{
    QFontDialog dialog(Canvas::ToQFont(font), owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    const QFont chosen = dialog.currentFont();
    font.Name = chosen.family().toStdString();
    // pointSize is -1 for a font sized in pixels; the old size then stays.
    font.SetSize(chosen.pointSize() > 0 ? chosen.pointSize() : font.Size());
    // Style is rebuilt from these four flags, so earlier bits do not survive.
    font.Style = static_cast<uint8_t>((chosen.bold() ? Canvas::fsBold : 0) | (chosen.italic() ? Canvas::fsItalic : 0) |
                                      (chosen.underline() ? Canvas::fsUnderline : 0) |
                                      (chosen.strikeOut() ? Canvas::fsStrikeOut : 0));
    return true;
}

std::string FontCaption(const Canvas::TFont& font)
{
    return font.Name + " " + std::to_string(font.Size());
}

}  // namespace FontChooser
