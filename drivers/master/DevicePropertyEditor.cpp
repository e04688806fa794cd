#include "drivers/master/DevicePropertyEditor.h"

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "drivers/master/DrvValEditor.h"

namespace DevicePropertyEditor {

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The list under its "Параметр:" and "Значение:" heads, in a frame of its own.
struct TSettingListParts {
    QWidget* Frame;
    QListWidget* List;
    QLabel* CaptionHead;
    QLabel* ValueHead;
};

TSettingListParts MakeSettingList(QWidget* parent)
{
    TSettingListParts parts{};
    parts.Frame = new QWidget(parent);
    parts.CaptionHead = new QLabel(QStringLiteral("Параметр:"));
    parts.CaptionHead->setObjectName(QStringLiteral("SettingCaptionHead"));
    parts.ValueHead = new QLabel(QStringLiteral("Значение:"));
    parts.List = new QListWidget;
    parts.List->setObjectName(QStringLiteral("SettingListBox"));
    parts.List->setSelectionMode(QAbstractItemView::SingleSelection);
    parts.List->setUniformItemSizes(true);
    auto* heads = new QHBoxLayout;
    heads->setContentsMargins(4, 0, 0, 0);
    heads->addWidget(parts.CaptionHead, 1);
    heads->addWidget(parts.ValueHead, 1);
    auto* layout = new QVBoxLayout(parts.Frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(heads);
    layout->addWidget(parts.List, 1);
    parts.List->setItemDelegate(new TSettingRowDelegate(parts.List, parts.CaptionHead, parts.ValueHead));
    return parts;
}

}  // namespace

std::string RowText(const DrvShared::TDevicePropertyList& list, const std::string& key)
{
    std::string caption;
    if (!list.GetCaption(key, caption))
        caption = key;
    const DrvShared::TDevicePropertyItem* item = list.Find(key);
    return caption + RowSeparator + list.ValueToText(key, item ? item->Value : std::string());
}

void FillRows(QListWidget* rows, const DrvShared::TDevicePropertyList* list)
{
    rows->setUpdatesEnabled(false);
    rows->clear();
    int widest = 0;
    if (list)
        for (int32_t i = 0; i < list->Count; ++i) {
            const std::string& key = list->Item(i)->Name;
            const QString text = Q(RowText(*list, key));
            widest = std::max(widest, rows->fontMetrics().horizontalAdvance(text.section(QChar(RowSeparator), 0, 0)));
            auto* row = new QListWidgetItem(text);
            row->setData(KeyRole, Q(key));
            rows->addItem(row);
        }
    // The values start after the widest parameter name, so that no name is cut.
    if (QWidget* frame = rows->parentWidget())
        if (auto* head = frame->findChild<QLabel*>(QStringLiteral("SettingCaptionHead")))
            head->setMinimumWidth(widest + 12);
    rows->setUpdatesEnabled(true);
}

TSettingRowDelegate::TSettingRowDelegate(QWidget* list, QWidget* captionHead, QWidget* valueHead)
    : QStyledItemDelegate(list), FList(list), FCaptionHead(captionHead), FValueHead(valueHead)
{
}

int TSettingRowDelegate::HeadX(QWidget* head) const
{
    // Relative to the list's client area, as the heads stand above its columns.
    return head->mapTo(FList->window(), QPoint(0, 0)).x() -
           static_cast<QAbstractScrollArea*>(FList)->viewport()->mapTo(FList->window(), QPoint(0, 0)).x();
}

void TSettingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, selected ? QColor(0, 0, 128) : QColor(Qt::white));
    painter->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
    painter->setFont(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const qsizetype split = text.indexOf(QChar(RowSeparator));
    const QString caption = split < 0 ? text : text.left(split);
    const QString value = split < 0 ? QString() : text.mid(split + 1);
    const int captionX = HeadX(FCaptionHead);
    const int valueX = HeadX(FValueHead);
    const QRect row = option.rect;
    painter->setClipRect(row);
    painter->drawText(QRect(row.left() + captionX, row.top(), std::max(0, valueX - captionX - 4), row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter->drawText(QRect(row.left() + valueX, row.top(), std::max(0, row.right() - valueX), row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, value);
    painter->restore();
}

TSettingPanel MakeSettingPanel(QWidget* group)
{
    const TSettingListParts parts = MakeSettingList(group);
    auto* description = new QLabel;
    description->setObjectName(QStringLiteral("DescriptionLabel"));
    description->setWordWrap(true);
    description->setMinimumHeight(48);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(parts.Frame, 1);
    layout->addWidget(description);
    return {parts.List, description};
}

TDeviceSetupDialog::TDeviceSetupDialog(QWidget* owner, DrvShared::TDevicePropertyList* list)
    : QDialog(owner), FList(list)
{
    setWindowTitle(QStringLiteral("Свойства устройства..."));
    auto* group = new QGroupBox(QStringLiteral(" Настройки "));
    const TSettingPanel panel = MakeSettingPanel(group);
    SettingListBox = panel.List;
    DescriptionLabel = panel.Description;

    const TConfirmRow confirm = MakeConfirmRow(this);
    OkButton = confirm.Ok;
    CancelButton = confirm.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(confirm.Layout);
    resize(520, 460);

    connect(SettingListBox, &QListWidget::currentRowChanged, this, [this] { ShowHint(); });
    connect(SettingListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* row) { EditRow(row); });

    FillRows(SettingListBox, FList.get());
    if (!FList) {
        SettingListBox->setEnabled(false);
        return;
    }
    if (SettingListBox->count() > 0)
        SettingListBox->setCurrentRow(0);
    ShowHint();
}

void TDeviceSetupDialog::ShowHint()
{
    const QListWidgetItem* row = SettingListBox->currentItem();
    std::string hint;
    if (row && FList)
        FList->GetHint(row->data(KeyRole).toString().toStdString(), hint);
    DescriptionLabel->setText(Q(hint));
}

void TDeviceSetupDialog::EditRow(QListWidgetItem* row)
{
    if (!row || !FList)
        return;
    const std::string key = row->data(KeyRole).toString().toStdString();
    if (DrvValEditor::EditSetting(this, *FList, key))
        row->setText(Q(RowText(*FList, key)));
}

bool EditDevice(QWidget* owner, DrvShared::TDevice& device, DrvShared::TDevicePropertyList& list)
{
    DrvShared::TDevicePropertyList* copy = device.CreatePropertyList();
    copy->Assign(list);
    TDeviceSetupDialog dialog(owner, copy);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    list.Assign(*dialog.List());
    return true;
}

}  // namespace DevicePropertyEditor
