#include "drivers/master/DrvAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"

namespace DrvAbout {

TAboutDialog::TAboutDialog(QWidget* owner, const std::string& text) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("О драйвере..."));
    MsgLabel = new QLabel;
    MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
    MsgLabel->setWordWrap(true);
    MsgLabel->setText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    OkButton = new QPushButton(QStringLiteral("Да"));
    OkButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MsgLabel, 1);
    layout->addLayout(buttons);
    resize(380, 200);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAboutBox(const DrvShared::TDriver& driver, QWidget* owner)
{
    if (!HostUi::Ui().MayShowWindows())
        return;
    TAboutDialog dialog(owner, driver.AboutText());
    HostUi::Ui().RunDialog(dialog);
}

}  // namespace DrvAbout
