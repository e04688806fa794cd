#include "scheme/tables/PKVGreedDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/TagFormat.h"
#include "core/VLApi.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/FontPick.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"
#include "platform/win/Window.h"
#include "scheme/frame/dialogs/ActnGen.h"

namespace PKVGreedDlg {

namespace {

inline constexpr const char* kLinkComment =
    "При наличии тега контроля связи, элемент позволяет отображать состояние связи различными цветовыми "
    "параметрами и классическим сокрытием текущих значений, поставляемых устройством. Если элемент не связан с "
    "тегом контроля связи все алгоритмы контроля блокируются. Алгоритмы задействованы только в режиме исполнения.";

// The hint memo: Enter writes no line break (a hint is one line of the look's block);
// it goes to the dialog, whose default button takes it.
class THintMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

struct TNamedColor {
    const char* Name;
    Canvas::TColor Color;
};

// Standard, extended and system colours, then the custom entry.
const TNamedColor kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clWindow", Canvas::clWindow},
    {"clWindowText", Canvas::clWindowText},
    {"clBtnFace", Canvas::clBtnFace},
    {"clBtnText", Canvas::clBtnText},
    {"clHighlight", Canvas::clHighlight},
    {"clHighlightText", Canvas::clHighlightText},
    {"clInfoBk", Canvas::clInfoBk},
};
constexpr const char* kCustomColor = "Другой...";

QIcon Swatch(Canvas::TColor c)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Canvas::ToQColor(c));
    return QIcon(pixmap);
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string S(const QString& s)
{
    return s.toStdString();
}

std::string Fixed2(float v)
{
    return NumFmt::FloatToStrF(v, NumFmt::TFloatFormat::Fixed, 15, 2);
}

float ReadFloat(const QString& text)
{
    double v = 0;
    return NumFmt::TryStrToFloat(StrUtils::Trim(S(text)), v) ? static_cast<float>(v) : 0.0f;
}

QSpinBox* Spin(QWidget* parent, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    return s;
}

QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items)
{
    auto* c = new QComboBox(parent);
    for (const char* i : items)
        c->addItem(QString::fromUtf8(i));
    return c;
}

uint8_t StyleOf(QCheckBox* const boxes[4])
{
    uint8_t s = 0;
    for (int i = 0; i < 4; ++i)
        if (boxes[i]->isChecked())
            s |= static_cast<uint8_t>(1 << i);
    return s;
}

void ShowStyle(QCheckBox* const boxes[4], uint8_t style)
{
    for (int i = 0; i < 4; ++i)
        boxes[i]->setChecked((style >> i) & 1);
}

}  // namespace

// ---- colour box -----------------------------------------------------------------------------

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    for (const TNamedColor& c : kColors)
        addItem(Swatch(c.Color), QString::fromUtf8(c.Name), QVariant::fromValue<int>(c.Color));
    addItem(QString::fromUtf8(kCustomColor), QVariant());
    QObject::connect(this, &QComboBox::activated, this, [this](int index) { Picked(index); });
}

Canvas::TColor TColorBox::SelectedColor() const
{
    const QVariant v = currentData();
    return v.isValid() ? v.toInt() : 0;
}

void TColorBox::SetSelectedColor(Canvas::TColor color)
{
    int index = findData(QVariant::fromValue<int>(color));
    if (index < 0) {
        // A colour of its own goes before the custom entry.
        index = count() - 1;
        insertItem(index, Swatch(color), QStringLiteral("$%1").arg(Q(NumFmt::IntToHex(color, 8))),
                   QVariant::fromValue<int>(color));
    }
    setCurrentIndex(index);
    FLast = index;
}

void TColorBox::Picked(int index)
{
    if (itemData(index).isValid()) {
        FLast = index;
        return;
    }
    if (const auto chosen = DialogKit::PickColor(this, itemData(FLast).toInt()))
        SetSelectedColor(*chosen);
    else
        setCurrentIndex(FLast);
}

// ---- dialog ---------------------------------------------------------------------------------

TKVGreedPropertiesDialog::TKVGreedPropertiesDialog(QWidget* owner) : QDialog(owner)
{
    ActnData::ClearAction(FAction);
    setWindowTitle(QString::fromUtf8("Свойства таблицы..."));
    BuildControls();
}

TKVGreedPropertiesDialog::~TKVGreedPropertiesDialog()
{
    ActnData::FreeAction(FAction);
}

void TKVGreedPropertiesDialog::BuildControls()
{
    auto* root = new QVBoxLayout(this);
    MainPageControl = new QTabWidget(this);
    root->addWidget(MainPageControl);

    BuildViewPage();
    BuildDesignPage();
    BuildDataPage();
    BuildTagPages();
    BuildLinkPage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBitBtn = new QPushButton(QString::fromUtf8("Да"), this);
    OkBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QString::fromUtf8("Отмена"), this);
    buttons->addWidget(OkBitBtn);
    buttons->addWidget(CancelBitBtn);
    root->addLayout(buttons);
    // Every page within the client area of 542 x 442: tight layouts, a fixed size.
    for (QLayout* layout : findChildren<QLayout*>()) {
        layout->setSpacing(3);
        if (layout != root)
            layout->setContentsMargins(5, 3, 5, 3);
    }
    root->setContentsMargins(6, 6, 6, 6);
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
    }
    setFixedSize(542, 442);

    connect(OkBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ActiveTagsListBox, &QListWidget::itemClicked, this, [this] { OnSelectActiveTag(); });
    connect(AddTagBitBtn, &QPushButton::clicked, this, [this] { OnAddTagToDataList(); });
    connect(ChangeTagBitBtn, &QPushButton::clicked, this, [this] { OnChangeTagDataItem(); });
    connect(DeleteTagBitBtn, &QPushButton::clicked, this, [this] { OnDeleteActiveTag(); });
    connect(ActionEnabledCheckBox, &QCheckBox::toggled, this, [this] { OnActionEnabled(); });
    connect(ActionEditorBitBtn, &QPushButton::clicked, this, [this] { OnEditAction(); });
    connect(GetKovaltrimaTagSBtn, &QToolButton::clicked, this, [this] { OnGetKovaltrimaTag(false); });
    connect(TagLinkCtrlSButton, &QToolButton::clicked, this, [this] { OnGetKovaltrimaTag(true); });
}

void TKVGreedPropertiesDialog::BuildViewPage()
{
    ViewPageControl = new QTabWidget;
    MainPageControl->addTab(ViewPageControl, QString::fromUtf8("Представление"));
    auto* view = new QWidget;
    ViewPageControl->addTab(view, QString::fromUtf8("Вид"));
    auto* viewGrid = new QGridLayout(view);

    auto* caption = new QGroupBox(QString::fromUtf8(" Заголовок и бордюр "), view);
    auto* cf = new QFormLayout(caption);
    CaptionEnabledChkBox = new QCheckBox(QString::fromUtf8("Наличие заголовка"), caption);
    cf->addRow(CaptionEnabledChkBox);
    TagCaptionStrEdit = new QLineEdit(caption);
    cf->addRow(QString::fromUtf8("Заголовок имени тега:"), TagCaptionStrEdit);
    ValueCaptionStrEdit = new QLineEdit(caption);
    cf->addRow(QString::fromUtf8("Заголовок значения тега:"), ValueCaptionStrEdit);
    CaptionAligmentCmbBox = Combo(caption, {"taLeftJustify", "taRightJustify", "taCenter"});
    cf->addRow(QString::fromUtf8("Выравнивание заголовка:"), CaptionAligmentCmbBox);
    CaptionMarginesSpinEdit = Spin(caption, 0, 10000);
    cf->addRow(QString::fromUtf8("Отступ заголовка:"), CaptionMarginesSpinEdit);
    BorderStyleCmbBox = Combo(caption, {"Без бордюра", "Простой"});
    cf->addRow(QString::fromUtf8("Тип бордюра:"), BorderStyleCmbBox);
    viewGrid->addWidget(caption, 0, 0);

    auto* geometry = new QGroupBox(QString::fromUtf8(" Геометрия "), view);
    auto* gf = new QFormLayout(geometry);
    UseFixedColChkBox = new QCheckBox(QString::fromUtf8("Наличие фиксированной колонки"), geometry);
    gf->addRow(UseFixedColChkBox);
    FirstColonWidthSpinEdit = Spin(geometry, INT_MIN, INT_MAX);
    gf->addRow(QString::fromUtf8("Ширина колонки:"), FirstColonWidthSpinEdit);
    DefRowHeightSpinEdit = Spin(geometry, INT_MIN, INT_MAX);
    gf->addRow(QString::fromUtf8("Высота строки:"), DefRowHeightSpinEdit);
    GridLineWidthSpinEdit = Spin(geometry, INT_MIN, INT_MAX);
    gf->addRow(QString::fromUtf8("Ширина линий:"), GridLineWidthSpinEdit);
    ScrollStyleCmbBox = Combo(geometry, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    gf->addRow(QString::fromUtf8("Тип прокрутки:"), ScrollStyleCmbBox);
    ColSizingChkBox = new QCheckBox(QString::fromUtf8("Изменяемая ширина колонки"), geometry);
    FixedVertLineChkBox = new QCheckBox(QString::fromUtf8("Фиксир. вертикальные линии"), geometry);
    FixedHorzLineChkBox = new QCheckBox(QString::fromUtf8("Фиксир. горизонтальные линии"), geometry);
    VertLineChkBox = new QCheckBox(QString::fromUtf8("Вертикальные линии"), geometry);
    HorzLineChkBox = new QCheckBox(QString::fromUtf8("Горизонтальные линии"), geometry);
    for (QCheckBox* b : {ColSizingChkBox, FixedVertLineChkBox, FixedHorzLineChkBox, VertLineChkBox, HorzLineChkBox})
        gf->addRow(b);
    for (QWidget* field : std::initializer_list<QWidget*>{FirstColonWidthSpinEdit, DefRowHeightSpinEdit,
                                                          GridLineWidthSpinEdit, ScrollStyleCmbBox})
        field->setMaximumWidth(80);
    viewGrid->addWidget(geometry, 0, 1, 2, 1);
    viewGrid->setColumnStretch(0, 1);

    auto* hint = new QGroupBox(QString::fromUtf8(" Подсказка "), view);
    auto* hf = new QVBoxLayout(hint);
    hf->addWidget(new QLabel(QString::fromUtf8("Текст всплывающей подсказки:"), hint));
    HintMemo = new THintMemo(hint);
    HintMemo->setTabChangesFocus(true);
    HintMemo->setMaximumHeight(48);
    hf->addWidget(HintMemo);
    HintDisabledChkBox = new QCheckBox(QString::fromUtf8("Подсказка заблокирована"), hint);
    hf->addWidget(HintDisabledChkBox);
    viewGrid->addWidget(hint, 1, 0);

    auto* align = new QGroupBox(QString::fromUtf8(" Выравнивание "), view);
    auto* af = new QGridLayout(align);
    TagNameAlignmentCmbBox = Combo(align, {"По левому краю", "По правому краю", "По центру"});
    af->addWidget(new QLabel(QString::fromUtf8("Имена тегов:"), align), 0, 0);
    af->addWidget(TagNameAlignmentCmbBox, 0, 1);
    TagValueAlingmentCmbBox = Combo(align, {"По левому краю", "По правому краю", "По центру"});
    af->addWidget(new QLabel(QString::fromUtf8("Значения тегов:"), align), 0, 2);
    af->addWidget(TagValueAlingmentCmbBox, 0, 3);
    MargineSpinEdit = Spin(align, 0, 10000);
    af->addWidget(new QLabel(QString::fromUtf8("Отступ:"), align), 1, 0);
    af->addWidget(MargineSpinEdit, 1, 1);
    viewGrid->addWidget(align, 2, 0, 1, 2);
}

void TKVGreedPropertiesDialog::BuildDesignPage()
{
    auto* design = new QWidget;
    ViewPageControl->addTab(design, QString::fromUtf8("Оформление"));
    auto* designGrid = new QGridLayout(design);
    auto* colours = new QGroupBox(QString::fromUtf8(" Настройка цветов "), design);
    auto* colf = new QFormLayout(colours);
    BaseColorBox = new TColorBox(colours);
    colf->addRow(QString::fromUtf8("Цвет элемента:"), BaseColorBox);
    CaptionBkGndColorBox = new TColorBox(colours);
    colf->addRow(QString::fromUtf8("Цвет заголовка:"), CaptionBkGndColorBox);
    FixedColorBox = new TColorBox(colours);
    colf->addRow(QString::fromUtf8("Цвет фиксир. колонки:"), FixedColorBox);
    SelectedColorBox = new TColorBox(colours);
    colf->addRow(QString::fromUtf8("Цвет выдел. элемента:"), SelectedColorBox);
    NormalColorBox = new TColorBox(colours);
    colf->addRow(QString::fromUtf8("Цвет нормальн. элемента:"), NormalColorBox);
    designGrid->addWidget(colours, 0, 0);

    auto* fonts = new QGroupBox(QString::fromUtf8(" Шрифты "), design);
    auto* ff = new QFormLayout(fonts);
    for (auto [panel, label] : {std::pair{&BaseFont, "Шрифт элемента:"}, std::pair{&CaptionFont, "Шрифт заголовка:"}}) {
        auto* row = new QHBoxLayout;
        panel->Panel = new QLabel(fonts);
        panel->Panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        panel->Panel->setFrameShape(QFrame::StyledPanel);
        panel->Button = new QToolButton(fonts);
        panel->Button->setText("...");
        row->addWidget(panel->Panel, 1);
        row->addWidget(panel->Button);
        ff->addRow(QString::fromUtf8(label), row);
        TFontPanel* p = panel;
        connect(panel->Button, &QToolButton::clicked, this, [this, p] { OnSelectFont(*p); });
    }
    designGrid->addWidget(fonts, 1, 0);

    auto* extra = new QGroupBox(QString::fromUtf8(" Дополнительно "), design);
    auto* ef = new QFormLayout(extra);
    InvalidDataEdit = new QLineEdit(extra);
    ef->addRow(QString::fromUtf8("Маркер ошибки в данных:"), InvalidDataEdit);
    ValueCellBorderCmbBox = Combo(extra, {"Без бордюра", "Вдавленный", "Выпуклый"});
    ef->addRow(QString::fromUtf8("Бордюр ячеек значений:"), ValueCellBorderCmbBox);
    designGrid->addWidget(extra, 2, 0);
    designGrid->setRowStretch(3, 1);
}

void TKVGreedPropertiesDialog::BuildDataPage()
{
    auto* data = new QWidget;
    MainPageControl->addTab(data, QString::fromUtf8("Данные"));
    auto* dataLayout = new QHBoxLayout(data);
    auto* list = new QGroupBox(QString::fromUtf8(" Список данных "), data);
    auto* lv = new QVBoxLayout(list);
    ActiveTagsListBox = new QListWidget(list);
    lv->addWidget(ActiveTagsListBox);
    AddTagBitBtn = new QPushButton(QString::fromUtf8("Добавить"), list);
    ChangeTagBitBtn = new QPushButton(QString::fromUtf8("Изменить"), list);
    DeleteTagBitBtn = new QPushButton(QString::fromUtf8("Удалить"), list);
    for (QPushButton* b : {AddTagBitBtn, ChangeTagBitBtn, DeleteTagBitBtn})
        lv->addWidget(b);
    list->setFixedWidth(140);
    dataLayout->addWidget(list);
    DataListPageControl = new QTabWidget(data);
    dataLayout->addWidget(DataListPageControl, 1);

    auto* general = new QWidget;
    DataListPageControl->addTab(general, QString::fromUtf8("Общие"));
    auto* genf = new QFormLayout(general);
    auto* nameRow = new QHBoxLayout;
    TagNameEdit = new QLineEdit(general);
    GetKovaltrimaTagSBtn = new QToolButton(general);
    GetKovaltrimaTagSBtn->setText("...");
    nameRow->addWidget(TagNameEdit, 1);
    nameRow->addWidget(GetKovaltrimaTagSBtn);
    genf->addRow(QString::fromUtf8("Имя тега:"), nameRow);
    TagCommentEdit = new QLineEdit(general);
    genf->addRow(QString::fromUtf8("Название тега:"), TagCommentEdit);
    TagFormatEdit = new QLineEdit(general);
    genf->addRow(QString::fromUtf8("Формат:"), TagFormatEdit);
    DelimiterEdit = new QLineEdit(general);
    genf->addRow(QString::fromUtf8("Делитель:"), DelimiterEdit);
    DigitalSpinEdit = Spin(general, 0, 8);
    genf->addRow(QString::fromUtf8("Заков после запятой:"), DigitalSpinEdit);
}

void TKVGreedPropertiesDialog::BuildTagPages()
{
    auto* look = new QWidget;
    DataListPageControl->addTab(look, QString::fromUtf8("Представление"));
    auto* lookLayout = new QVBoxLayout(look);
    const char* styleNames[4] = {"Жирный", "Наклонный", "Подчеркнутый", "Перечеркнутый"};
    auto styleGroup = [&](const char* title, const char* colourLabel, TColorBox*& box, QCheckBox** styles) {
        auto* g = new QGroupBox(QString::fromUtf8(title), look);
        auto* gl = new QGridLayout(g);
        gl->addWidget(new QLabel(QString::fromUtf8(colourLabel), g), 0, 0);
        box = new TColorBox(g);
        gl->addWidget(box, 0, 1);
        for (int i = 0; i < 4; ++i) {
            styles[i] = new QCheckBox(QString::fromUtf8(styleNames[i]), g);
            gl->addWidget(styles[i], 1 + i / 2, i % 2);
        }
        lookLayout->addWidget(g);
    };
    styleGroup(" Оформление названия тега ", "Цвет шрифта названия:", TagNameTextColorBox, TagNameStyle);
    styleGroup(" Оформление значения тега ", "Цвет шрифта данных:", TagValueTextColorBox, TagValueStyle);

    auto* limits = new QWidget;
    DataListPageControl->addTab(limits, QString::fromUtf8("Границы"));
    auto* limf = new QFormLayout(limits);
    LoRangeEdit = new QLineEdit(limits);
    limf->addRow(QString::fromUtf8("Нижний порог:"), LoRangeEdit);
    HiRangeEdit = new QLineEdit(limits);
    limf->addRow(QString::fromUtf8("Верхний порог:"), HiRangeEdit);
    LoRangeBkGndColorBox = new TColorBox(limits);
    limf->addRow(QString::fromUtf8("Фон мин. уровня:"), LoRangeBkGndColorBox);
    HiRangeBkGndColorBox = new TColorBox(limits);
    limf->addRow(QString::fromUtf8("Фон макс. уровня:"), HiRangeBkGndColorBox);
    LoRangeFontColorBox = new TColorBox(limits);
    limf->addRow(QString::fromUtf8("Шрифт мин. уров.:"), LoRangeFontColorBox);
    HiRangeFontColorBox = new TColorBox(limits);
    limf->addRow(QString::fromUtf8("Шрифт макс. уров.:"), HiRangeFontColorBox);
    OnlyForDataColumnCheckBox = new QCheckBox(QString::fromUtf8("Только для колонки данных"), limits);
    limf->addRow(OnlyForDataColumnCheckBox);
    RangeCheckEnabledChkBox = new QCheckBox(QString::fromUtf8("Отслеживать граничные значения"), limits);
    limf->addRow(RangeCheckEnabledChkBox);

    auto* actions = new QWidget;
    DataListPageControl->addTab(actions, QString::fromUtf8("Действия"));
    auto* actf = new QVBoxLayout(actions);
    ActionEnabledCheckBox = new QCheckBox(QString::fromUtf8("Наличие действий для тега"), actions);
    ActionEditorBitBtn = new QPushButton(QString::fromUtf8("Действие..."), actions);
    actf->addWidget(ActionEnabledCheckBox);
    actf->addWidget(ActionEditorBitBtn);
    actf->addStretch();
}

void TKVGreedPropertiesDialog::BuildLinkPage()
{
    auto* link = new QWidget;
    MainPageControl->addTab(link, QString::fromUtf8("Связь"));
    auto* linkOuter = new QVBoxLayout(link);
    auto* linkGroup = new QGroupBox(QString::fromUtf8(" Параметры контроля связи "), link);
    linkOuter->addWidget(linkGroup);
    auto* lf = new QFormLayout(linkGroup);
    // The explanation with its picture beside it.
    auto* commentRow = new QHBoxLayout;
    LinkImage = new QLabel(linkGroup);
    LinkImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    LinkImage->setAlignment(Qt::AlignTop);
    commentRow->addWidget(LinkImage);
    LinkCommentLabel = new QLabel(QString::fromUtf8(kLinkComment), linkGroup);
    LinkCommentLabel->setWordWrap(true);
    commentRow->addWidget(LinkCommentLabel, 1);
    lf->addRow(commentRow);
    auto* linkRow = new QHBoxLayout;
    LinkCtrlTagNameEdit = new QLineEdit(linkGroup);
    TagLinkCtrlSButton = new QToolButton(linkGroup);
    TagLinkCtrlSButton->setText("...");
    linkRow->addWidget(LinkCtrlTagNameEdit, 1);
    linkRow->addWidget(TagLinkCtrlSButton);
    lf->addRow(QString::fromUtf8("Тег контроля связи:"), linkRow);
    InvertLinkStateChkBox = new QCheckBox(QString::fromUtf8("Инвертировать значение тега контроля связи"), linkGroup);
    UseInvalidDataStrChkBox = new QCheckBox(QString::fromUtf8("Отображать маркер ошибки при потере связи"), linkGroup);
    UseDynamicColColorChkBox = new QCheckBox(QString::fromUtf8("Изменять цвета колонки данных"), linkGroup);
    UseDynamicCaptionColorChkBox = new QCheckBox(QString::fromUtf8("Изменять цвета заголовка"), linkGroup);
    for (QCheckBox* b :
         {InvertLinkStateChkBox, UseInvalidDataStrChkBox, UseDynamicColColorChkBox, UseDynamicCaptionColorChkBox})
        lf->addRow(b);
    DynamicColColorBox = new TColorBox(linkGroup);
    lf->addRow(QString::fromUtf8("Цвет элемента данных:"), DynamicColColorBox);
    DynamicColFontColorBox = new TColorBox(linkGroup);
    lf->addRow(QString::fromUtf8("Цвет шрифта данных:"), DynamicColFontColorBox);
    DynamicCaptionColorBox = new TColorBox(linkGroup);
    lf->addRow(QString::fromUtf8("Цвет заголовка:"), DynamicCaptionColorBox);
    DynamicCaptionFontColorBox = new TColorBox(linkGroup);
    lf->addRow(QString::fromUtf8("Цвет шрифта заголовка:"), DynamicCaptionFontColorBox);
}
void TKVGreedPropertiesDialog::LoadFrom(const PKVGreed::TKVGreedProperties* props,
                                        const KVGreedData::TGreedItemsList* rows, const VarBase::TBaseVarList* tags)
{
    if (!props || !rows)
        return;
    FRows.Assign(rows);
    const PKVGreed::TKVGreedProperties& p = *props;
    CaptionEnabledChkBox->setChecked(p.CaptionEnabled);
    TagCaptionStrEdit->setText(Q(p.TagColCaption));
    ValueCaptionStrEdit->setText(Q(p.ValueCaption));
    CaptionAligmentCmbBox->setCurrentIndex(p.CaptionAlignment < 3 ? p.CaptionAlignment : -1);
    CaptionMarginesSpinEdit->setValue(p.CaptionMargine);
    BorderStyleCmbBox->setCurrentIndex(p.BorderStyle < 2 ? p.BorderStyle : -1);
    UseFixedColChkBox->setChecked(p.UseFixedCol);
    FirstColonWidthSpinEdit->setValue(p.FirstColonWidth);
    DefRowHeightSpinEdit->setValue(p.DefRowHeight);
    GridLineWidthSpinEdit->setValue(p.GridLineWidth);
    ScrollStyleCmbBox->setCurrentIndex(p.ScrollStyle < 4 ? p.ScrollStyle : -1);
    ColSizingChkBox->setChecked(p.ColSizing);
    FixedVertLineChkBox->setChecked(p.FixedVertLine);
    FixedHorzLineChkBox->setChecked(p.FixedHorzLine);
    VertLineChkBox->setChecked(p.VertLine);
    HorzLineChkBox->setChecked(p.HorzLine);
    HintMemo->setPlainText(Q(p.Hint));
    HintDisabledChkBox->setChecked(p.HintDisabled);
    TagNameAlignmentCmbBox->setCurrentIndex(p.TagNameAlignment < 3 ? p.TagNameAlignment : -1);
    TagValueAlingmentCmbBox->setCurrentIndex(p.TagValueAlignment < 3 ? p.TagValueAlignment : -1);
    MargineSpinEdit->setValue(p.Margine);
    BaseColorBox->SetSelectedColor(p.Color);
    CaptionBkGndColorBox->SetSelectedColor(p.CaptionBkGndColor);
    FixedColorBox->SetSelectedColor(p.FixedColor);
    SelectedColorBox->SetSelectedColor(p.SelectedColor);
    NormalColorBox->SetSelectedColor(p.NormalColor);
    BaseFont.Font = p.Font;
    BaseFont.Panel->setText(Q(p.Font.Name));
    CaptionFont.Font = p.CaptionFont;
    CaptionFont.Panel->setText(Q(p.CaptionFont.Name));
    InvalidDataEdit->setText(Q(p.InvalidDataStr));
    ValueCellBorderCmbBox->setCurrentIndex(p.ValueCellBorder < 3 ? p.ValueCellBorder : -1);
    InvertLinkStateChkBox->setChecked(p.InvertLinkState);
    UseInvalidDataStrChkBox->setChecked(p.UseDefdataStr);
    UseDynamicColColorChkBox->setChecked(p.UseDynamicColColor);
    UseDynamicCaptionColorChkBox->setChecked(p.UseDynamicCaptionColor);
    DynamicColColorBox->SetSelectedColor(p.DynamicColColor);
    DynamicColFontColorBox->SetSelectedColor(p.DynamicColFontColor);
    DynamicCaptionColorBox->SetSelectedColor(p.DynamicCaptionColor);
    DynamicCaptionFontColorBox->SetSelectedColor(p.DynamicCaptionFontColor);
    FTags.FreeAll();
    if (tags)
        tags->CopyTo(&FTags);
    LinkCtrlTagNameEdit->setText(FTags.GetCount() > 0 ? Q(FTags.Item(0)->Name) : QString());
    RefreshTagList();
    UpdateButtons();
    OnSelectActiveTag();
}

void TKVGreedPropertiesDialog::StoreTo(PKVGreed::TKVGreedProperties* props, KVGreedData::TGreedItemsList* rows,
                                       VarBase::TBaseVarList* tags)
{
    if (!props || !rows)
        return;
    rows->Assign(&FRows);
    PKVGreed::TKVGreedProperties& p = *props;
    auto index = [](QComboBox* c, uint8_t old) {
        return c->currentIndex() >= 0 ? static_cast<uint8_t>(c->currentIndex()) : old;
    };
    p.CaptionEnabled = CaptionEnabledChkBox->isChecked();
    p.TagColCaption = S(TagCaptionStrEdit->text());
    p.ValueCaption = S(ValueCaptionStrEdit->text());
    p.CaptionAlignment = index(CaptionAligmentCmbBox, p.CaptionAlignment);
    p.CaptionMargine = CaptionMarginesSpinEdit->value();
    p.BorderStyle = index(BorderStyleCmbBox, p.BorderStyle);
    p.UseFixedCol = UseFixedColChkBox->isChecked();
    p.FirstColonWidth = FirstColonWidthSpinEdit->value();
    p.DefRowHeight = DefRowHeightSpinEdit->value();
    p.GridLineWidth = GridLineWidthSpinEdit->value();
    p.ScrollStyle = index(ScrollStyleCmbBox, p.ScrollStyle);
    p.ColSizing = ColSizingChkBox->isChecked();
    p.FixedVertLine = FixedVertLineChkBox->isChecked();
    p.FixedHorzLine = FixedHorzLineChkBox->isChecked();
    p.VertLine = VertLineChkBox->isChecked();
    p.HorzLine = HorzLineChkBox->isChecked();
    p.Hint = S(HintMemo->toPlainText());
    p.HintDisabled = HintDisabledChkBox->isChecked();
    p.TagNameAlignment = index(TagNameAlignmentCmbBox, p.TagNameAlignment);
    p.TagValueAlignment = index(TagValueAlingmentCmbBox, p.TagValueAlignment);
    p.Margine = MargineSpinEdit->value();
    p.Color = BaseColorBox->SelectedColor();
    p.CaptionBkGndColor = CaptionBkGndColorBox->SelectedColor();
    p.FixedColor = FixedColorBox->SelectedColor();
    p.SelectedColor = SelectedColorBox->SelectedColor();
    p.NormalColor = NormalColorBox->SelectedColor();
    p.Font = BaseFont.Font;
    p.CaptionFont = CaptionFont.Font;
    p.InvalidDataStr = S(InvalidDataEdit->text());
    p.ValueCellBorder = index(ValueCellBorderCmbBox, p.ValueCellBorder);
    p.InvertLinkState = InvertLinkStateChkBox->isChecked();
    p.UseDefdataStr = UseInvalidDataStrChkBox->isChecked();
    p.UseDynamicColColor = UseDynamicColColorChkBox->isChecked();
    p.UseDynamicCaptionColor = UseDynamicCaptionColorChkBox->isChecked();
    p.DynamicColColor = DynamicColColorBox->SelectedColor();
    p.DynamicColFontColor = DynamicColFontColorBox->SelectedColor();
    p.DynamicCaptionColor = DynamicCaptionColorBox->SelectedColor();
    p.DynamicCaptionFontColor = DynamicCaptionFontColorBox->SelectedColor();
    // The link-control tag: the list keeps at most one tag, the new one replaces the old.
    const std::string link = StrUtils::Trim(S(LinkCtrlTagNameEdit->text()));
    if (!link.empty()) {
        FTags.SetMaxCount(1);
        FTags.AddByName(link);
    } else {
        FTags.FreeAll();
    }
    if (tags) {
        tags->FreeAll();
        FTags.CopyTo(tags);
    }
}

void TKVGreedPropertiesDialog::RefreshTagList()
{
    const int remembered = ActiveTagsListBox->currentRow();
    ActiveTagsListBox->setUpdatesEnabled(false);
    ActiveTagsListBox->clear();
    for (int32_t i = 0; i < FRows.Count(); ++i)
        ActiveTagsListBox->addItem(Q(FRows.Row(i)->TagName));
    ActiveTagsListBox->setUpdatesEnabled(true);
    const int count = ActiveTagsListBox->count();
    int index = remembered;
    if (index < 0 && count > 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    ActiveTagsListBox->setCurrentRow(index);
}

void TKVGreedPropertiesDialog::UpdateButtons()
{
    const bool selected = ActiveTagsListBox->currentRow() >= 0;
    ActiveTagsListBox->setEnabled(selected);
    ChangeTagBitBtn->setEnabled(selected);
    DeleteTagBitBtn->setEnabled(selected);
    OnActionEnabled();
}

void TKVGreedPropertiesDialog::OnActionEnabled()
{
    ActionEditorBitBtn->setEnabled(ActionEnabledCheckBox->isChecked());
}

void TKVGreedPropertiesDialog::OnSelectActiveTag()
{
    if (const KVGreedData::TGreedItem* r = FRows.Row(ActiveTagsListBox->currentRow())) {
        ActnData::FreeAction(FAction);
        ActnData::CopyAction(r->Action, FAction);
        TagNameEdit->setText(Q(r->TagName));
        TagCommentEdit->setText(Q(r->comment));
        TagFormatEdit->setText(Q(r->Format));
        DelimiterEdit->setText(Q(Fixed2(r->Delimiter)));
        DigitalSpinEdit->setValue(r->Digital);
        TagNameTextColorBox->SetSelectedColor(r->TagNameTextColor);
        ShowStyle(TagNameStyle, r->TagNameFontStyle);
        TagValueTextColorBox->SetSelectedColor(r->TagValueTextColor);
        ShowStyle(TagValueStyle, r->TagValueFontStyle);
        LoRangeEdit->setText(Q(Fixed2(r->LoRange)));
        HiRangeEdit->setText(Q(Fixed2(r->HiRange)));
        LoRangeBkGndColorBox->SetSelectedColor(r->LoRangeBkGndColor);
        HiRangeBkGndColorBox->SetSelectedColor(r->HiRangeBkGndColor);
        LoRangeFontColorBox->SetSelectedColor(r->LoRangeFontColor);
        HiRangeFontColorBox->SetSelectedColor(r->HiRangeFontColor);
        OnlyForDataColumnCheckBox->setChecked(r->OnlyForDataColumn);
        RangeCheckEnabledChkBox->setChecked(r->RangeCheckEnabled);
        ActionEnabledCheckBox->setChecked(r->ActionEnabled);
    } else {
        TagNameEdit->clear();
        TagCommentEdit->clear();
        TagFormatEdit->clear();
        DelimiterEdit->setText("0");
        LoRangeEdit->setText("0");
        HiRangeEdit->setText("0");
        DigitalSpinEdit->setValue(0);
        LoRangeBkGndColorBox->SetSelectedColor(0xFFFFFF);
        HiRangeBkGndColorBox->SetSelectedColor(0xFFFFFF);
        LoRangeFontColorBox->SetSelectedColor(0);
        HiRangeFontColorBox->SetSelectedColor(0);
        OnlyForDataColumnCheckBox->setChecked(true);
        RangeCheckEnabledChkBox->setChecked(false);
        ActionEnabledCheckBox->setChecked(false);
        ActnData::FreeAction(FAction);
        ActnData::ClearAction(FAction);
    }
    UpdateButtons();
    OnActionEnabled();
}

std::unique_ptr<KVGreedData::TGreedItem> TKVGreedPropertiesDialog::RowFromEditors()
{
    auto row = std::make_unique<KVGreedData::TGreedItem>();
    row->TagName = StrUtils::Trim(S(TagNameEdit->text()));
    row->comment = S(TagCommentEdit->text());
    row->Format = S(TagFormatEdit->text());
    row->Delimiter = ReadFloat(DelimiterEdit->text());
    row->LoRange = ReadFloat(LoRangeEdit->text());
    row->HiRange = ReadFloat(HiRangeEdit->text());
    row->Digital = DigitalSpinEdit->value();
    row->TagNameTextColor = TagNameTextColorBox->SelectedColor();
    row->TagValueTextColor = TagValueTextColorBox->SelectedColor();
    row->LoRangeBkGndColor = LoRangeBkGndColorBox->SelectedColor();
    row->HiRangeBkGndColor = HiRangeBkGndColorBox->SelectedColor();
    row->LoRangeFontColor = LoRangeFontColorBox->SelectedColor();
    row->HiRangeFontColor = HiRangeFontColorBox->SelectedColor();
    row->TagNameFontStyle = StyleOf(TagNameStyle);
    row->TagValueFontStyle = StyleOf(TagValueStyle);
    row->OnlyForDataColumn = OnlyForDataColumnCheckBox->isChecked();
    row->RangeCheckEnabled = RangeCheckEnabledChkBox->isChecked();
    row->ActionEnabled = ActionEnabledCheckBox->isChecked();
    ActnData::CopyAction(FAction, row->Action);
    row->TagId = -1;
    return row;
}

void TKVGreedPropertiesDialog::OnAddTagToDataList()
{
    std::unique_ptr<KVGreedData::TGreedItem> row = RowFromEditors();
    const std::string message = KVGreedData::TGreedItemsList::ValidateRow(*row);
    if (!message.empty()) {
        ErrorMessageExt(WidgetWindow::HandleOf(this), Cp1251::FromUtf8("Ошибка").c_str(),
                        Cp1251::FromUtf8(message).c_str(), 0);
        return;
    }
    FRows.Add(std::move(row));
    RefreshTagList();
    ActiveTagsListBox->setCurrentRow(ActiveTagsListBox->count() - 1);
    OnSelectActiveTag();
}

void TKVGreedPropertiesDialog::OnChangeTagDataItem()
{
    const int index = ActiveTagsListBox->currentRow();
    if (KVGreedData::TGreedItem* r = FRows.Row(index)) {
        ActnData::FreeAction(r->Action);
        *r = std::move(*RowFromEditors());
    }
    RefreshTagList();
    OnSelectActiveTag();
}

void TKVGreedPropertiesDialog::OnDeleteActiveTag()
{
    const int index = ActiveTagsListBox->currentRow();
    if (FRows.Row(index))
        FRows.Delete(index);
    RefreshTagList();
    OnSelectActiveTag();
}

void TKVGreedPropertiesDialog::OnEditAction()
{
    ActnGen::ExecuteActionSetting(this, {std::string(), false}, nullptr, FAction);
}

void TKVGreedPropertiesDialog::OnGetKovaltrimaTag(bool linkTag)
{
    char buffer[301];
    std::memset(buffer, 0, sizeof buffer);
    const uint32_t window = 0;  // the pickers of the stand-in core own no window
    if (linkTag) {
        // The picker reads and writes its buffer in code page 1251, as the core does.
        FixedText::WriteZ(buffer, sizeof buffer, StrUtils::Trim(S(LinkCtrlTagNameEdit->text())));
        if (VLNavigatorDialog(window, buffer) != 0)
            LinkCtrlTagNameEdit->setText(Q(FixedText::ReadZ(buffer, sizeof buffer)));
        return;
    }
    if (VLNavigatorDialog(window, buffer) == 0)
        return;
    CoreRecords::TVariableInfo info;
    std::memset(&info, 0, sizeof info);
    int32_t reserved = 0;
    const std::string picked = Cp1251::FromUtf8(FixedText::ReadZ(buffer, sizeof buffer));
    if (VLGetVariableInfoByName(picked.c_str(), &reserved, &info) != 0)
        return;
    TagNameEdit->setText(Q(FixedText::ReadZ(info.Name)));
    TagCommentEdit->setText(Q(FixedText::ReadZ(info.Description)));
    TagFormatEdit->clear();
    DelimiterEdit->setText("0");
    // The directory's format field holds the number of decimals itself, not a "0.00"
    // pattern whose characters after the point would count.
    DigitalSpinEdit->setValue(std::max(0, TagFormat::DecimalsOf(FixedText::ReadZ(info.Format))));
    LoRangeEdit->setText(Q(Fixed2(info.WMin)));
    HiRangeEdit->setText(Q(Fixed2(info.WMax)));
    ActionEnabledCheckBox->setChecked(false);
    UpdateButtons();
    OnActionEnabled();
}

void TKVGreedPropertiesDialog::OnSelectFont(TFontPanel& panel)
{
    Canvas::TFont font = panel.Font;
    if (FontPick::PickFont(this, font))
        panel.Font = font;
}

bool ExecuteGreedDialog(QWidget* owner, PKVGreed::TKVGreedProperties* props, KVGreedData::TGreedItemsList* rows,
                        VarBase::TBaseVarList* tags)
{
    TKVGreedPropertiesDialog dialog(owner);
    dialog.LoadFrom(props, rows, tags);
    const bool ok = HostUi::Ui().RunDialog(dialog);
    if (ok)
        dialog.StoreTo(props, rows, tags);
    return ok;
}

}  // namespace PKVGreedDlg
