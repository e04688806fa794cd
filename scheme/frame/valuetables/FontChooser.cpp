#include "scheme/frame/valuetables/FontChooser.h"

#include <QFontDialog>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"

namespace FontChooser {

bool ChooseFont(QWidget* owner, Canvas::TFont& font)
{
    if (!HostUi::Ui().MayShowWindows())
        return false;
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, Canvas::ToQFont(font), owner, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok)
        return false;
    font.Name = chosen.family().toStdString();
    font.SetSize(chosen.pointSize() > 0 ? chosen.pointSize() : font.Size());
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
