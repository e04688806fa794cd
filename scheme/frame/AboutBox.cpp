#include "scheme/frame/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "scheme/frame/GradientPaint.h"

namespace AboutBox {

TAboutDialog::TAboutDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("О библиотеке расширений Kovaltrima..."));
    auto* logo = new QLabel(this);
    logo->setObjectName("Logo");
    logo->setFixedSize(64, 64);
    // The same gradient as the logo strips of the library's property dialogs.
    const auto picture = GradientPaint::MakeGradientBitmap(64, 64, 0xE6DED9, 2, 0xFFFFFF);
    logo->setPixmap(QPixmap::fromImage(picture->Image()));
    auto* text = new QLabel(this);
    text->setObjectName("AboutText");
    text->setText(QStringLiteral("Библиотека графической поддержки проекта Kovaltrima\n"
                                 "Версия 2.0\n"
                                 "© Разработчики Kovaltrima. Все права защищены."));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

void ShowAboutBox(QWidget* owner) {
    TAboutDialog dialog(owner);
    dialog.exec();
}

}  // namespace AboutBox
