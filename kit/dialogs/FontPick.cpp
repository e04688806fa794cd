#include "kit/dialogs/FontPick.h"

#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
    // Escape (or Enter) inside the panel ends the panel as a dialog of its own: it ends the
    // pick the same way, rather than leaving it without its panel.
    connect(Fonts, &QDialog::rejected, this, &QDialog::reject);
    connect(Fonts, &QDialog::accepted, this, &QDialog::accept);
    ColorButton::TLook look = ColorButton::Plain();
    look.DoubleClick = true;
    Colour = new ColorButton::TColorButton(this, look, font.Color);
    Colour->setObjectName("Colour");
    Colour->OnChanged = [this] { ShowColour(); };
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Цвет:"), this));
    colourRow->addWidget(Colour, 1);
    const DialogKit::TConfirmRow confirm = DialogKit::MakeConfirmRow(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Fonts, 1);
    layout->addLayout(colourRow);
    layout->addLayout(confirm.Layout);
    ShowColour();
}

void TFontPickDialog::ShowColour()
{
    // The font panel's sample text (the one edit in a group of the panel) in the chosen colour.
    for (QLineEdit* edit : Fonts->findChildren<QLineEdit*>()) {
        if (!qobject_cast<QGroupBox*>(edit->parentWidget()))
            continue;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, Canvas::ToQColor(Colour->Color()));
        edit->setPalette(palette);
    }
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
