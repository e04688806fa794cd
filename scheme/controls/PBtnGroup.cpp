#include "scheme/controls/PBtnGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kit/dialogs/FontPick.h"
#include "platform/format/NumFmt.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/ActnGen.h"

namespace PBtnGroup {

using OBtnGroup::TGroupKind;

namespace {

constexpr const char* kPictureFilter = "Bitmaps (*.bmp)";
constexpr const char* kPictureTitle = "Загрузить подложку";

QSpinBox* Spin(QWidget* parent, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setValue(std::clamp(value, low, high));
    return spin;
}

template <size_t N>
void RadioGroup(QVBoxLayout* group, QRadioButton* (&buttons)[N], size_t count, const char* const* texts, int checked)
{
    for (size_t i = 0; i < count; ++i) {
        buttons[i] = new QRadioButton(QString::fromUtf8(texts[i]), group->parentWidget());
        group->addWidget(buttons[i]);
    }
    buttons[checked >= 0 && static_cast<size_t>(checked) < count ? checked : 0]->setChecked(true);
}

template <size_t N>
int Checked(QRadioButton* const (&buttons)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (buttons[i] && buttons[i]->isChecked())
            return static_cast<int>(i);
    return 0;
}

QVBoxLayout* SubPage(QTabWidget* tabs, const char* title)
{
    return ControlDialog::TControlDialog::AddSubPage(tabs, title);
}

QVBoxLayout* Group(QVBoxLayout* page, const char* title)
{
    return ControlDialog::TControlDialog::AddGroup(page, title);
}

// Type 20's count text: a number clamped to 1..32, or 32 when it is none.
int32_t CountFromText(const std::string& text)
{
    int32_t n = 0;
    if (!NumFmt::TryStrToInt(text, n))
        n = 32;
    return std::clamp(n, 1, 32);
}

}  // namespace

const char* CaptionOf(TGroupKind kind)
{
    switch (kind) {
    case TGroupKind::Fix:
        return "Свойства зависимых переключателя...";
    case TGroupKind::Check:
        return "Свойства битового переключателя...";
    case TGroupKind::Radio:
        return "Свойства группы радиокнопок";
    }
    return "";
}

TBtnGroupDialog::TBtnGroupDialog(QWidget* owner, const OBtnGroup::TGroupBlock& block, const VarBase::TBaseVarList* tags)
    : TControlDialog(owner, CaptionOf(block.Items.Kind()), tags), Kind(block.Items.Kind()), Block(Kind)
{
    FFilling = true;
    Block.CopyFrom(block);
    BuildGeneralPage();
    BuildItemsPage();
    TagRow->setEnabled(tags != nullptr);
    FillPreview();
    FFilling = false;
    FillItemList();
    UpdateEnabled();
}

void TBtnGroupDialog::BuildGeneralPage()
{
    const OBtnGroup::TGroupParams& p = Block.Params;
    QVBoxLayout* general = AddPage("Общие");
    auto* tabs = new QTabWidget(general->parentWidget());
    general->addWidget(tabs);

    QVBoxLayout* props = SubPage(tabs, "Свойства");
    auto* countRow = new QHBoxLayout;
    const int32_t count = std::max(1, Block.Items.Count());
    if (Kind == TGroupKind::Check) {
        countRow->addWidget(new QLabel("Кол-во кнопок:", this));
        CountEdit = new QLineEdit(QString::number(count), this);
        CountEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), CountEdit));
        ApplyCountButton = new QPushButton("Применить", this);
        countRow->addWidget(CountEdit);
        countRow->addWidget(ApplyCountButton);
        connect(ApplyCountButton, &QPushButton::clicked, this, [this] { OnApplyCount(); });
    } else {
        countRow->addWidget(new QLabel("Количество кнопок:", this));
        CountSpin = Spin(this, 1, Kind == TGroupKind::Fix ? 50 : 32, count);
        countRow->addWidget(CountSpin);
        connect(CountSpin, &QSpinBox::valueChanged, this, [this] { OnChangeButtonCount(); });
    }
    props->addLayout(countRow);
    static const char* const modes[] = {"Левой кнопки", "Правой кнопки", "Любой кнопки", "Только по изменению тега"};
    RadioGroup(Group(props, " Переключение по нажатию "), ModeButtons, Kind == TGroupKind::Check ? 4 : 3, modes,
               p.SwitchMode);
    static const char* const layouts[] = {"Горизонтальное", "Вертикальное"};
    RadioGroup(Group(props, " Расположение "), LayoutButtons, 2, layouts, p.Vertical ? 1 : 0);
    if (Kind == TGroupKind::Fix) {
        AllOffCheck = new QCheckBox("\"Все выключены\"", this);
        AllOffCheck->setObjectName("AllowAllOffChkBox");
        AllOffCheck->setChecked(p.AllOff);
        WrapCheck = new QCheckBox("Перенос по словам", this);
        WrapCheck->setChecked(p.WordWrap);
        NoCaptionsCheck = new QCheckBox("Без заголовка", this);
        FramedCheck = new QCheckBox("Отрисовать бордюр", this);
        FramedCheck->setChecked(p.Framed);
        props->addWidget(AllOffCheck);
        props->addWidget(WrapCheck);
        props->addWidget(NoCaptionsCheck);
        props->addWidget(FramedCheck);
    } else {
        NoCaptionsCheck = new QCheckBox("Не выводить заголовок", this);
        props->addWidget(NoCaptionsCheck);
    }
    NoCaptionsCheck->setChecked(p.NoCaptions);
    props->addStretch();

    // The picture: the background strip of type 19, the picture set of 20 and 21.
    QVBoxLayout* look = SubPage(tabs, Kind == TGroupKind::Fix ? "Подложка" : "Вид");
    PicturePreview = new QListWidget(this);
    look->addWidget(PicturePreview);
    auto* pictureRow = new QHBoxLayout;
    LoadPictureButton = new QPushButton("Загрузить...", this);
    ClearPictureButton = new QPushButton(Kind == TGroupKind::Fix ? "Очистить..." : "По умолчанию", this);
    pictureRow->addWidget(LoadPictureButton);
    pictureRow->addWidget(ClearPictureButton);
    look->addLayout(pictureRow);
    connect(LoadPictureButton, &QPushButton::clicked, this, [this] { OnPictLoad(); });
    connect(ClearPictureButton, &QPushButton::clicked, this, [this] { OnClearOrDefaultPict(); });
    PictureTransparentCheck = new QCheckBox("Прозрачность", this);
    if (Kind == TGroupKind::Fix) {
        StretchCheck = new QCheckBox("Масштабирование", this);
        StretchCheck->setChecked(p.Stretch);
        look->addWidget(StretchCheck);
        PictureTransparentCheck->setChecked(p.Transparent);
        look->addWidget(PictureTransparentCheck);
    } else {
        PictureTransparentCheck->setChecked(p.PictureTransparent);
        look->addWidget(PictureTransparentCheck);
        BackgroundColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Цвет фона:"), p.BackgroundColor);
        look->addWidget(BackgroundColor);
        TransparentBackgroundCheck = new QCheckBox("Прозрачный фон", this);
        TransparentBackgroundCheck->setChecked(p.TransparentBackground);
        look->addWidget(TransparentBackgroundCheck);
        auto* space = new QFormLayout;
        PictureSpaceSpin = Spin(this, 0, 10000, p.PictureSpace);
        space->addRow("Отступ от кнопки:", PictureSpaceSpin);
        look->addLayout(space);

        QVBoxLayout* border = SubPage(tabs, "Бордюр");
        static const char* const borders[] = {"Без бордюра",     "Простой бордюр",    "Выпуклая рамка",
                                              "Выпуклая панель", "Вдавленная панель", "Вдавленная рамка"};
        RadioGroup(Group(border, " Тип бордюра "), BorderButtons, 6, borders, p.BorderType);
        BorderColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Цвет бордюра"), p.BorderColor);
        border->addWidget(BorderColor);
        auto* sizes = new QFormLayout;
        BorderWidthSpin = Spin(this, 1, 5, p.BorderWidth);
        BorderSpaceSpin = Spin(this, 1, 100, p.BorderSpace);
        sizes->addRow("Толщина бордюра", BorderWidthSpin);
        sizes->addRow("Отступ от бордюра", BorderSpaceSpin);
        border->addLayout(sizes);
        border->addStretch();
    }

    QVBoxLayout* fonts = SubPage(tabs, "Шрифты");
    auto* fontRow = new QHBoxLayout;
    FontLabel = new QLabel(QString::fromStdString(FontPick::Caption(Block.Font)), this);
    FontButton = new QPushButton("Изменить...", this);
    fontRow->addWidget(FontLabel, 1);
    fontRow->addWidget(FontButton);
    fonts->addLayout(fontRow);
    connect(FontButton, &QPushButton::clicked, this, [this] { OnChangeFontButton(); });
    OffColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Выключено"), p.CaptionOffColor);
    OnColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Включено"), p.CaptionOnColor);
    fonts->addWidget(OffColor);
    fonts->addWidget(OnColor);
    auto* shadow = new QFormLayout;
    ShadowSizeSpin = Spin(this, 0, 10, p.ShadowSize);
    shadow->addRow("Размер (0-без тени):", ShadowSizeSpin);
    fonts->addLayout(shadow);
    ShadowColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Цвет тени"), p.ShadowColor);
    fonts->addWidget(ShadowColor);
    fonts->addStretch();

    QVBoxLayout* variable = SubPage(tabs, "Переменная");
    TagRow = new PropertyDialog::TTagRow(this, FirstTagName());
    TagEdit = TagRow->Edit;
    TagButton = TagRow->Button;
    AddGroup(variable, "Имя переменной:")->addWidget(TagRow);
    variable->addStretch();

    QVBoxLayout* control = SubPage(tabs, "Управление");
    QVBoxLayout* lock = Group(control, " Заблокировать управление если ");
    ConditionEditor = new RMEditor::TRMLineEditor(this);
    ActnGen::SetupConditionEditor(ConditionEditor, *Block.Lock);
    lock->addWidget(ConditionEditor);
}

void TBtnGroupDialog::BuildItemsPage()
{
    QVBoxLayout* page = AddPage(Kind == TGroupKind::Fix ? "Кнопки" : "Элементы");
    auto* top = new QHBoxLayout;
    ItemList = new QComboBox(this);
    DeleteButton = new QPushButton("Удалить...", this);
    top->addWidget(ItemList, 1);
    top->addWidget(DeleteButton);
    page->addLayout(top);
    auto* captionRow = new QFormLayout;
    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setMaxLength(OBtnGroup::kMaxCaption);
    captionRow->addRow("Заголовок кнопки:", CaptionEdit);
    if (Kind == TGroupKind::Check) {
        BitSpin = Spin(this, 1, 32, 1);
        captionRow->addRow("Обслуживаемый бит:", BitSpin);
    }
    page->addLayout(captionRow);
    auto* tabs = new QTabWidget(this);
    page->addWidget(tabs);
    if (Kind == TGroupKind::Fix) {
        QVBoxLayout* colours = SubPage(tabs, "Цвета");
        FaceOff = new ColorButton::TColorButton(this, ColorButton::Labelled("Выключено"), 0);
        FaceOn = new ColorButton::TColorButton(this, ColorButton::Labelled("Включено"), 0);
        colours->addWidget(FaceOff);
        colours->addWidget(FaceOn);
        GradientCheck = new QCheckBox("Градиентная заливка", this);
        colours->addWidget(GradientCheck);
        static const char* const directions[] = {"Сверху вниз ",          "Снизу вверх", "Слева направо",
                                                 "Справа налево",         "От центра",   "От верхнего левого угла",
                                                 "От нижнего левого угла"};
        RadioGroup(Group(colours, " Направление градиента "), DirectionButtons, 7, directions, 0);
        GradientOff = new ColorButton::TColorButton(this, ColorButton::Labelled("Выключено (градиент)"), 0);
        GradientOn = new ColorButton::TColorButton(this, ColorButton::Labelled("Включено (градиент)"), 0);
        colours->addWidget(GradientOff);
        colours->addWidget(GradientOn);
        ForAllButton = new QPushButton("Для всех", this);
        colours->addWidget(ForAllButton);
        connect(GradientCheck, &QCheckBox::toggled, this, [this] { OnChangeGradientDrawFlag(); });
        connect(ForAllButton, &QPushButton::clicked, this, [this] { OnCopyButtonProperty(); });
    }
    QVBoxLayout* events = SubPage(tabs, "События");
    EventList = new QListWidget(this);
    EventDescription = new QLabel(this);
    EventDescription->setWordWrap(true);
    EventSetupButton = new QPushButton("Настройка...", this);
    events->addWidget(EventList);
    events->addWidget(EventDescription);
    events->addWidget(EventSetupButton);

    connect(ItemList, &QComboBox::currentIndexChanged, this, [this] { OnChangeCurrentButton(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { OnDeleteButton(); });
    connect(CaptionEdit, &QLineEdit::textEdited, this, [this] { OnChangeButtonCaption(); });
    connect(EventList, &QListWidget::currentRowChanged, this, [this] { OnChangeCurEvent(); });
    connect(EventList, &QListWidget::itemChanged, this, [this] { OnChangeActionState(); });
    connect(EventSetupButton, &QPushButton::clicked, this, [this] { OnBtnEventSetting(); });
}

OBtnGroup::TGroupItem* TBtnGroupDialog::Current()
{
    return FShown >= 0 && FShown < Block.Items.Count() ? &Block.Items.Item(FShown) : nullptr;
}

void TBtnGroupDialog::StoreItem()
{
    OBtnGroup::TGroupItem* item = Current();
    if (!item)
        return;
    item->Caption = CaptionEdit->text().toStdString();
    if (BitSpin)
        item->Bit = BitSpin->value();
    if (Kind == TGroupKind::Fix) {
        item->FaceOff = FaceOff->Color();
        item->FaceOn = FaceOn->Color();
        item->Gradient = GradientCheck->isChecked() ? 1 : 0;
        item->Direction = static_cast<uint8_t>(Checked(DirectionButtons));
        item->GradientOff = GradientOff->Color();
        item->GradientOn = GradientOn->Color();
    }
}

void TBtnGroupDialog::FillItemList()
{
    const bool filling = FFilling;
    FFilling = true;
    FShown = -1;
    ItemList->clear();
    for (int32_t i = 0; i < Block.Items.Count(); ++i)
        ItemList->addItem(QString::fromStdString(Block.Items.Item(i).Caption));
    FFilling = filling;
    ItemList->setCurrentIndex(Block.Items.Count() > 0 ? 0 : -1);
    OnChangeCurrentButton();
}

void TBtnGroupDialog::FillPreview()
{
    PicturePreview->clear();
    const char* const fixRows[] = {"Элемент в состоянии OFF", "Элемент в состоянии ON", "Элемент заблокирован"};
    const char* const checkRows[] = {"Бит установлен", "Бит снят", "Элемент заблокирован"};
    // The rows name the frames as the group draws them: frame 0 for a selected item.
    const char* const radioRows[] = {"Выбран", "Не выбран", "Элемент заблокирован"};
    const char* const* rows = Kind == TGroupKind::Fix ? fixRows : Kind == TGroupKind::Check ? checkRows : radioRows;
    if (Block.Picture.Empty())
        return;
    PicturePreview->setIconSize(QSize(Block.Picture.Width() / 3, Block.Picture.Height()));
    for (int32_t i = 0; i < 3; ++i) {
        const Bitmap::TBitmap frame = OBtnGroup::ExtractFrame(Block.Picture, 3, i);
        auto* row = new QListWidgetItem(QString::fromUtf8(rows[i]), PicturePreview);
        if (!frame.Empty())
            row->setIcon(QIcon(QPixmap::fromImage(frame.Image())));
    }
}

void TBtnGroupDialog::UpdateEnabled()
{
    DeleteButton->setEnabled(Block.Items.Count() > 1);
    if (Kind == TGroupKind::Fix) {
        const bool picture = !Block.Picture.Empty();
        StretchCheck->setEnabled(picture);
        PictureTransparentCheck->setEnabled(picture);
        const bool gradient = GradientCheck->isChecked();
        for (QRadioButton* b : DirectionButtons)
            b->setEnabled(gradient);
        GradientOff->setEnabled(gradient);
        GradientOn->setEnabled(gradient);
    }
}

void TBtnGroupDialog::OnChangeButtonCount()
{
    if (FFilling)
        return;
    StoreItem();
    Block.Items.SetCount(CountSpin ? CountSpin->value() : CountFromText(CountEdit->text().toStdString()));
    FillItemList();
    UpdateEnabled();
}

void TBtnGroupDialog::OnApplyCount()
{
    CountEdit->setText(QString::number(CountFromText(CountEdit->text().toStdString())));
    OnChangeButtonCount();
}

void TBtnGroupDialog::OnChangeCurrentButton()
{
    if (FFilling)
        return;
    StoreItem();
    FShown = ItemList->currentIndex();
    OBtnGroup::TGroupItem* item = Current();
    FFilling = true;
    EventList->clear();
    if (item) {
        CaptionEdit->setText(QString::fromStdString(item->Caption));
        if (BitSpin)
            BitSpin->setValue(std::clamp(item->Bit, 1, 32));
        if (Kind == TGroupKind::Fix) {
            FaceOff->SetColor(item->FaceOff);
            FaceOn->SetColor(item->FaceOn);
            GradientCheck->setChecked(item->Gradient != 0);
            DirectionButtons[item->Direction < 7 ? item->Direction : 0]->setChecked(true);
            GradientOff->SetColor(item->GradientOff);
            GradientOn->SetColor(item->GradientOn);
        }
        for (int32_t i = 0; item->Actions && i < item->Actions->Count; ++i) {
            const ActnData::TActionEntry* entry = item->Actions->Entry(i);
            auto* row = new QListWidgetItem(QString::fromStdString(ActnData::GetEventName(entry->Event)), EventList);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(entry->Action.Enabled ? Qt::Checked : Qt::Unchecked);
        }
    }
    FFilling = false;
    if (EventList->count() > 0)
        EventList->setCurrentRow(0);
    OnChangeCurEvent();
    UpdateEnabled();
}

void TBtnGroupDialog::OnChangeButtonCaption()
{
    if (OBtnGroup::TGroupItem* item = Current()) {
        item->Caption = CaptionEdit->text().toStdString();
        ItemList->setItemText(FShown, CaptionEdit->text());
    }
}

void TBtnGroupDialog::OnDeleteButton()
{
    const int32_t index = ItemList->currentIndex();
    if (Block.Items.Count() <= 1 || index < 0)
        return;
    StoreItem();
    FShown = -1;
    Block.Items.Delete(index);
    FFilling = true;
    if (CountSpin)
        CountSpin->setValue(Block.Items.Count());
    else
        CountEdit->setText(QString::number(Block.Items.Count()));
    FFilling = false;
    FillItemList();
    ItemList->setCurrentIndex(std::max(0, index - 1));
    UpdateEnabled();
}

void TBtnGroupDialog::OnChangeFontButton()
{
    if (!FontPick::PickFont(this, Block.Font))
        return;
    Block.Params.OwnFont = true;
    FontLabel->setText(QString::fromStdString(FontPick::Caption(Block.Font)));
}

void TBtnGroupDialog::OnChangeCurEvent()
{
    OBtnGroup::TGroupItem* item = Current();
    const int row = EventList->currentRow();
    EventDescription->clear();
    if (item && item->Actions && row >= 0 && row < item->Actions->Count)
        EventDescription->setText(
            QString::fromStdString(ActnData::GetEventDescription(item->Actions->Entry(row)->Event)));
}

void TBtnGroupDialog::OnChangeActionState()
{
    if (FFilling)
        return;
    OBtnGroup::TGroupItem* item = Current();
    if (!item || !item->Actions)
        return;
    for (int i = 0; i < EventList->count() && i < item->Actions->Count; ++i)
        item->Actions->Entry(i)->Action.Enabled = EventList->item(i)->checkState() == Qt::Checked ? 1 : 0;
}

void TBtnGroupDialog::OnBtnEventSetting()
{
    OBtnGroup::TGroupItem* item = Current();
    const int row = EventList->currentRow();
    if (!item || !item->Actions || row < 0 || row >= item->Actions->Count)
        return;
    ActnData::TActionEntry* entry = item->Actions->Entry(row);
    if (ActnGen::ExecuteActionSetting(this, {"Настройка действий", false}, nullptr, entry->Action))
        entry->Action.Enabled = EventList->item(row)->checkState() == Qt::Checked ? 1 : 0;
}

void TBtnGroupDialog::OnPictLoad()
{
    if (!ControlKit::LoadBitmapFile(this, kPictureTitle, kPictureFilter, Block.Picture))
        return;
    if (Kind == TGroupKind::Fix && !Block.Picture.Empty())
        Block.Params.PicturePresent = true;
    FillPreview();
    UpdateEnabled();
}

void TBtnGroupDialog::OnClearOrDefaultPict()
{
    if (Kind == TGroupKind::Fix) {
        Block.Picture = Bitmap::TBitmap();
        Block.Params.PicturePresent = false;
    } else {
        Block.Picture = OBtnGroup::BuiltInPictureSet(Kind);
    }
    FillPreview();
    UpdateEnabled();
}

void TBtnGroupDialog::OnCopyButtonProperty()
{
    StoreItem();
    const OBtnGroup::TGroupItem* source = Current();
    if (!source)
        return;
    for (int32_t i = 0; i < Block.Items.Count(); ++i) {
        OBtnGroup::TGroupItem& item = Block.Items.Item(i);
        if (&item == source)
            continue;
        item.Gradient = source->Gradient;
        item.Direction = source->Direction;
        item.FaceOff = source->FaceOff;
        item.FaceOn = source->FaceOn;
        item.GradientOff = source->GradientOff;
        item.GradientOn = source->GradientOn;
    }
}

void TBtnGroupDialog::OnChangeGradientDrawFlag()
{
    if (!FFilling)
        UpdateEnabled();
}

bool TBtnGroupDialog::Collect()
{
    if (!ActnGen::AcceptCondition(this, ConditionEditor, *Block.Lock))
        return false;
    StoreItem();
    OBtnGroup::TGroupParams& p = Block.Params;
    p.SwitchMode = static_cast<uint8_t>(Checked(ModeButtons));
    p.Vertical = LayoutButtons[1]->isChecked();
    p.NoCaptions = NoCaptionsCheck->isChecked();
    p.CaptionOffColor = OffColor->Color();
    p.CaptionOnColor = OnColor->Color();
    p.ShadowSize = ShadowSizeSpin->value();
    p.ShadowColor = ShadowColor->Color();
    if (Kind == TGroupKind::Fix) {
        p.AllOff = AllOffCheck->isChecked();
        p.WordWrap = WrapCheck->isChecked();
        p.Framed = FramedCheck->isChecked();
        p.Stretch = StretchCheck->isChecked();
        p.Transparent = PictureTransparentCheck->isChecked();
        p.PicturePresent = p.PicturePresent && !Block.Picture.Empty();
    } else {
        p.PictureTransparent = PictureTransparentCheck->isChecked();
        p.BackgroundColor = BackgroundColor->Color();
        p.TransparentBackground = TransparentBackgroundCheck->isChecked();
        p.PictureSpace = PictureSpaceSpin->value();
        p.BorderType = static_cast<uint8_t>(Checked(BorderButtons));
        p.BorderColor = BorderColor->Color();
        p.BorderWidth = BorderWidthSpin->value();
        p.BorderSpace = BorderSpaceSpin->value();
    }
    Block.Items.SetCount(CountSpin ? CountSpin->value() : CountFromText(CountEdit->text().toStdString()));
    Block.Items.SetBounds(p.Vertical, Block.Items.Bounds());
    return true;
}

bool ExecuteGroupDialog(QWidget* owner, OBtnGroup::TGroupBlock& block, VarBase::TBaseVarList* tags)
{
    TBtnGroupDialog dialog(owner, block, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    block.CopyFrom(dialog.Block);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PBtnGroup
