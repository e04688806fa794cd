#include "kit/dialogs/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/painters/GradientPaint.h"

namespace AboutBox {

const char* const kMakerNotice = "© Разработчики Kovaltrima. Все права защищены.";
const char* const kDefaultCaption = "О библиотеке расширений Kovaltrima...";

std::string DefaultText()
{
    return std::string("Библиотека графической поддержки проекта Kovaltrima\r\nВерсия 2.0\r\n") + kMakerNotice;
}

TAboutDialog::TAboutDialog(QWidget* owner, const std::string& caption, const std::string& text) : QDialog(owner)
{
    setWindowTitle(QString::fromStdString(caption));
    auto* logo = new QLabel(this);
    logo->setObjectName("Logo");
    logo->setFixedSize(64, 64);
    // The same gradient as the logo strips of the library's property dialogs.
    const auto picture = GradientPaint::MakeGradientBitmap(64, 64, 0xE6DED9, 2, 0xFFFFFF);
    logo->setPixmap(QPixmap::fromImage(picture->Image()));
    auto* label = new QLabel(this);
    label->setObjectName("AboutText");
    label->setWordWrap(true);
    label->setText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

void ShowAboutBox(QWidget* owner)
{
    ShowAboutBox(owner, kDefaultCaption, DefaultText());
}

void ShowAboutBox(QWidget* owner, const std::string& caption, const std::string& text)
{
    TAboutDialog dialog(owner, caption, text);
    HostUi::Ui().RunDialog(dialog);
}

void ShowLibraryAbout(uint32_t owner, const std::string& caption, const std::string& text)
{
    if (HostUi::Ui().MayShowWindows())
        ShowAboutBox(OwnerWindow::Resolve(owner), caption, text);
}

}  // namespace AboutBox
