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
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <optional>

#include "core/GDBApi.h"
#include "kit/dialogs/FontPick.h"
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
    : TPropertyDialog(owner, kCaption, tags, "Принять", "Отмена"), Props(props)
{
    const OVirtualScreen::TNavigatorBlock& n = props.Navigator;
    // "Вид" holds four pages of its own.
    QVBoxLayout* look = AddPage("Вид");
    ViewPages = new QTabWidget(look->parentWidget());
    look->addWidget(ViewPages);
    auto subPage = [this](const char* title) {
        auto* page = new QWidget(ViewPages);
        auto* layout = new QVBoxLayout(page);
        ViewPages->addTab(page, QString::fromUtf8(title));
        return layout;
    };

    QVBoxLayout* general = subPage("Общие");
    AutoSizeCheck = Check(general->parentWidget(), "Автовыравнивание", props.AutoSize != 0);
    AutoSizeCheck->setEnabled(false);
    general->addWidget(AutoSizeCheck);
    general->addStretch();

    QVBoxLayout* borderPage = subPage("Бордюр");
    QVBoxLayout* border = AddGroup(borderPage, " Тип бордюра ");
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
    borderPage->addStretch();

    QVBoxLayout* navPage = subPage("Навигатор");
    QVBoxLayout* nav = AddGroup(navPage, " Свойства ");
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
    navPage->addStretch();

    QVBoxLayout* viewPage = subPage("Вид");
    QVBoxLayout* sample = AddGroup(viewPage, " Пример ");
    Sample = new OVirtualScreen::TScreenControl(sample->parentWidget());
    Sample->setMinimumSize(240, 90);
    Sample->Tabs->SetTabs({QStringLiteral("Tab 1"), QStringLiteral("Tab 2"), QStringLiteral("Tab 3")});
    Sample->Caption->setText("Virtual Screen");
    sample->addWidget(Sample);
    QVBoxLayout* decor = AddGroup(viewPage, " Элементы оформления ");
    auto* decorRow = new QHBoxLayout;
    DesignList = new QListWidget(decor->parentWidget());
    for (const char* item : {"Фон элемента", "Фон навигатора", "Шрифт навигатора", "Цвет выделенной закладки",
                             "Цвет не выделенной закладки"})
        DesignList->addItem(QString::fromUtf8(item));
    DesignList->setMaximumHeight(DesignList->sizeHintForRow(0) * 5 + 2 * DesignList->frameWidth() + 2);
    Swatch = new QLabel(QStringLiteral("sample"), decor->parentWidget());
    Swatch->setAlignment(Qt::AlignCenter);
    Swatch->setFrameShape(QFrame::Box);
    Swatch->setFixedSize(90, 40);
    Swatch->setAutoFillBackground(true);
    decorRow->addWidget(DesignList, 1);
    decorRow->addWidget(Swatch, 0, Qt::AlignTop);
    decor->addLayout(decorRow);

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
    AddHelpButton(PropertyDialog::THelp::Right);

    connect(AddFormButton, &QPushButton::clicked, this, [this] { AddFormClick(); });
    connect(RemoveFormButton, &QPushButton::clicked, this, [this] { RemoveFormClick(); });
    connect(UpButton, &QPushButton::clicked, this, [this] { MoveForm(-1); });
    connect(DownButton, &QPushButton::clicked, this, [this] { MoveForm(1); });
    connect(FormList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    for (QCheckBox* c : {NavigatorCheck, AtTopCheck, DitheredCheck, SharpTopCheck, HintCheck})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    for (QSpinBox* s : {BorderWidthEdit, BevelWidthEdit, MarginEdit})
        connect(s, &QSpinBox::valueChanged, this, [this] { UpdateSample(); });
    for (QRadioButton* b : BorderButtons)
        connect(b, &QRadioButton::toggled, this, [this] { UpdateSample(); });
    connect(DesignList, &QListWidget::currentRowChanged, this, [this] { ShowDesignItem(); });
    connect(DesignList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditDesignItem(DesignList->row(item)); });
    DesignList->setCurrentRow(diBackground);
    UpdateButtons();
    UpdateSample();
}

OVirtualScreen::TVScreenPropertyClass TVirtualScreenPropertyDialog::Edited() const
{
    OVirtualScreen::TVScreenPropertyClass p = Props;
    OVirtualScreen::TNavigatorBlock& n = p.Navigator;
    for (uint8_t i = 0; i < 4; ++i)
        if (BorderButtons[i]->isChecked())
            p.BorderType = i;
    p.BorderWidth = BorderWidthEdit->value();
    p.BevelWidth = BevelWidthEdit->value();
    n.Visible = NavigatorCheck->isChecked();
    n.AtTop = AtTopCheck->isChecked();
    n.Dithered = DitheredCheck->isChecked();
    n.SoftTop = !SharpTopCheck->isChecked();
    n.LeftMargin = MarginEdit->value();
    n.ShowHint = HintCheck->isChecked();
    std::memset(n.Hint, 0, sizeof n.Hint);
    FixedText::WriteShort(n.Hint, HintEdit->text().toStdString());
    p.Forms.clear();
    for (int i = 0; i < FormList->count(); ++i)
        p.Forms.push_back(FormList->item(i)->text().toStdString());
    return p;
}

void TVirtualScreenPropertyDialog::UpdateSample()
{
    OVirtualScreen::ApplyLook(*Sample, Edited());
}

void TVirtualScreenPropertyDialog::ShowDesignItem()
{
    const OVirtualScreen::TNavigatorBlock& n = Props.Navigator;
    const int row = DesignList->currentRow();
    int32_t colour = 0xC0C0C0;
    QFont font = Swatch->parentWidget()->font();
    int32_t ink = 0;
    switch (row) {
    case diBackground:
        colour = Props.Color;
        break;
    case diNavigator:
        colour = n.Color;
        break;
    case diSelected:
        colour = n.SelectedColor;
        break;
    case diUnselected:
        colour = n.UnselectedColor;
        break;
    case diFont:
        font = Canvas::ToQFont(Props.Font);
        ink = Props.Font.Color;
        break;
    default:
        break;
    }
    // The word shows only for the font; a colour is the swatch itself.
    Swatch->setText(row == diFont ? QStringLiteral("sample") : QString());
    Swatch->setFont(font);
    Swatch->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid #808080; }")
                              .arg(Canvas::ToQColor(colour).name(), Canvas::ToQColor(ink).name()));
}

void TVirtualScreenPropertyDialog::EditDesignItem(int row)
{
    OVirtualScreen::TNavigatorBlock& n = Props.Navigator;
    if (row == diFont) {
        Canvas::TFont font = Props.Font;
        if (!FontPick::PickFont(this, font))
            return;
        Props.Font = font;
    } else {
        int32_t* colour = row == diBackground   ? &Props.Color
                          : row == diNavigator  ? &n.Color
                          : row == diSelected   ? &n.SelectedColor
                          : row == diUnselected ? &n.UnselectedColor
                                                : nullptr;
        if (!colour)
            return;
        const std::optional<int32_t> chosen = DialogKit::PickColor(this, *colour);
        if (!chosen)
            return;
        *colour = *chosen;
    }
    DesignList->setCurrentRow(row);
    ShowDesignItem();
    UpdateSample();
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

bool TVirtualScreenPropertyDialog::Collect()
{
    Props = Edited();
    return true;
}

bool ExecuteVirtualScreenDialog(QWidget* owner, OVirtualScreen::TVScreenPropertyClass& props,
                                VarBase::TBaseVarList* tags)
{
    TVirtualScreenPropertyDialog dialog(owner, props, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    props = dialog.Props;
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PVirtualScreen
