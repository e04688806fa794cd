#include "trends/archive/GraphViewSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/ExtFrame.h"
#include "kit/Lib_Init.h"
#include "platform/data/IniText.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace GraphViewSetup {

namespace {

bool gOpenWithoutDisplay = false;

}  // namespace

TTrendViewSetupDialog::TTrendViewSetupDialog(QWidget* owner, const std::string& paramText) : QDialog(owner)
{
    setWindowTitle("Настройка сервиса работы с трендами...");
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel("Вы можете настроить ряд свойств менеджера трендов комплекса Kovaltrima. К ним "
                               "относятся заголовок трендов, цвет фона окна просмотра, диапазоны по умолчанию и список "
                               "тегов.");
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* props = new QGroupBox(" Свойства ");
    auto* form = new QFormLayout(props);
    FCaption = new QLineEdit;
    form->addRow("Заголовок выборки:", FCaption);
    auto* colour = new QPushButton("Цвет фона");
    form->addRow(colour);
    auto* range = new QGroupBox(" Диапазон по умолчанию ");
    auto* rl = new QVBoxLayout(range);
    FRange = new QButtonGroup(this);
    const char* items[] = {"Минуты до получаса (10, 20, 30 ...)", "Часы до половины суток (1, 6, 12...)", "Дни до месяца"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(items[i]);
        FRange->addButton(r, i);
        rl->addWidget(r);
    }
    form->addRow(range);
    layout->addWidget(props);

    auto* tags = new QGroupBox(" Теги ");
    auto* tl = new QVBoxLayout(tags);
    FTags = new QTreeWidget;
    FTags->setColumnCount(2);
    FTags->setHeaderLabels({"Тег", "Описание"});
    FTags->setColumnWidth(0, 70);
    FTags->setRootIsDecorated(false);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("+");
    add->setToolTip("Добавить текущий тег в список");
    auto* remove = new QPushButton("-");
    remove->setToolTip("Удалить текущий тег из списка");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    tl->addWidget(FTags);
    tl->addLayout(buttons);
    layout->addWidget(tags);
    FAutomatic = new QCheckBox("Автоматически максиммизировать по оси У");
    FNormalize = new QCheckBox("Нормализовать значения по оси У");
    layout->addWidget(FAutomatic);
    layout->addWidget(FNormalize);
    auto* box = new QDialogButtonBox;
    box->addButton("Да", QDialogButtonBox::AcceptRole);
    box->addButton("Отмена", QDialogButtonBox::RejectRole);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { AddTag(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveTag(); });
    connect(colour, &QPushButton::clicked, this, [this, colour] {
        const QColor c = QColorDialog::getColor(Canvas::ToQColor(FColour), this);
        if (c.isValid()) {
            FColour = Canvas::RGB(c.red(), c.green(), c.blue());
            colour->setStyleSheet(QString("background: %1;").arg(c.name()));
        }
    });

    const std::string text = StrUtils::Trim(paramText);
    FCaption->setText(QString::fromStdString(Lib_Init::ReadParamString(text, "Common", "Caption", "")));
    FColour = Lib_Init::ReadParamInteger(text, "Common", "Color", GraphViewWindow::kDefaultColor);
    colour->setStyleSheet(QString("background: %1;").arg(Canvas::ToQColor(FColour).name()));
    const int preset = Lib_Init::ReadParamInteger(text, "Common", "Range", 0);
    if (QAbstractButton* b = FRange->button(preset))
        b->setChecked(true);
    FAutomatic->setChecked(Lib_Init::ReadParamBool(text, "Common", "Automatic Y", false));
    FNormalize->setChecked(Lib_Init::ReadParamBool(text, "Common", "Normalization Y", false));
    for (const std::string& tag : GraphViewWindow::ReadParams(text).Tags)
        AddRow(tag);
    if (FTags->topLevelItemCount() > 0)
        FTags->setCurrentItem(FTags->topLevelItem(0));
}

void TTrendViewSetupDialog::AddRow(const std::string& name)
{
    auto* item = new QTreeWidgetItem(FTags);
    item->setText(0, QString::fromStdString(name));
    DBDateUtils::TTagInfo info;
    item->setText(1, DBDateUtils::TagInfoByName(name, info) ? QString::fromStdString(FixedText::ReadZ(info.Description))
                                                             : QString("Не верное значение тега"));
}

void TTrendViewSetupDialog::AddTag()
{
    char name[301] = {};
    if (VLNavigatorDialog(0, name) == 0)
        return;
    AddRow(Cp1251::ToUtf8(name));
}

void TTrendViewSetupDialog::RemoveTag()
{
    const int row = FTags->indexOfTopLevelItem(FTags->currentItem());
    if (row < 0)
        return;
    delete FTags->takeTopLevelItem(row);
    const int count = FTags->topLevelItemCount();
    if (count > 0)
        FTags->setCurrentItem(FTags->topLevelItem(std::min(row, count - 1)));
}

std::string TTrendViewSetupDialog::BuildText() const
{
    IniText::TIniText ini;
    ini.WriteString("Common", "Caption", FCaption->text().toStdString());
    ini.WriteInteger("Common", "Color", FColour);
    ini.WriteInteger("Common", "Range", std::max(0, FRange->checkedId()));
    ini.WriteBool("Common", "Automatic Y", FAutomatic->isChecked());
    ini.WriteBool("Common", "Normalization Y", FNormalize->isChecked());
    std::string text = ini.GetText();
    // The Tags section even without a tag, as the original writes it.
    text += "[Tags]\r\n";
    for (int i = 0; i < FTags->topLevelItemCount(); ++i)
        text += "Tag" + std::to_string(i + 1) + "=" + FTags->topLevelItem(i)->text(0).toStdString() + "\r\n";
    text += "\r\n";
    return text;
}

int32_t ShowTrendViewSetupDialog(uint32_t, std::string& paramText)
{
    if (!MsgBoxes::Interactive() && !gOpenWithoutDisplay)
        return ExtFrame::kCancelled;
    TTrendViewSetupDialog dialog(nullptr, paramText);
    if (dialog.exec() != QDialog::Accepted)
        return ExtFrame::kCancelled;
    paramText = dialog.BuildText();
    return ExtFrame::kOk;
}

void SetOpenWithoutDisplay(bool allowed) { gOpenWithoutDisplay = allowed; }

}  // namespace GraphViewSetup
