#include "kit/dialogs/DialogKit.h"

#include "core/HostUi.h"
#include "platform/format/Locale.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>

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

namespace {

// Qt's file dialog with the pick's check of a confirmed file before it closes.
class TPickDialog final : public QFileDialog {
public:
    TPickDialog(QWidget* owner, const TFilePick& pick, const QString& start)
        : QFileDialog(owner, pick.Title, start, pick.Filter), FBeforeClose(pick.BeforeClose)
    {
        if (pick.QtDialog)
            setOption(QFileDialog::DontUseNativeDialog);
        if (pick.Save) {
            setAcceptMode(QFileDialog::AcceptSave);
            setOption(QFileDialog::DontConfirmOverwrite, !pick.ConfirmOverwrite);
        } else if (pick.MustExist) {
            setFileMode(QFileDialog::ExistingFile);
        }
        if (!pick.DefaultSuffix.isEmpty())
            setDefaultSuffix(pick.DefaultSuffix);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder or a name that is not there: the dialog's own handling.
        if (FBeforeClose && files.size() == 1 && QFileInfo(files.front()).isFile() &&
            !FBeforeClose(this, files.front().toStdString()))
            return;
        QFileDialog::accept();
    }

private:
    std::function<bool(QWidget* dialog, const std::string& file)> FBeforeClose;
};

// The filter of filters (";;" between them) whose patterns match file's name, else the
// first one.
QString FilterOf(const QString& filters, const QString& file)
{
    const QStringList list = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QString name = QFileInfo(file).fileName();
    for (const QString& filter : list) {
        const qsizetype open = filter.lastIndexOf('(');
        const qsizetype close = filter.lastIndexOf(')');
        const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
        for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
            const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                           QRegularExpression::CaseInsensitiveOption);
            if (match.match(name).hasMatch())
                return filter;
        }
    }
    return list.value(0);
}

}  // namespace

std::string PickFile(QWidget* owner, const TFilePick& pick, QString* chosenFilter)
{
    bool shown = false;
    QString selected;
    const auto fileDialog = [&](std::string& value) {
        TPickDialog dialog(owner, pick, QString::fromStdString(value));
        shown = true;
        if (!HostUi::Ui().RunDialog(dialog) || dialog.selectedFiles().isEmpty())
            return false;
        value = dialog.selectedFiles().front().toStdString();
        selected = dialog.selectedNameFilter();
        return true;
    };
    std::string file = pick.Folder;
    if (!HostUi::Ui().Pick(pick.Save ? HostUi::TPick::SaveFile : HostUi::TPick::OpenFile, owner, file, fileDialog,
                           {pick.Title.toStdString(), pick.Filter.toStdString()}) ||
        file.empty())
        return {};
    if (chosenFilter)
        *chosenFilter = shown ? selected : FilterOf(pick.Filter, QString::fromStdString(file));
    return file;
}

std::string PickFile(QWidget* owner, bool save, const QString& title, const QString& filter, const std::string& folder,
                     const QString& defaultSuffix)
{
    TFilePick pick;
    pick.Title = title;
    pick.Filter = filter;
    pick.Folder = folder;
    pick.Save = save;
    pick.DefaultSuffix = defaultSuffix;
    return PickFile(owner, pick);
}

QLocale NumberLocale()
{
    // The C locale writes a point; Russian a comma, which is what a "," project uses.
    QLocale locale = Locale::DecimalSeparator() == ',' ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

}  // namespace DialogKit
