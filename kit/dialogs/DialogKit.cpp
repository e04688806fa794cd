#include "kit/dialogs/DialogKit.h"

#include "core/HostUi.h"
#include "platform/format/Locale.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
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

std::optional<Canvas::TColor> PickColor(QWidget* parent, Canvas::TColor colour, bool platformDialog)
{
    QColorDialog dialog(Canvas::ToQColor(colour), parent);
    if (!platformDialog)
        dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (!HostUi::Ui().RunDialog(dialog))
        return std::nullopt;
    const QColor chosen = dialog.currentColor();
    if (!chosen.isValid())
        return std::nullopt;
    return Canvas::RGB(chosen.red(), chosen.green(), chosen.blue());
}

std::string PickFile(QWidget* owner, bool save, const QString& title, const QString& filter, const std::string& folder,
                     const QString& defaultSuffix)
{
    const auto fileDialog = [&](std::string& value) {
        QFileDialog dialog(owner, title, QString::fromStdString(value), filter);
        if (save)
            dialog.setAcceptMode(QFileDialog::AcceptSave);
        else
            dialog.setFileMode(QFileDialog::ExistingFile);
        if (!defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(defaultSuffix);
        if (!HostUi::Ui().RunDialog(dialog))
            return false;
        value = dialog.selectedFiles().value(0).toStdString();
        return true;
    };
    std::string file = folder;
    if (!HostUi::Ui().Pick(save ? HostUi::TPick::SaveFile : HostUi::TPick::OpenFile, owner, file, fileDialog,
                           {title.toStdString(), filter.toStdString()}))
        return {};
    return file;
}

QLocale NumberLocale()
{
    // The C locale writes a point; Russian a comma, which is what a "," project uses.
    QLocale locale = Locale::DecimalSeparator() == ',' ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

}  // namespace DialogKit
