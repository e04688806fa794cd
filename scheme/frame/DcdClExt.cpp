#include "scheme/frame/DcdClExt.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace DcdClExt {

namespace {

QPushButton* Button(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

QString KindChoiceName(int kind)
{
    static const char* const kNames[] = {
        "Нормальный", "Скрытый", "Скрытый-мигающий", "Мигающий", "Прозрачный", "Прозрачный-мигающий",
        "Прозрачный-Скрытый", "Градиент сверху-вниз", "Выпуклый градиент", "Вогнутый градиент",
        "Градиент справа-налево", "Градиент от центра", "Градиент сверху-налево", "Градиент снизу-налево"};
    if (kind < 0 || kind > 13)
        return {};
    return QString::fromUtf8(kNames[kind]);
}

TEditColorLinkDialogExt::TEditColorLinkDialogExt(QWidget* owner, const ColorIndex::TColorIndexEntry& row, int kinds)
    : QDialog(owner), FRow(row)
{
    kinds = std::clamp(kinds, 1, 14);
    setWindowTitle(QStringLiteral("Соответствие диапазона и состояния..."));
    Header = new DtaEdit::THeaderBand(
        this, QStringLiteral("Используя это диалоговое окно Вы можете установить диапазон значений тега, основной и "
                             "дополнительный цвета, а также состояние элемента при попадании значения тега в "
                             "указанный Вами диапазон."));
    const QString allowed = QStringLiteral("1234567890-+.,");
    FromValueEdit = DtaEdit::CreateBoundEdit(this, "FromValueEdit", allowed);
    ToValueEdit = DtaEdit::CreateBoundEdit(this, "ToValueEdit", allowed);
    auto* range = new QGroupBox(QStringLiteral(" Диапазон "), this);
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(new QLabel(QStringLiteral("Для значения переменной от:"), range), 0, 0);
    rangeLayout->addWidget(FromValueEdit, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("До значения переменной:"), range), 1, 0);
    rangeLayout->addWidget(ToValueEdit, 1, 1);

    MainColorPanel = new ValueToBrushEditor::TColorPanel(this, "MainColorPanel", true);
    AddColorPanel = new ValueToBrushEditor::TColorPanel(this, "AddColorPanel", true);
    MainColorBtn = Button(this, QStringLiteral("Изменить..."), "MainColorBtn");
    AddColorBtn = Button(this, QStringLiteral("Изменить..."), "AddColorBtn");
    auto* mainGroup = new QGroupBox(QStringLiteral(" Основной цвет "), this);
    auto* mainLayout = new QHBoxLayout(mainGroup);
    mainLayout->addWidget(MainColorPanel, 1);
    mainLayout->addWidget(MainColorBtn);
    auto* addGroup = new QGroupBox(QStringLiteral(" Дополнительный цвет "), this);
    auto* addLayout = new QHBoxLayout(addGroup);
    addLayout->addWidget(AddColorPanel, 1);
    addLayout->addWidget(AddColorBtn);

    auto* stateGroup = new QGroupBox(QStringLiteral(" Состояние элемента "), this);
    stateGroup->setObjectName("StateRadioGroup");
    auto* stateLayout = new QGridLayout(stateGroup);
    StateRadioGroup = new QButtonGroup(this);
    const int perColumn = 7;
    for (int kind = 0; kind < kinds; ++kind) {
        auto* radio = new QRadioButton(KindChoiceName(kind), stateGroup);
        radio->setObjectName(QStringLiteral("StateRadio%1").arg(kind));
        StateRadioGroup->addButton(radio, kind);
        stateLayout->addWidget(radio, kind % perColumn, kind / perColumn);
    }

    OkBitBtn = Button(this, QStringLiteral("Да"), "OkBitBtn");
    OkBitBtn->setDefault(true);
    CancelBitBtn = Button(this, QStringLiteral("Отмена"), "CancelBitBtn");
    HelpBitBtn = Button(this, QStringLiteral("Помощь"), "HelpBitBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn);
    buttons->addWidget(CancelBitBtn);
    buttons->addWidget(HelpBitBtn);

    auto* colours = new QVBoxLayout;
    colours->addWidget(mainGroup);
    colours->addWidget(addGroup);
    colours->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(colours, 1);
    middle->addWidget(stateGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addWidget(range);
    layout->addLayout(middle);
    layout->addLayout(buttons);

    FromValueEdit->setText(DtaEdit::BoundText(FRow.Low));
    ToValueEdit->setText(DtaEdit::BoundText(FRow.High));
    MainColorPanel->SetColor(FRow.Color1);
    AddColorPanel->SetColor(FRow.Color2);
    // A kind beyond the offered choices selects the last one.
    StateRadioGroup->button(std::min<int>(FRow.Kind, kinds - 1))->setChecked(true);
    ChangeDataEdits();

    connect(FromValueEdit, &QLineEdit::textChanged, this, [this] { ChangeDataEdits(); });
    connect(ToValueEdit, &QLineEdit::textChanged, this, [this] { ChangeDataEdits(); });
    connect(MainColorBtn, &QPushButton::clicked, MainColorPanel, &ValueToBrushEditor::TColorPanel::Pick);
    connect(AddColorBtn, &QPushButton::clicked, AddColorPanel, &ValueToBrushEditor::TColorPanel::Pick);
    connect(OkBitBtn, &QPushButton::clicked, this, &TEditColorLinkDialogExt::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBitBtn, &QPushButton::clicked, this, [] { DtaEdit::ShowHelp(); });
}

int TEditColorLinkDialogExt::KindIndex() const
{
    return std::max(0, StateRadioGroup->checkedId());
}

void TEditColorLinkDialogExt::ChangeDataEdits()
{
    OkBitBtn->setEnabled(!FromValueEdit->text().isEmpty() && !ToValueEdit->text().isEmpty());
}

void TEditColorLinkDialogExt::accept()
{
    if (!OkBitBtn->isEnabled())
        return;
    float lo = 0, hi = 0;
    if (!DtaEdit::TextToBound(FromValueEdit->text(), lo) || !DtaEdit::TextToBound(ToValueEdit->text(), hi)) {
        DtaEdit::ShowConversionError();
        return;
    }
    FRow.Low = lo;
    FRow.High = hi;
    FRow.Color1 = MainColorPanel->Color();
    FRow.Color2 = AddColorPanel->Color();
    FRow.Kind = static_cast<uint8_t>(KindIndex());
    QDialog::accept();
}

bool ExecuteColorRowDialog(QWidget* owner, ColorIndex::TColorIndexEntry& row, int kinds)
{
    TEditColorLinkDialogExt dialog(owner, row, kinds);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    row = dialog.Row();
    return true;
}

}  // namespace DcdClExt
