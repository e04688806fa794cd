#pragma once
// The device dialog of the driver's settings: one device's properties as rows of caption
// and value, each changed through the value editor. It works on its own copy of the
// property list; the caller takes the copy over only when the dialog closed with "Да".
//
// The rows of both setting lists (here and in the driver dialog) are built and drawn by
// this unit: caption, the character with code 8, value text; the delegate draws the two
// parts under the "Параметр:" and "Значение:" column heads.
#include <QDialog>
#include <QStyledItemDelegate>
#include <memory>
#include <string>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvProperties.h"
#include "kit/dialogs/DialogKit.h"

class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace DevicePropertyEditor {

// Role under which a row keeps its property key.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr char RowSeparator = '\x08';

// Caption (or the key itself when the list has none), code 8, ValueToText of the value.
std::string RowText(const DrvShared::TDevicePropertyList& list, const std::string& key);
// Fills the list widget with one row per property, in list order; nullptr empties it.
void FillRows(QListWidget* rows, const DrvShared::TDevicePropertyList* list);

// Draws a row: navy behind a selected row, white otherwise; the caption at the x of the
// caption head and the value at the x of the value head, both relative to the list.
class TSettingRowDelegate : public QStyledItemDelegate {
public:
    TSettingRowDelegate(QWidget* list, QWidget* captionHead, QWidget* valueHead);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int HeadX(QWidget* head) const;
    QWidget* FList;
    QWidget* FCaptionHead;
    QWidget* FValueHead;
};

// The content of a settings group in both dialogs: the setting list under its column heads
// and the hint label below it.
struct TSettingPanel {
    QListWidget* List;
    QLabel* Description;
};
TSettingPanel MakeSettingPanel(QWidget* group);

// The "Да" / "Отмена" row of both dialogs (the kit's confirm row).
using DialogKit::MakeConfirmRow;
using DialogKit::TConfirmRow;

class TDeviceSetupDialog : public QDialog {
public:
    // Takes ownership of list; nullptr gives an empty, disabled setting list.
    TDeviceSetupDialog(QWidget* owner, DrvShared::TDevicePropertyList* list);

    DrvShared::TDevicePropertyList* List() const { return FList.get(); }
    // Double click on a row: edits that property and rebuilds the row on "Да".
    void EditRow(QListWidgetItem* row);

    QListWidget* SettingListBox;
    QLabel* DescriptionLabel;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void ShowHint();
    std::unique_ptr<DrvShared::TDevicePropertyList> FList;
};

// Shows the device dialog on a copy of list made by the device's own factory; on "Да"
// the list is emptied and takes the copy's properties. True when confirmed.
bool EditDevice(QWidget* owner, DrvShared::TDevice& device, DrvShared::TDevicePropertyList& list);

}  // namespace DevicePropertyEditor
