#include "kit/dialogs/DialogKit.h"

#include "core/HostUi.h"
#include "platform/format/Locale.h"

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

bool RunDialog(QDialog& dialog)
{
    return HostUi::Ui().RunDialog(dialog);
}

QLocale NumberLocale()
{
    // The C locale writes a point; Russian a comma, which is what a "," project uses.
    QLocale locale = Locale::DecimalSeparator() == ',' ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

}  // namespace DialogKit
