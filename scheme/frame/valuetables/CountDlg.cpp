/*
 * Builds a dialog with a scrollable picture area above a spin box and reports the number chosen.
 * It neither loads the picture nor compares the number with the picture's size.
 */
#include "scheme/frame/valuetables/CountDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "scheme/frame/valuetables/DtaEdit.h"

namespace CountDlg {

TBitmapCountDialog::TBitmapCountDialog(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Количество состояний"));
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns and deletes it.
    ImageView = new QLabel;
    ImageView->setObjectName("ImageView");
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setWidget(ImageView);
    ScrollBox->setWidgetResizable(true);
    CountSpinEdit = new QSpinBox(this);
    CountSpinEdit->setObjectName("CountSpinEdit");
    // The spin box keeps its value inside this range, so Count can return it without a check of
    // its own.
    CountSpinEdit->setRange(2, 255);
    CountSpinEdit->setValue(2);
    OkBitBtn = new QPushButton(QStringLiteral("Да"), this);
    OkBitBtn->setObjectName("OkBitBtn");
    OkBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // Without this, Cancel would take over the Enter key while it has the focus; now Enter stays
    // with the default button.
    CancelBitBtn->setAutoDefault(false);
    HelpBitBtn = new QPushButton(QStringLiteral("Помощь"), this);
    HelpBitBtn->setObjectName("HelpBitBtn");
    HelpBitBtn->setAutoDefault(false);

    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("Количество элементов:"), this));
    count->addWidget(CountSpinEdit);
    count->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn);
    buttons->addWidget(CancelBitBtn);
    buttons->addWidget(HelpBitBtn);
    auto* layout = new QVBoxLayout(this);
    // The stretch of 1 gives extra height to the picture.
    layout->addWidget(ScrollBox, 1);
    layout->addLayout(count);
    layout->addLayout(buttons);

    connect(OkBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBitBtn, &QPushButton::clicked, this, [this] { DtaEdit::ShowHelp(this); });
}

int TBitmapCountDialog::Count() const
{
    return CountSpinEdit->value();
}

}  // namespace CountDlg
