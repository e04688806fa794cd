#include "scheme/display/line/G3DParam.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/FontPick.h"
#include "platform/canvas/Bitmap.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/StripChooser.h"

namespace G3DParam {

namespace {

constexpr int kPreviewSide = 120;

// The index of a justification among the radio buttons, 0 for a value outside them.
int Choice(int32_t value)
{
    return value >= 0 && value <= 2 ? value : 0;
}

const char* const kHJustifyTexts[3] = {"Выравнивание по правому краю", "Выравнивание по левому краю",
                                       "Выравнивание по центру"};
const char* const kVJustifyTexts[3] = {"Надпись сверху", "Надпись снизу", "Надпись по центру"};
const char* const kVBarTexts[3] = {"Гистограмма сверху", "Гистограмма снизу", "Гистограмма по центру"};

// A framed group of three radio buttons on the page; the one for value is checked.
void AddRadioGroup(QVBoxLayout* page, QWidget* parent, const char* title, const char* const* captions,
                   QRadioButton** buttons, int32_t value)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    auto* layout = new QVBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QRadioButton(QString::fromUtf8(captions[i]), group);
        layout->addWidget(buttons[i]);
    }
    buttons[Choice(value)]->setChecked(true);
    page->addWidget(group);
}

}  // namespace

// ---- the preview -------------------------------------------------------------------------

TPicturePreview::TPicturePreview(QWidget* parent) : QLabel(parent)
{
    setFixedSize(kPreviewSide, kPreviewSide);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
}

void TPicturePreview::SetPicture(const QImage& image)
{
    FPicture = image;
    if (image.isNull())
        clear();
    else
        setPixmap(QPixmap::fromImage(image.scaled(kPreviewSide - 2, kPreviewSide - 2)));
}

int32_t TPicturePreview::ColorAt(const QPoint& pos) const
{
    if (FPicture.isNull())
        return -1;
    const int side = kPreviewSide - 2;
    const int x = (pos.x() - 1) * FPicture.width() / side;
    const int y = (pos.y() - 1) * FPicture.height() / side;
    if (x < 0 || y < 0 || x >= FPicture.width() || y >= FPicture.height())
        return -1;
    const QRgb p = FPicture.pixel(x, y);
    return Canvas::RGB(qRed(p), qGreen(p), qBlue(p));
}

void TPicturePreview::mousePressEvent(QMouseEvent* event)
{
    const int32_t color = ColorAt(event->position().toPoint());
    if (color >= 0 && OnPick)
        OnPick(color, event->button() == Qt::RightButton);
    QLabel::mousePressEvent(event);
}

// ---- the dialog --------------------------------------------------------------------------

void T_3DGaugePropertyDialog::BuildColoursPage()
{
    const O3DGauge::T3DGaugeParams& params = Params;
    const O3DGauge::T3DGaugeValues& props = Props;
    // "Цвета"
    QVBoxLayout* colours = AddPage("Цвета");
    QWidget* cp = colours->parentWidget();
    FillColor1Button =
        new ColorButton::TColorButton(cp, ColorButton::Captioned("Основной рабочий цвет"), params.FillColor1);
    FillColor2Button =
        new ColorButton::TColorButton(cp, ColorButton::Captioned("Дополнительный рабочий цвет"), params.FillColor2);
    EmptyColor1Button =
        new ColorButton::TColorButton(cp, ColorButton::Captioned("Основной цвет фона"), params.EmptyColor1);
    EmptyColor2Button =
        new ColorButton::TColorButton(cp, ColorButton::Captioned("Дополнительный цвет фона"), params.EmptyColor2);
    BackColorButton = new ColorButton::TColorButton(cp, ColorButton::Captioned("Цвет фона элемента"), props.Color);
    for (QWidget* w : {static_cast<QWidget*>(FillColor1Button), static_cast<QWidget*>(FillColor2Button),
                       static_cast<QWidget*>(EmptyColor1Button), static_cast<QWidget*>(EmptyColor2Button)})
        colours->addWidget(w);
    DirectionBox = new QComboBox(cp);
    for (const char* d : {"Увеличивается снизу вверх", "Увеличивается сверху вниз", "Увеличивается слева направо",
                          "Увеличивается справа налево"})
        DirectionBox->addItem(QString::fromUtf8(d));
    DirectionBox->setCurrentIndex(params.Direction <= 3 ? params.Direction : 0);
    colours->addWidget(DirectionBox);
    auto* form = new QFormLayout;
    DefaultValueEdit = DisplayKit::Spin(cp, 0, 100, params.DefaultValue);
    DensityEdit = DisplayKit::Spin(cp, 5, 100, params.Density);
    form->addRow("Знач. по умолчанию (%):", DefaultValueEdit);
    form->addRow("Плотность заполнения:", DensityEdit);
    colours->addLayout(form);
    colours->addWidget(BackColorButton);
    auto* styleForm = new QFormLayout;
    DrawStyleBox = new QComboBox(cp);
    DrawStyleBox->addItem("Простой");
    DrawStyleBox->addItem("Прерывистый");
    DrawStyleBox->setCurrentIndex(props.DrawStyle == 1 ? 1 : 0);
    DrawStepEdit = DisplayKit::Spin(cp, 3, 1000, props.DrawStep);
    styleForm->addRow("Стиль отрисовки:", DrawStyleBox);
    styleForm->addRow("Шаг (пиксели):", DrawStepEdit);
    colours->addLayout(styleForm);
    colours->addStretch();
}

void T_3DGaugePropertyDialog::BuildBorderPage()
{
    const O3DGauge::T3DGaugeParams& params = Params;
    // "Бордюр"
    QVBoxLayout* border = AddPage("Бордюр");
    QWidget* bp = border->parentWidget();
    auto* borderForm = new QFormLayout;
    BorderTypeBox = new QComboBox(bp);
    for (const char* t : DisplayKit::kBorderTypeTexts)
        BorderTypeBox->addItem(QString::fromUtf8(t));
    BorderTypeBox->setCurrentIndex(params.BorderType <= 5 ? params.BorderType : 0);
    borderForm->addRow("Тип бордюра", BorderTypeBox);
    BorderColorButton = new ColorButton::TColorButton(bp, ColorButton::Captioned("Цвет бордюра"), params.BorderColor);
    borderForm->addRow(BorderColorButton);
    BorderWidthEdit = DisplayKit::Spin(bp, 1, 5, params.BorderWidth);
    borderForm->addRow("Толщина бордюра", BorderWidthEdit);
    border->addLayout(borderForm);
    const char* sides[4] = {"Левая вертикальная", "Правая вертикальная", "Верхняя горизонтальная",
                            "Нижняя горизонтальная"};
    const uint8_t sideBits[4] = {O3DGauge::bsLeft, O3DGauge::bsRight, O3DGauge::bsTop, O3DGauge::bsBottom};
    for (int i = 0; i < 4; ++i) {
        SideChecks[i] = new QCheckBox(QString::fromUtf8(sides[i]), bp);
        SideChecks[i]->setChecked((params.BorderSides & sideBits[i]) != 0);
        border->addWidget(SideChecks[i]);
    }
    border->addStretch();
}

void T_3DGaugePropertyDialog::BuildLookPage()
{
    // "Оформление" with its three sub-pages
    QVBoxLayout* look = AddPage("Оформление");
    auto* sub = new QTabWidget(look->parentWidget());
    look->addWidget(sub);
    BuildTextSubPage(sub);
    BuildBackSubPage(sub);
    BuildGeometrySubPage(sub);
}

void T_3DGaugePropertyDialog::BuildTextSubPage(QTabWidget* sub)
{
    const O3DGauge::T3DGaugeValues& props = Props;
    auto* textPage = new QWidget(sub);
    auto* text = new QVBoxLayout(textPage);
    sub->addTab(textPage, "Текст");
    auto* textForm = new QFormLayout;
    PrecisionEdit = DisplayKit::Spin(textPage, 1, 10, props.Precision);
    DigitsEdit = DisplayKit::Spin(textPage, 0, 10, props.Digits);
    PrefixEdit = new QLineEdit(QString::fromStdString(props.Prefix), textPage);
    PostfixEdit = new QLineEdit(QString::fromStdString(props.Postfix), textPage);
    textForm->addRow("Знаков до зяпятой:", PrecisionEdit);
    textForm->addRow("Знаков после запятой:", DigitsEdit);
    textForm->addRow("Префикс:", PrefixEdit);
    textForm->addRow("Постфикс:", PostfixEdit);
    text->addLayout(textForm);
    auto* fontRow = new QHBoxLayout;
    FontLabel = new QLabel(textPage);
    FontButton = new QPushButton("...", textPage);
    FontButton->setFixedWidth(30);
    fontRow->addWidget(FontLabel, 1);
    fontRow->addWidget(FontButton);
    text->addLayout(fontRow);
    AddRadioGroup(text, textPage, " Выравнивание по горизонтали ", kHJustifyTexts, HJustifyButtons, props.HJustify);
    AddRadioGroup(text, textPage, " Положение по вертикали ", kVJustifyTexts, VJustifyButtons, props.VJustify);
    auto* marginForm = new QFormLayout;
    HMargineEdit = DisplayKit::Spin(textPage, -10000, 10000, props.HMargine);
    VMargineEdit = DisplayKit::Spin(textPage, -10000, 10000, props.VMargine);
    marginForm->addRow("Смещение по горизонтали:", HMargineEdit);
    marginForm->addRow("Смещение по вертикали:", VMargineEdit);
    text->addLayout(marginForm);
    LockTextCheck = new QCheckBox("Текст не отображать", textPage);
    LockTextCheck->setChecked(props.LockTextOutput);
    text->addWidget(LockTextCheck);
    text->addStretch();
}

void T_3DGaugePropertyDialog::BuildBackSubPage(QTabWidget* sub)
{
    const O3DGauge::T3DGaugeValues& props = Props;
    auto* backPage = new QWidget(sub);
    auto* back = new QVBoxLayout(backPage);
    sub->addTab(backPage, "Фон");
    auto* backRow = new QHBoxLayout;
    Preview = new TPicturePreview(backPage);
    Preview->SetPicture(props.BackgroundImage);
    backRow->addWidget(Preview);
    auto* backButtons = new QVBoxLayout;
    LoadButton = new QPushButton("Загрузить...", backPage);
    ClearButton = new QPushButton("Очистить", backPage);
    backButtons->addWidget(LoadButton);
    backButtons->addWidget(ClearButton);
    backButtons->addStretch();
    backRow->addLayout(backButtons);
    back->addLayout(backRow);
    InternalColorButton = new ColorButton::TColorButton(backPage, ColorButton::Captioned("Прозрачный цвет внутри"),
                                                        props.InternalTransparentColor);
    ExternalColorButton = new ColorButton::TColorButton(backPage, ColorButton::Captioned("Прозрачный цвет снаружи"),
                                                        props.ExternalTransparentColor);
    LockExternalCheck = new QCheckBox("Не использовать", backPage);
    LockExternalCheck->setChecked(props.LockExternalTransparentColor);
    back->addWidget(InternalColorButton);
    back->addWidget(ExternalColorButton);
    back->addWidget(LockExternalCheck);
    back->addStretch();
}

void T_3DGaugePropertyDialog::BuildGeometrySubPage(QTabWidget* sub)
{
    const O3DGauge::T3DGaugeValues& props = Props;
    auto* geoPage = new QWidget(sub);
    auto* geo = new QVBoxLayout(geoPage);
    sub->addTab(geoPage, "Геометрия");
    auto* geoForm = new QFormLayout;
    HElementMargineEdit = DisplayKit::Spin(geoPage, -10000, 10000, props.HElementMargine);
    VElementMargineEdit = DisplayKit::Spin(geoPage, -10000, 10000, props.VElementMargine);
    HScaleEdit = DisplayKit::Spin(geoPage, 1, 100, props.HElementScale);
    VScaleEdit = DisplayKit::Spin(geoPage, 1, 100, props.VElementScale);
    geoForm->addRow("Смещение по горизонтали:", HElementMargineEdit);
    geoForm->addRow("Смещение по вертикали:", VElementMargineEdit);
    geoForm->addRow("Масштаб по горизонтали:", HScaleEdit);
    geoForm->addRow("Масштаб по вертикали:", VScaleEdit);
    geo->addLayout(geoForm);
    AddRadioGroup(geo, geoPage, " Горизонтальное положение ", kHJustifyTexts, HElementButtons, props.HElementJustify);
    AddRadioGroup(geo, geoPage, " Вертикальное положение ", kVBarTexts, VElementButtons, props.VElementJustify);
    geo->addStretch();
}

void T_3DGaugePropertyDialog::BuildTagPage()
{
    // "Переменная"
    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Переменная ");
    tag->addStretch();
}

T_3DGaugePropertyDialog::T_3DGaugePropertyDialog(QWidget* owner, const O3DGauge::T3DGaugeParams& params,
                                                 const O3DGauge::T3DGaugeValues& props,
                                                 const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags), Params(params), Props(props)
{
    OkButton->setText(QStringLiteral("Да"));
    BuildColoursPage();
    BuildBorderPage();
    BuildLookPage();
    BuildTagPage();

    AddHelpButton(PropertyDialog::THelp::Right);

    SetFont(props.Font);
    connect(BorderTypeBox, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(FontButton, &QPushButton::clicked, this, [this] { FontClick(); });
    connect(LoadButton, &QPushButton::clicked, this, [this] { LoadClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearClick(); });
    Preview->OnPick = [this](int32_t color, bool right) {
        (right ? ExternalColorButton : InternalColorButton)->SetColor(color);
    };
    UpdateEnabled();
    ColourPanelsAnswerDoubleClick();
}

void T_3DGaugePropertyDialog::UpdateEnabled()
{
    const int type = BorderTypeBox->currentIndex();
    BorderColorButton->setEnabled(type != O3DGauge::bt3None);
    BorderWidthEdit->setEnabled(type != O3DGauge::bt3None);
    for (QCheckBox* check : SideChecks)
        check->setEnabled(type == O3DGauge::bt3Simple);
}

void T_3DGaugePropertyDialog::SetFont(const Canvas::TFont& font)
{
    Props.Font = font;
    FontLabel->setText(QString::fromStdString(FontPick::Caption(font)));
}

void T_3DGaugePropertyDialog::FontClick()
{
    Canvas::TFont font = Props.Font;
    if (FontPick::PickFont(this, font))
        SetFont(font);
}

bool T_3DGaugePropertyDialog::LoadPicture(const std::string& fileName)
{
    Bitmap::TBitmap bitmap;
    try {
        bitmap.LoadFromFile(fileName);
    } catch (const std::exception&) {
        return false;
    }
    if (bitmap.Empty())
        return false;
    Preview->SetPicture(bitmap.Image());
    ExternalColorButton->SetColor(bitmap.PixelColor(0, 0));
    InternalColorButton->SetColor(bitmap.PixelColor(bitmap.Width() / 2, bitmap.Height() / 2));
    return true;
}

void T_3DGaugePropertyDialog::LoadClick()
{
    const std::string file =
        StripChooser::ChoosePictureFile(this, "Загрузить фоновую картинку...", "Растровое изображение (*.bmp)");
    if (!file.empty())
        LoadPicture(file);
}

void T_3DGaugePropertyDialog::ClearClick()
{
    Preview->SetPicture(QImage());
}

bool T_3DGaugePropertyDialog::Collect()
{
    Params.FillColor1 = FillColor1Button->Color();
    Params.FillColor2 = FillColor2Button->Color();
    Params.EmptyColor1 = EmptyColor1Button->Color();
    Params.EmptyColor2 = EmptyColor2Button->Color();
    Params.Direction = static_cast<uint8_t>(DirectionBox->currentIndex());
    Params.DefaultValue = DefaultValueEdit->value();
    Params.Density = DensityEdit->value();
    Props.Color = BackColorButton->Color();
    Props.DrawStyle = DrawStyleBox->currentIndex();
    Props.DrawStep = DrawStepEdit->value();

    Params.BorderType = static_cast<uint8_t>(BorderTypeBox->currentIndex());
    Params.BorderColor = BorderColorButton->Color();
    Params.BorderWidth = BorderWidthEdit->value();
    const uint8_t sideBits[4] = {O3DGauge::bsLeft, O3DGauge::bsRight, O3DGauge::bsTop, O3DGauge::bsBottom};
    Params.BorderSides = 0;
    for (int i = 0; i < 4; ++i)
        if (SideChecks[i]->isChecked())
            Params.BorderSides |= sideBits[i];

    Props.Precision = PrecisionEdit->value();
    Props.Digits = DigitsEdit->value();
    Props.Prefix = PrefixEdit->text().toStdString();
    Props.Postfix = PostfixEdit->text().toStdString();
    for (int i = 0; i < 3; ++i) {
        if (HJustifyButtons[i]->isChecked())
            Props.HJustify = i;
        if (VJustifyButtons[i]->isChecked())
            Props.VJustify = i;
        if (HElementButtons[i]->isChecked())
            Props.HElementJustify = i;
        if (VElementButtons[i]->isChecked())
            Props.VElementJustify = i;
    }
    Props.HMargine = HMargineEdit->value();
    Props.VMargine = VMargineEdit->value();
    Props.LockTextOutput = LockTextCheck->isChecked();

    Props.BackgroundImage = Preview->Picture();
    Props.InternalTransparentColor = InternalColorButton->Color();
    Props.ExternalTransparentColor = ExternalColorButton->Color();
    Props.LockExternalTransparentColor = LockExternalCheck->isChecked();

    Props.HElementMargine = HElementMargineEdit->value();
    Props.VElementMargine = VElementMargineEdit->value();
    Props.HElementScale = HScaleEdit->value();
    Props.VElementScale = VScaleEdit->value();
    return true;
}

bool Execute3DGaugeDialog(QWidget* owner, O3DGauge::T3DGaugeParams& params, O3DGauge::T3DGaugeValues& props,
                          VarBase::TBaseVarList* tags)
{
    T_3DGaugePropertyDialog dialog(owner, params, props, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    props = dialog.Props;
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace G3DParam
