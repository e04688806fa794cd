#include "kit/dialogs/FontPick.h"

#include <QFontDialog>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/DialogKit.h"

namespace FontPick {

TFontPickDialog::TFontPickDialog(QWidget* owner, const Canvas::TFont& font) : QDialog(owner), FBase(font)
{
    setWindowTitle(QStringLiteral("Шрифт"));
    // Qt's font dialog as a panel of this one: its own buttons give way to the confirm row.
    Fonts = new QFontDialog(this);
    Fonts->setObjectName("Fonts");
    Fonts->setWindowFlags(Qt::Widget);
    Fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    Fonts->setCurrentFont(Canvas::ToQFont(font));
    Colour = new ColorButton::TColorButton(this, ColorButton::Labelled("Цвет:"), font.Color);
    Colour->setObjectName("Colour");
    const DialogKit::TConfirmRow confirm = DialogKit::MakeConfirmRow(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Fonts, 1);
    layout->addWidget(Colour);
    layout->addLayout(confirm.Layout);
}

Canvas::TFont TFontPickDialog::Font() const
{
    const QFont chosen = Fonts->currentFont();
    Canvas::TFont f = FBase;
    // A face left as it was keeps its own name, not the installed face that stands in for it.
    if (chosen.family() != Canvas::ToQFont(FBase).family())
        f.Name = chosen.family().toStdString();
    if (chosen.pointSize() > 0)
        f.SetSize(chosen.pointSize());
    f.Style = static_cast<uint8_t>((chosen.bold() ? Canvas::fsBold : 0) | (chosen.italic() ? Canvas::fsItalic : 0) |
                                   (chosen.underline() ? Canvas::fsUnderline : 0) |
                                   (chosen.strikeOut() ? Canvas::fsStrikeOut : 0));
    f.Color = Colour->Color();
    return f;
}

bool PickFont(QWidget* owner, Canvas::TFont& font)
{
    return HostUi::Ui().PickFont(owner, font, [owner](Canvas::TFont& f) {
        TFontPickDialog dialog(owner, f);
        if (!HostUi::Ui().RunDialog(dialog))
            return false;
        f = dialog.Font();
        return true;
    });
}

}  // namespace FontPick
