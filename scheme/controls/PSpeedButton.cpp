#include "scheme/controls/PSpeedButton.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "platform/canvas/Bitmap.h"
#include "platform/text/StrUtils.h"
#include "scheme/controls/OnOffStateDialog.h"
#include "scheme/controls/SliderDlgKit.h"
#include "scheme/frame/valuetables/ClEdtExt.h"
#include "scheme/frame/valuetables/DtaEdit.h"
#include "scheme/frame/valuetables/DtaToStr.h"
#include "scheme/frame/valuetables/StateEdt.h"
#include "scheme/frame/valuetables/StripChooser.h"

namespace PSpeedButton {

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

void TWinButtonProperty::BuildGeneralPage()
{
    QFormLayout* general = AddFormPage("Общие");
    CaptionEdit = new QLineEdit(QString::fromStdString(Set.Caption), this);
    CaptionEdit->setMaxLength(255);
    CaptionTableButton = new QPushButton(U("Декодировка..."), this);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(CaptionEdit);
    captionRow->addWidget(CaptionTableButton);
    general->addRow(U("Заголовок:"), captionRow);
    NoCaptionBox = new QCheckBox(U("Не использовать заголовок"), this);
    NoCaptionBox->setChecked(!Set.CaptionEnabled);
    general->addRow(NoCaptionBox);
    AlignLeft = new QRadioButton(U("Выравнивание заголовка по левому краю"), this);
    AlignRight = new QRadioButton(U("Выравнивание заголовка по правому краю"), this);
    AlignCenter = new QRadioButton(U("Выравнивание заголовка по центру"), this);
    (Set.Alligment == OSpeedButton::alRight    ? AlignRight
     : Set.Alligment == OSpeedButton::alCenter ? AlignCenter
                                               : AlignLeft)
        ->setChecked(true);
    general->addRow(AlignLeft);
    general->addRow(AlignRight);
    general->addRow(AlignCenter);
    HintEdit = new QLineEdit(QString::fromStdString(Set.Hint), this);
    HintEdit->setMaxLength(255);
    general->addRow(U("Подсказка:"), HintEdit);
    NoHintBox = new QCheckBox(U("Не использовать подсказку"), this);
    NoHintBox->setChecked(!Set.ShowHint);
    general->addRow(NoHintBox);
    StyleBox = new QComboBox(this);
    StyleBox->addItems({QStringLiteral("tbsButton"), QStringLiteral("tbsChecked")});
    StyleBox->setCurrentIndex(Set.ButtonStyle == OSpeedButton::bsChecked ? 1 : 0);
    OnOffTableButton = new QPushButton(U("Декодировка..."), this);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(StyleBox);
    styleRow->addWidget(OnOffTableButton);
    general->addRow(U("Тип кнопки:"), styleRow);
    GroupEdit = new QSpinBox(this);
    GroupEdit->setRange(0, 10000);
    GroupEdit->setValue(std::clamp(Set.GroupIndex, 0, 10000));
    general->addRow(U("Индекс группы:"), GroupEdit);
    AllUpBox = new QCheckBox(U("Разрешено положение \"Не выбран никто\""), this);
    AllUpBox->setChecked(Set.AllowAllUp);
    general->addRow(AllUpBox);
}

void TWinButtonProperty::BuildLookPage()
{
    QFormLayout* look = AddFormPage("Вид");
    FontButton = new SliderDlgKit::TFontButton(this, Set.Font);
    look->addRow(U("Шрифт:"), FontButton);
    ColourButton = new ColorButton::TColorButton(this, ColorButton::Plain(), Set.Color);
    ColourTableButton = new QPushButton(U("Декодировка цвета..."), this);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(ColourButton);
    colourRow->addWidget(ColourTableButton);
    look->addRow(U("Цвет:"), colourRow);
    GlyphView = new QLabel(this);
    GlyphView->setMinimumSize(60, 30);
    GlyphView->setFrameShape(QFrame::StyledPanel);
    LoadButton = new QPushButton(U("Загрузить..."), this);
    ClearButton = new QPushButton(U("Очистить"), this);
    auto* glyphRow = new QHBoxLayout;
    glyphRow->addWidget(GlyphView);
    glyphRow->addWidget(LoadButton);
    glyphRow->addWidget(ClearButton);
    look->addRow(U("Глиф:"), glyphRow);
    GlyphCountEdit = new QSpinBox(this);
    GlyphCountEdit->setRange(1, 10000);
    GlyphCountEdit->setValue(std::clamp(Set.NumGliphs, 1, 10000));
    StateTableButton = new QPushButton(U("Декодировка..."), this);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(GlyphCountEdit);
    countRow->addWidget(StateTableButton);
    look->addRow(U("Количество глифов:"), countRow);
    BorderBox = new QComboBox(this);
    for (int i = 1; i <= 6; ++i)
        BorderBox->addItem(U("Тип бордюра ") + QString::number(i));
    BorderBox->addItem(U("Без бордюра"));
    BorderBox->setCurrentIndex(Set.PredefinedBorders <= 6 ? Set.PredefinedBorders : 0);
    look->addRow(U("Бордюр:"), BorderBox);
    LayoutBox = new QComboBox(this);
    LayoutBox->addItems({U("Глиф слева"), U("Глиф справа"), U("Глиф сверху"), U("Глиф снизу")});
    LayoutBox->setCurrentIndex(Set.Layout <= 3 ? Set.Layout : 0);
    look->addRow(U("Положение глифа:"), LayoutBox);
    SpacingEdit = new QSpinBox(this);
    SpacingEdit->setRange(-1000, 1000);
    SpacingEdit->setValue(Set.Spacing);
    look->addRow(U("Отступ глифа:"), SpacingEdit);
    MarginEdit = new QSpinBox(this);
    MarginEdit->setRange(-1000, 1000);
    MarginEdit->setValue(Set.Margin);
    look->addRow(U("Отступ от края:"), MarginEdit);
    BevelEdit = new QSpinBox(this);
    BevelEdit->setRange(0, 1000);
    BevelEdit->setValue(Set.BevelWidth);
    look->addRow(U("Ширина фаски:"), BevelEdit);
}

void TWinButtonProperty::BuildTagPage()
{
    QFormLayout* tag = AddFormPage("Переменная");
    TagEdit = new QLineEdit(QString::fromStdString(FirstTagName()), this);
    TagEdit->setMaxLength(100);
    TagButton = new QPushButton(U("Выбрать..."), this);
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(TagEdit);
    tagRow->addWidget(TagButton);
    tag->addRow(U("Имя переменной:"), tagRow);
}

TWinButtonProperty::TWinButtonProperty(QWidget* owner, OSpeedButton::TWinBtnPropertyClass& copy,
                                       const VarBase::TBaseVarList& tags)
    : PropertyDialog::TPropertyDialog(
          owner, QString::fromStdString(HBremsolt::TranslateText("Свойства кнопки (элемент Windows)...")), &tags,
          {PropertyDialog::THeader::Band, "Да", "Отмена", PropertyDialog::THelp::Right}),
      Set(copy)
{
    BuildGeneralPage();
    BuildLookPage();
    BuildTagPage();

    connect(NoCaptionBox, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(StyleBox, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(GlyphCountEdit, &QSpinBox::valueChanged, this, [this] { UpdateEnabled(); });
    connect(CaptionTableButton, &QPushButton::clicked, this,
            [this] { DtaToStr::ExecuteTextTableEditor(this, &Set.CaptionList); });
    connect(ColourTableButton, &QPushButton::clicked, this,
            [this] { ClEdtExt::ExecuteColorTableEditor(this, &Set.ColorList, false); });
    connect(StateTableButton, &QPushButton::clicked, this,
            [this] { StateEdt::ExecuteStateTableEditor(this, GlyphCountEdit->value(), &Set.StateList); });
    connect(OnOffTableButton, &QPushButton::clicked, this,
            [this] { OnOffStateDialog::ExecuteOnOffTableEditor(this, Set.OnOffStateList); });
    connect(LoadButton, &QPushButton::clicked, this, [this] {
        const std::string file = StripChooser::ChoosePictureFile(this, "Загрузить глиф...", "Bitmaps (*.bmp)");
        if (file.empty())
            return;
        try {
            Bitmap::TBitmap bitmap;
            bitmap.LoadFromFile(file);
            Set.Gliph = bitmap.Image().copy();
            Set.UseGliph = true;
            GlyphView->setPixmap(QPixmap::fromImage(Set.Gliph));
        } catch (const std::exception&) {
            DtaEdit::ShowError(this, "Ошибка загрузки изображения.");
        }
    });
    connect(ClearButton, &QPushButton::clicked, this, [this] {
        Set.Gliph = QImage();
        Set.UseGliph = false;
        GlyphView->clear();
    });
    connect(TagButton, &QPushButton::clicked, this, [this] { PropertyDialog::PickTagName(TagEdit); });
    if (Set.UseGliph && !Set.Gliph.isNull())
        GlyphView->setPixmap(QPixmap::fromImage(Set.Gliph));
    UpdateEnabled();
}

void TWinButtonProperty::UpdateEnabled()
{
    CaptionEdit->setEnabled(!NoCaptionBox->isChecked());
    CaptionTableButton->setEnabled(!NoCaptionBox->isChecked());
    OnOffTableButton->setEnabled(StyleBox->currentIndex() == OSpeedButton::bsChecked);
    StateTableButton->setEnabled(GlyphCountEdit->value() > 1);
}

std::string TWinButtonProperty::TagName() const
{
    return StrUtils::Trim(TagEdit->text().toStdString());
}

bool TWinButtonProperty::Collect()
{
    Set.Caption = CaptionEdit->text().toStdString();
    Set.CaptionEnabled = !NoCaptionBox->isChecked();
    Set.Alligment = AlignRight->isChecked()    ? OSpeedButton::alRight
                    : AlignCenter->isChecked() ? OSpeedButton::alCenter
                                               : OSpeedButton::alLeft;
    Set.Hint = HintEdit->text().toStdString();
    Set.ShowHint = !NoHintBox->isChecked();
    Set.ButtonStyle = static_cast<uint8_t>(StyleBox->currentIndex());
    Set.GroupIndex = GroupEdit->value();
    Set.AllowAllUp = AllUpBox->isChecked();
    Set.Font = FontButton->Font();
    Set.Color = ColourButton->Color();
    Set.NumGliphs = GlyphCountEdit->value();
    Set.PredefinedBorders = static_cast<uint8_t>(BorderBox->currentIndex());
    Set.Layout = static_cast<uint8_t>(LayoutBox->currentIndex());
    Set.Spacing = SpacingEdit->value();
    Set.Margin = MarginEdit->value();
    Set.BevelWidth = BevelEdit->value();
    return true;
}

bool ExecuteSpeedButtonDialog(QWidget* owner, OSpeedButton::TWinBtnPropertyClass& properties,
                              VarBase::TBaseVarList& tags)
{
    OSpeedButton::TWinBtnPropertyClass copy(properties);
    TWinButtonProperty dialog(owner, copy, tags);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    properties = copy;
    tags.FreeAll();
    const std::string name = dialog.TagName();
    if (!name.empty())
        tags.AddByName(name);
    return true;
}

}  // namespace PSpeedButton
