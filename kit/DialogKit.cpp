#include "kit/DialogKit.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace DialogKit {

TConfirmRow MakeConfirmRow(QDialog* dialog, const QString& okText, const QString& cancelText)
{
    TConfirmRow row{};
    row.Ok = new QPushButton(okText);
    row.Ok->setDefault(true);
    row.Cancel = new QPushButton(cancelText);
    row.Layout = new QHBoxLayout;
    row.Layout->addStretch(1);
    row.Layout->addWidget(row.Ok);
    row.Layout->addWidget(row.Cancel);
    QObject::connect(row.Ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(row.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

}  // namespace DialogKit
