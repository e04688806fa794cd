#include "drivers/master/DrvValEditor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "core/VLApi.h"
#include "drivers/master/DevicePropertyEditor.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace DrvValEditor {

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The tag picker's name buffer.
constexpr size_t kNameBufferSize = 301;

}  // namespace

TSettingEditor::TSettingEditor(QWidget* owner, DrvShared::TDevicePropertyList& list, const std::string& key)
    : QDialog(owner), FList(list), FKey(key)
{
    setWindowTitle(QStringLiteral("Изменить значение параметра..."));

    auto* group = new QGroupBox(QStringLiteral(" Значение параметра "));
    DescriptionLabel = new QLabel;
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    DescriptionLabel->setWordWrap(true);
    DescriptionLabel->setMinimumHeight(48);
    DescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ValueEdit = new QLineEdit;
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    ValueCombo = new QComboBox;
    ValueCombo->setObjectName(QStringLiteral("ValueCombo"));
    ValueCombo->setEditable(false);
    TagButton = new QPushButton(QStringLiteral("..."));
    TagButton->setObjectName(QStringLiteral("TagButton"));
    TagButton->setFixedWidth(28);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(ValueEdit, 1);
    valueRow->addWidget(ValueCombo, 1);
    valueRow->addWidget(TagButton);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(DescriptionLabel);
    groupLayout->addLayout(valueRow);

    const DevicePropertyEditor::TConfirmRow buttons = DevicePropertyEditor::MakeConfirmRow(this);
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.Layout);
    resize(420, 170);

    connect(TagButton, &QPushButton::clicked, this, [this] { PickTag(); });
    connect(ValueCombo, &QComboBox::textActivated, ValueEdit, &QLineEdit::setText);

    DescriptionLabel->clear();
    ValueEdit->clear();
    int32_t minimum = 0;
    int32_t maximum = 0;
    FHasInfo = FList.GetEditInfo(FKey, FChoices, minimum, maximum, FKind);
    if (const DrvShared::TDevicePropertyItem* item = FList.Find(FKey)) {
        ValueEdit->setText(Q(FList.ValueToText(FKey, item->Value)));
        std::string hint;
        FList.GetHint(FKey, hint);
        DescriptionLabel->setText(Q(hint));
    }
    TagButton->setVisible(FKind == DrvShared::pkTagName);
    if (FKind == DrvShared::pkBoolean || FKind == DrvShared::pkChoice) {
        ValueEdit->hide();
        TagButton->hide();
        for (int i = 0; i < FChoices.Count(); ++i)
            ValueCombo->addItem(Q(FChoices[i]));
        // The list's own comparison ignores case: a stored "True" selects "TRUE".
        int index = ValueCombo->findText(ValueEdit->text(), Qt::MatchFixedString);
        if (index < 0 && ValueCombo->count() > 0) {
            index = 0;
            ValueEdit->setText(ValueCombo->itemText(0));
        }
        ValueCombo->setCurrentIndex(index);
    } else {
        ValueCombo->hide();
    }

    // What the edit lets through, as a filter on everything typed, pasted or dropped.
    if (!FHasInfo) {
        ValueEdit->setReadOnly(true);
    } else if (FKind == DrvShared::pkInteger) {
        ValueEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    } else if (FKind == pkDecimal) {
        ValueEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    } else if (FKind != DrvShared::pkText && FKind != DrvShared::pkBoolean && FKind != DrvShared::pkTagName) {
        ValueEdit->setReadOnly(true);
    }
}

void TSettingEditor::PickTag()
{
    char name[kNameBufferSize] = {};
    FixedText::WriteZ(name, sizeof(name), StrUtils::Trim(ValueEdit->text().toStdString()));
    if (VLNavigatorDialog(OwnerWindow::HandleOf(this), name) != 0)
        ValueEdit->setText(Q(FixedText::ReadZ(name, sizeof(name))));
}

void TSettingEditor::accept()
{
    DrvShared::TDevicePropertyItem* item = FList.Find(FKey);
    if (item) {
        const std::string text = ValueEdit->text().toStdString();
        switch (FKind) {
        case DrvShared::pkInteger:
        case pkDecimal:
            item->Value = StrUtils::Trim(text).empty() ? std::string("0") : text;
            break;
        case DrvShared::pkChoice:
            item->Value = FList.TextToValue(FKey, FChoices, ValueCombo->currentIndex());
            break;
        case DrvShared::pkBoolean:
            item->Value = ValueCombo->currentIndex() > 0 ? "True" : "False";
            break;
        case DrvShared::pkText:
            item->Value = text;
            break;
        case DrvShared::pkTagName:
            item->Value = StrUtils::Trim(text);
            break;
        default:
            break;
        }
    }
    QDialog::accept();
}

bool EditSetting(QWidget* owner, DrvShared::TDevicePropertyList& list, const std::string& key)
{
    TSettingEditor editor(owner, list, key);
    return HostUi::Ui().RunDialog(editor);
}

}  // namespace DrvValEditor
