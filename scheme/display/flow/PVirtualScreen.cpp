#include "scheme/display/flow/PVirtualScreen.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/GDBApi.h"
#include "platform/text/FixedText.h"
#include "scheme/frame/dialogs/ActnGen.h"

namespace PVirtualScreen {

namespace {

constexpr const char* kCaption = "Свойства виртуального экрана...";

QCheckBox* Check(QWidget* parent, const char* text, bool on)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setChecked(on);
    return c;
}

}  // namespace

TVirtualScreenPropertyDialog::TVirtualScreenPropertyDialog(QWidget* owner,
                                                           const OVirtualScreen::TVScreenPropertyClass& props,
                                                           const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags), Props(props)
{
    const OVirtualScreen::TNavigatorBlock& n = props.Navigator;
    QVBoxLayout* look = AddPage("Вид");
    QVBoxLayout* general = AddGroup(look, " Общие ");
    AutoSizeCheck = Check(general->parentWidget(), "Автовыравнивание", props.AutoSize != 0);
    AutoSizeCheck->setEnabled(false);
    general->addWidget(AutoSizeCheck);
    QVBoxLayout* border = AddGroup(look, " Тип бордюра ");
    const char* kinds[4] = {"Без бордюра", "Простой бордюр", "Выпуклый бордюр", "Вдавленный бордюр"};
    for (int i = 0; i < 4; ++i) {
        BorderButtons[i] = new QRadioButton(QString::fromUtf8(kinds[i]), border->parentWidget());
        border->addWidget(BorderButtons[i]);
    }
    BorderButtons[props.BorderType < 4 ? props.BorderType : 0]->setChecked(true);
    auto* widths = new QFormLayout;
    BorderWidthEdit = DisplayKit::Spin(border->parentWidget(), 0, 100, props.BorderWidth);
    BevelWidthEdit = DisplayKit::Spin(border->parentWidget(), 1, 100, props.BevelWidth);
    widths->addRow("Толщина бордюра:", BorderWidthEdit);
    widths->addRow("Толщина фаски:", BevelWidthEdit);
    border->addLayout(widths);
    QVBoxLayout* nav = AddGroup(look, " Свойства ");
    NavigatorCheck = Check(nav->parentWidget(), "Навигатор разрешен", n.Visible != 0);
    AtTopCheck = Check(nav->parentWidget(), "Расположит навигатор вверху экрана", n.AtTop != 0);
    DitheredCheck = Check(nav->parentWidget(), "Полутоновый цвет фона", n.Dithered != 0);
    SharpTopCheck = Check(nav->parentWidget(), "Четкая верхняя граница", n.SoftTop == 0);
    HintCheck = Check(nav->parentWidget(), "Показать подсказку", n.ShowHint != 0);
    for (QCheckBox* c : {NavigatorCheck, AtTopCheck, DitheredCheck, SharpTopCheck, HintCheck})
        nav->addWidget(c);
    auto* navForm = new QFormLayout;
    MarginEdit = DisplayKit::Spin(nav->parentWidget(), 0, 1000, n.LeftMargin);
    HintEdit = new QLineEdit(QString::fromStdString(FixedText::ReadShort(n.Hint)), nav->parentWidget());
    HintEdit->setMaxLength(255);
    navForm->addRow("Отступ слева:", MarginEdit);
    navForm->addRow("Текст подсказки:", HintEdit);
    nav->addLayout(navForm);
    QVBoxLayout* decor = AddGroup(look, " Элементы оформления ");
    BackgroundButton = new DisplayKit::TColorButton(decor->parentWidget(), "Фон элемента", props.Color);
    NavigatorColorButton = new DisplayKit::TColorButton(decor->parentWidget(), "Фон навигатора", n.Color);
    SelectedButton = new DisplayKit::TColorButton(decor->parentWidget(), "Цвет выделенной закладки", n.SelectedColor);
    UnselectedButton =
        new DisplayKit::TColorButton(decor->parentWidget(), "Цвет не выделенной закладки", n.UnselectedColor);
    for (auto* b : {BackgroundButton, NavigatorColorButton, SelectedButton, UnselectedButton})
        decor->addWidget(b);
    QVBoxLayout* sample = AddGroup(look, " Пример ");
    Sample = new OVirtualScreen::TScreenControl(sample->parentWidget());
    Sample->setMinimumSize(240, 90);
    for (const char* t : {"Tab 1", "Tab 2", "Tab 3"})
        Sample->Tabs->addTab(QString::fromLatin1(t));
    Sample->Caption->setText("Virtual Screen");
    sample->addWidget(Sample);

    QVBoxLayout* data = AddPage("Данные");
    QVBoxLayout* forms = AddGroup(data, " Мнемосхемы ");
    FormList = new QListWidget(forms->parentWidget());
    for (const std::string& f : props.Forms)
        FormList->addItem(QString::fromStdString(f));
    forms->addWidget(FormList);
    auto* row = new QHBoxLayout;
    AddFormButton = new QPushButton("Добавить...", forms->parentWidget());
    RemoveFormButton = new QPushButton("Удалить", forms->parentWidget());
    UpButton = new QPushButton("Вверх", forms->parentWidget());
    DownButton = new QPushButton("Вниз", forms->parentWidget());
    for (QPushButton* b : {AddFormButton, RemoveFormButton, UpButton, DownButton})
        row->addWidget(b);
    forms->addLayout(row);

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Управлять переменной ");
    tag->addStretch();
    HelpButton = new QPushButton("Помощь", this);
    ButtonRow->addWidget(HelpButton);
    CancelButton->setText("Отмена");

    connect(AddFormButton, &QPushButton::clicked, this, [this] { AddFormClick(); });
    connect(RemoveFormButton, &QPushButton::clicked, this, [this] { RemoveFormClick(); });
    connect(UpButton, &QPushButton::clicked, this, [this] { MoveForm(-1); });
    connect(DownButton, &QPushButton::clicked, this, [this] { MoveForm(1); });
    connect(FormList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(HelpButton, &QPushButton::clicked, this, [] { ActnGen::ShowHelp(); });
    for (QCheckBox* c : {NavigatorCheck, AtTopCheck, DitheredCheck, SharpTopCheck, HintCheck})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    for (QSpinBox* s : {BorderWidthEdit, BevelWidthEdit, MarginEdit})
        connect(s, &QSpinBox::valueChanged, this, [this] { UpdateSample(); });
    for (QRadioButton* b : BorderButtons)
        connect(b, &QRadioButton::toggled, this, [this] { UpdateSample(); });
    for (auto* b : {BackgroundButton, NavigatorColorButton, SelectedButton, UnselectedButton})
        connect(b->Button, &QPushButton::clicked, this, [this] { UpdateSample(); });
    UpdateButtons();
    UpdateSample();
}

void TVirtualScreenPropertyDialog::UpdateSample()
{
    uint8_t type = 0;
    for (uint8_t i = 0; i < 4; ++i)
        if (BorderButtons[i]->isChecked())
            type = i;
    OVirtualScreen::ApplyBorder(*Sample, type, BevelWidthEdit->value(), BorderWidthEdit->value());
    QPalette palette = Sample->palette();
    palette.setColor(QPalette::Window, Canvas::ToQColor(BackgroundButton->Color()));
    Sample->setPalette(palette);
    Sample->Holder->setPalette(palette);
    Sample->Tabs->setShape(AtTopCheck->isChecked() ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    Sample->Tabs->setStyleSheet(QStringLiteral("QTabBar { background: %1; } QTabBar::tab { background: %2; padding: "
                                               "3px 10px; border: 1px solid #808080; } QTabBar::tab:selected { "
                                               "background: %3; } QTabBar::tab:first { margin-left: %4px; }")
                                    .arg(Canvas::ToQColor(NavigatorColorButton->Color()).name(),
                                         Canvas::ToQColor(UnselectedButton->Color()).name(),
                                         Canvas::ToQColor(SelectedButton->Color()).name())
                                    .arg(MarginEdit->value()));
    Sample->Layout(AtTopCheck->isChecked(), NavigatorCheck->isChecked());
}

void TVirtualScreenPropertyDialog::UpdateButtons()
{
    const int row = FormList->currentRow();
    const int count = FormList->count();
    FormList->setEnabled(count > 0);
    RemoveFormButton->setEnabled(row >= 0);
    UpButton->setEnabled(row > 0);
    DownButton->setEnabled(row >= 0 && row < count - 1);
}

void TVirtualScreenPropertyDialog::AddFormClick()
{
    char buffer[GDBApi::kNameBuffer] = {};
    if (!GDBNavigatorDialog(0, nullptr, buffer))
        return;
    const QString name = QString::fromStdString(FixedText::ReadZ(buffer, sizeof buffer));
    if (name.isEmpty())
        return;
    const auto found = FormList->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        FormList->addItem(name);
    FormList->setCurrentItem(found.isEmpty() ? FormList->item(FormList->count() - 1) : found.front());
    UpdateButtons();
}

void TVirtualScreenPropertyDialog::RemoveFormClick()
{
    const int row = FormList->currentRow();
    if (row < 0)
        return;
    delete FormList->takeItem(row);
    FormList->setCurrentRow(std::min(row, FormList->count() - 1));
    UpdateButtons();
}

void TVirtualScreenPropertyDialog::MoveForm(int by)
{
    const int row = FormList->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= FormList->count())
        return;
    QListWidgetItem* item = FormList->takeItem(row);
    FormList->insertItem(to, item);
    FormList->setCurrentRow(to);
    UpdateButtons();
}

void TVirtualScreenPropertyDialog::Collect()
{
    OVirtualScreen::TNavigatorBlock& n = Props.Navigator;
    for (uint8_t i = 0; i < 4; ++i)
        if (BorderButtons[i]->isChecked())
            Props.BorderType = i;
    Props.BorderWidth = BorderWidthEdit->value();
    Props.BevelWidth = BevelWidthEdit->value();
    Props.Color = BackgroundButton->Color();
    n.Visible = NavigatorCheck->isChecked();
    n.AtTop = AtTopCheck->isChecked();
    n.Dithered = DitheredCheck->isChecked();
    n.SoftTop = !SharpTopCheck->isChecked();
    n.LeftMargin = MarginEdit->value();
    n.ShowHint = HintCheck->isChecked();
    std::memset(n.Hint, 0, sizeof n.Hint);
    FixedText::WriteShort(n.Hint, HintEdit->text().toStdString());
    n.Color = NavigatorColorButton->Color();
    n.SelectedColor = SelectedButton->Color();
    n.UnselectedColor = UnselectedButton->Color();
    Props.Forms.clear();
    for (int i = 0; i < FormList->count(); ++i)
        Props.Forms.push_back(FormList->item(i)->text().toStdString());
}

bool ExecuteVirtualScreenDialog(QWidget* owner, OVirtualScreen::TVScreenPropertyClass& props,
                                VarBase::TBaseVarList* tags)
{
    TVirtualScreenPropertyDialog dialog(owner, props, tags);
    if (!DisplayKit::RunDialog(dialog))
        return false;
    props = dialog.Props;
    DisplayKit::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PVirtualScreen
