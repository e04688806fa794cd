#include "scheme/frame/panel/GDBSetupDialog.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/GDBApi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace GDBSetupDialog {

namespace {

constexpr int kPositionMax = 32000;

QSpinBox* Spin(QWidget* parent, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

}  // namespace

TGDBSetup::TGDBSetup(QWidget* owner, const std::string& params) : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    const GDBDialogBox::TViewParams p = GDBDialogBox::ReadParams(params);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    CaptionEdit = new QLineEdit(QString::fromStdString(p.Caption), this);
    form->addRow("Заголовок окна:", CaptionEdit);
    OkButtonCheck = new QCheckBox("Кнопка закрытия окна", this);
    OkButtonCheck->setChecked(p.OkButton);
    form->addRow(OkButtonCheck);
    auto* nameRow = new QHBoxLayout;
    NameEdit = new QLineEdit(QString::fromStdString(p.Name), this);
    NameButton = new QPushButton("...", this);
    nameRow->addWidget(NameEdit);
    nameRow->addWidget(NameButton);
    form->addRow("Мнемосхема:", nameRow);
    CaptionTypeBox = new QComboBox(this);
    CaptionTypeBox->addItems({"Диалоговое окно", "Панель инструментов", "Без заголовка"});
    CaptionTypeBox->setCurrentIndex(p.CaptionType >= 0 && p.CaptionType <= 2 ? p.CaptionType : 0);
    form->addRow("Тип заголовка:", CaptionTypeBox);
    PositionTypeBox = new QComboBox(this);
    PositionTypeBox->addItems({"По центру экрана", "Пользовательское"});
    PositionTypeBox->setCurrentIndex(p.PositionType > 0 ? 1 : 0);
    form->addRow("Положение окна:", PositionTypeBox);
    XEdit = Spin(this, 0, kPositionMax, p.XPosition);
    YEdit = Spin(this, 0, kPositionMax, p.YPosition);
    form->addRow("X:", XEdit);
    form->addRow("Y:", YEdit);
    RegionCheck = new QCheckBox("Использовать фон для определения региона окна", this);
    RegionCheck->setChecked(p.ChangeWndRgn);
    form->addRow(RegionCheck);
    OffsetXEdit = Spin(this, -kPositionMax, kPositionMax, p.RgnOffsetX);
    OffsetYEdit = Spin(this, -kPositionMax, kPositionMax, p.RgnOffsetY);
    form->addRow("Смещение X:", OffsetXEdit);
    form->addRow("Смещение Y:", OffsetYEdit);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton("Да", this);
    CancelButton = new QPushButton("Отмена", this);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &TGDBSetup::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TGDBSetup::reject);
    connect(NameButton, &QPushButton::clicked, this, [this] { NameButtonClick(); });
    connect(PositionTypeBox, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

void TGDBSetup::UpdateEnabled()
{
    const bool user = PositionTypeBox->currentIndex() > 0;
    XEdit->setEnabled(user);
    YEdit->setEnabled(user);
}

void TGDBSetup::NameButtonClick()
{
    char buffer[GDBApi::kNameBuffer] = {};
    FixedText::WriteZ(buffer, sizeof buffer, NameEdit->text().toStdString());
    if (GDBNavigatorDialog(OwnerWindow::HandleOf(this), "", buffer) != 0)
        NameEdit->setText(QString::fromStdString(FixedText::ReadZ(buffer, sizeof buffer)));
}

void TGDBSetup::accept()
{
    GDBDialogBox::TViewParams p;
    p.Caption = CaptionEdit->text().toStdString();
    p.OkButton = OkButtonCheck->isChecked();
    p.Name = NameEdit->text().toStdString();
    p.CaptionType = CaptionTypeBox->currentIndex();
    p.PositionType = PositionTypeBox->currentIndex();
    p.XPosition = XEdit->value();
    p.YPosition = YEdit->value();
    p.ChangeWndRgn = RegionCheck->isChecked();
    p.RgnOffsetX = OffsetXEdit->value();
    p.RgnOffsetY = OffsetYEdit->value();
    Result = GDBDialogBox::WriteParams(p);
    QDialog::accept();
}

bool ExecuteSchemeViewSetup(uint32_t owner, std::string& params)
{
    TGDBSetup dialog(OwnerWindow::Resolve(owner), StrUtils::Trim(params));
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    params = dialog.Result;
    return true;
}

}  // namespace GDBSetupDialog
