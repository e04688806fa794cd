#include "kit/dialogs/FontPick.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <climits>
#include <cstdlib>

#include "core/HostUi.h"
#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/DialogKit.h"

namespace FontPick {

namespace {

// The style of face with that weight and slant, the plainest of them (normal width, the
// weight nearest to regular or bold); empty when the face has none.
QString StyleOf(const QString& face, bool bold, bool italic)
{
    QString best;
    int bestScore = INT_MAX;
    const int target = bold ? QFont::Bold : QFont::Normal;
    for (const QString& style : QFontDatabase::styles(face)) {
        const QFont f = QFontDatabase::font(face, style, 10);
        if (f.bold() != bold || f.italic() != italic)
            continue;
        const int score = std::abs(f.weight() - target) * 2 + (style.contains(QLatin1String("Condensed")) ? 1 : 0);
        if (score < bestScore) {
            bestScore = score;
            best = style;
        }
    }
    return best;
}

// The panel's font for face in a style with that weight and slant, at points, with the
// effects of like.
QFont PanelFont(const QString& face, bool bold, bool italic, int points, const QFont& like)
{
    QFont q(face);
    const QString style = StyleOf(face, bold, italic);
    if (!style.isEmpty())
        q.setStyleName(style);
    q.setBold(bold);
    q.setItalic(italic);
    q.setPointSize(points > 0 ? points : 8);
    q.setUnderline(like.underline());
    q.setStrikeOut(like.strikeOut());
    return q;
}

}  // namespace

TFontPickDialog::TFontPickDialog(QWidget* owner, const Canvas::TFont& font) : QDialog(owner), FBase(font)
{
    setWindowTitle(QStringLiteral("Шрифт"));
    // Qt's font dialog as a panel of this one: its own buttons give way to the confirm row.
    Fonts = new QFontDialog(this);
    Fonts->setObjectName("Fonts");
    Fonts->setWindowFlags(Qt::Widget);
    Fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Qt's panel puts an installed face in place of one it lacks and then selects that
    // face's first style, which may be bold or italic; it is shown in the font's own style
    // and size instead.
    const QFont wanted = Canvas::ToQFont(font);
    Fonts->setCurrentFont(wanted);
    const QFontInfo stood(wanted);
    FFace = Fonts->currentFont().family();
    FBold = (font.Style & Canvas::fsBold) != 0;
    FItalic = (font.Style & Canvas::fsItalic) != 0;
    Fonts->setCurrentFont(PanelFont(FFace, FBold, FItalic, font.Size() > 0 ? font.Size() : stood.pointSize(), wanted));
    FOpened = Fonts->currentFont();
    // Another face keeps the weight and slant shown (Qt would select its first style).
    // Queued: the panel is still inside its own list's change when it says so.
    connect(Fonts, &QFontDialog::currentFontChanged, this, &TFontPickDialog::KeepStyle, Qt::QueuedConnection);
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

void TFontPickDialog::KeepStyle()
{
    const QFont now = Fonts->currentFont();
    if (now.family() == FFace) {
        FBold = now.bold();
        FItalic = now.italic();
        return;
    }
    FFace = now.family();
    if ((now.bold() != FBold || now.italic() != FItalic) && !StyleOf(FFace, FBold, FItalic).isEmpty())
        Fonts->setCurrentFont(PanelFont(FFace, FBold, FItalic, now.pointSize(), now));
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
    const auto setBit = [&f](uint8_t bit, bool on) {
        f.Style = static_cast<uint8_t>(on ? (f.Style | bit) : (f.Style & ~bit));
    };
    const bool otherFace = chosen.family() != FOpened.family();
    if (otherFace)
        f.Name = chosen.family().toStdString();
    if (chosen.pointSize() > 0 && chosen.pointSize() != FOpened.pointSize())
        f.SetSize(chosen.pointSize());
    if (otherFace || chosen.bold() != FOpened.bold() || chosen.italic() != FOpened.italic()) {
        setBit(Canvas::fsBold, chosen.bold());
        setBit(Canvas::fsItalic, chosen.italic());
    }
    if (chosen.underline() != FOpened.underline())
        setBit(Canvas::fsUnderline, chosen.underline());
    if (chosen.strikeOut() != FOpened.strikeOut())
        setBit(Canvas::fsStrikeOut, chosen.strikeOut());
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

std::string Caption(const Canvas::TFont& font)
{
    return font.Name + " " + std::to_string(font.Size());
}

void ShowSample(QWidget* sample, const Canvas::TFont& font)
{
    sample->setFont(Canvas::ToQFont(font));
    QPalette palette = sample->palette();
    palette.setColor(QPalette::WindowText, Canvas::ToQColor(font.Color));
    palette.setColor(QPalette::Text, Canvas::ToQColor(font.Color));
    sample->setPalette(palette);
}

}  // namespace FontPick
