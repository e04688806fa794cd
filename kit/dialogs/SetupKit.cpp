/*
 * Factory functions for the controls of the settings dialogs; widgets and layouts belong to Qt
 * parents, which delete them. Some functions work together through data stored on the controls:
 * SpinEdit leaves the shown value in a property for SpinChanged, and SetTagRow leaves the type
 * code in column 0 for the delegate that TagTable installs. The OK button runs the caller's store
 * function before the dialog is accepted.
 */
#include "kit/dialogs/SetupKit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/RtfView.h"
#include "kit/wire/MapRule.h"
#include "platform/format/NumFmt.h"

namespace SetupKit {

namespace {

const QColor kSelectedColor(0, 0, 128);  // navy
// A role apart from the display text, written by SetTagRow and read back by
// TTagCellDelegate::paint.
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr const char* kShownProperty = "shownValue";

}  // namespace

QLineEdit* TextEdit(QWidget* parent, const char* name, const std::string& text)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The limit is set before the text, so a text longer than 255 characters is already cut when
    // it is shown.
    edit->setMaxLength(kMaxText);
    edit->setText(QString::fromStdString(text));
    return edit;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* text, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QSpinBox* SpinEdit(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range must come before the value: a new QSpinBox allows 0 to 99 and would clamp 502 to
    // 99.
    spin->setRange(min, max);
    spin->setValue(value);
    // Reads the value back instead of using the parameter: with a range of 1 to 254 and a value of
    // 255 the control shows 254, and 254 is what must be remembered for SpinChanged to answer
    // false.
    spin->setProperty(kShownProperty, spin->value());
    return spin;
}

bool SpinChanged(const QSpinBox* spin)
{
    // Only the value at creation counts, so a number changed and then set back is unchanged and
    // StoreSpin leaves its target alone.
    return spin->value() != spin->property(kShownProperty).toInt();
}

TJournalGroup JournalGroup(QWidget* parent, bool logEnabled, bool logFileEnabled)
{
    TJournalGroup group;
    group.Group = new QGroupBox(QStringLiteral(" Журнал "), parent);
    auto* layout = new QVBoxLayout(group.Group);
    // The boxes are prohibitions, so the flags are inverted here and whoever reads the boxes must
    // invert them again.
    group.NoJournal = CheckBox(group.Group, "NoJournal", "Запретить запись в журнал", !logEnabled);
    group.NoLogFile = CheckBox(group.Group, "NoLogFile", "Запретить запись в LOG файл", !logFileEnabled);
    layout->addWidget(group.NoJournal);
    layout->addWidget(group.NoLogFile);
    return group;
}

TTagCellDelegate::TTagCellDelegate(QColor signedColor, QColor unsignedColor, QObject* parent)
    : QStyledItemDelegate(parent), FSigned(signedColor), FUnsigned(unsignedColor)
{
}

void TTagCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // Only the item in column 0 carries the type, so every cell of the row looks there for its
    // colour.
    const int type = index.siblingAtColumn(0).data(kTypeRole).toInt();
    const bool isSigned = type == MapRule::kSInt16 || type == MapRule::kSInt32;
    // The view paints its other cells with the same painter, so the pen and font set here must not
    // outlast this cell.
    painter->save();
    painter->fillRect(option.rect, selected ? kSelectedColor : isSigned ? FSigned : FUnsigned);
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QTableWidget* TagTable(QWidget* parent, const QString& nameHeader, QColor signedColor, QColor unsignedColor)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName("Tags");
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Адрес"), nameHeader, QStringLiteral("Делитель"), QStringLiteral("Тип")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not own its delegate; the table as parent deletes it.
    table->setItemDelegate(new TTagCellDelegate(signedColor, unsignedColor, table));
    return table;
}

// The row must already exist, because setItem adds none; the caller sets the row count first.
void SetTagRow(QTableWidget* table, int row, int32_t address, const std::string& name, float scale, uint8_t dataType)
{
    // The address is padded, not cut: 7 becomes "0007" and 12345 keeps its five digits.
    const QString texts[4] = {
        QStringLiteral("%1").arg(address, 4, 10, QLatin1Char('0')),
        QString::fromStdString(name),
        QString::fromStdString(scale == 0 ? std::string("-----")
                                          : NumFmt::FloatToStrF(scale, NumFmt::TFloatFormat::General, 8, 0)),
        QString::fromStdString(MapRule::GetDataTypeName(dataType)),
    };
    for (int column = 0; column < 4; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == 0)
            item->setData(kTypeRole, dataType);
        // The table takes over the item and deletes the one it replaces, so a row can be filled
        // again.
        table->setItem(row, column, item);
    }
}

QTextEdit* AddHelpPage(QTabWidget* pages, const std::string& path, const std::string& missingText)
{
    // Made without a parent, since addTab hands the page to the tab widget.
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral(" Краткая инструкция  "), page);
    auto* help = new QTextEdit(group);
    help->setObjectName("Help");
    // The result can be ignored: after a failure the view holds the missing-file line, and the
    // page is added either way.
    RtfView::LoadRtfFile(path, *help, missingText);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(help);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);
    pages->addTab(page, QStringLiteral("Информация"));
    return help;
}

TOkCancel OkCancelButtons(QDialog* dialog, std::function<void()> store)
{
    TOkCancel buttons;
    buttons.Ok = new QPushButton(QStringLiteral("Да"), dialog);
    buttons.Ok->setObjectName("OkButton");
    buttons.Ok->setDefault(true);
    buttons.Cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    buttons.Cancel->setObjectName("CancelButton");
    QObject::connect(buttons.Ok, &QPushButton::clicked, dialog, [dialog, store = std::move(store)] {
        // Calling an empty std::function throws, so a dialog with nothing to store may pass an
        // empty one.
        if (store)
            store();
        dialog->accept();
    });
    QObject::connect(buttons.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent yet; the caller must add it to the dialog's own layout.
    buttons.Layout = new QHBoxLayout;
    buttons.Layout->addStretch();
    buttons.Layout->addWidget(buttons.Ok);
    buttons.Layout->addWidget(buttons.Cancel);
    return buttons;
}

bool CanShowDialogs()
{
    // The order matters: instance() is null without a Qt application, so it is tested before its
    // thread is asked for.
    return HostUi::Ui().MayShowWindows() && QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace SetupKit
