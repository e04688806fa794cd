#include "scheme/display/picture/PBitmapRotate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

#include "scheme/display/picture/BmpStrip.h"
#include "scheme/frame/valuetables/ColorStateEditorExt2.h"
#include "scheme/frame/valuetables/StateEdt.h"

namespace PBitmapRotate {

namespace {

constexpr const char* kSection = "BmpRotate";

std::vector<uint8_t> BmpBytes(const Bitmap::TBitmap& picture)
{
    Stream::TMemoryStream s;
    picture.SaveToStream(s);
    return s.Bytes();
}

// A picture from its hexadecimal key; false when absent, empty or damaged.
bool ReadPicture(const IniText::TIniText& ini, const char* key, Bitmap::TBitmap& picture)
{
    const std::vector<uint8_t> bytes = ini.ReadBinary(kSection, key);
    if (bytes.empty())
        return false;
    try {
        Stream::TMemoryStream s(bytes);
        BmpStrip::ReadBmp(s, picture);
        return !picture.Empty();
    } catch (const std::exception&) {
        return false;
    }
}

template <class TTable>
void WriteTable(IniText::TIniText& ini, const char* key, const TTable& table)
{
    Stream::TMemoryStream s;
    table.SaveToStream(&s);
    ini.WriteBinary(kSection, key, s.Bytes());
}

template <class TTable>
void ReadTable(const IniText::TIniText& ini, const char* key, TTable& table)
{
    const std::vector<uint8_t> bytes = ini.ReadBinary(kSection, key);
    if (bytes.empty())
        return;
    Stream::TMemoryStream s(bytes);
    table.LoadFromStream(&s);
}

}  // namespace

void TRotateBitmapProperty::ResetPivot()
{
    CenterX = RotateImage.Width();
    CenterY = RotateImage.Empty() ? 0 : 1;
    AxisCenterX = RotateImage.Width();
    AxisCenterY = RotateImage.Width();
}

void TRotateBitmapProperty::SetDefaults()
{
    Color = 0xFF0000;
    ExtColor = 0xFFFFFF;
    StartAngle = 0;
    FinishAngle = 180;
    Transparent = true;
    TransparentColor = 0xFF00FF;
    BkGndTransparentColor = 0xFF00FF;
    GliphTransparent = false;
    GliphVJustify = 2;
    GliphHJustify = 2;
    GlipgMargineX = GlipgMargineY = 0;
    BackgroundType = 0;
    StateCounter = 1;
    BorderType = 0;
    BorderWidth = 1;
    BorderColor = 0;
    ExtBorderColor = 0xFFFFFF;
    BorderLines = 15;
    FillTable.FreeAll();
    StateTable.FreeAll();
    StateTable.DefaultIndex = 0;
    RotateImage.Assign(BmpStrip::DefaultArrow());
    BackgroundImage.reset();
    ResetPivot();
}

bool TRotateBitmapProperty::SaveToIni(IniText::TIniText& ini) const
{
    try {
        ini.WriteInteger(kSection, "Color", Color);
        ini.WriteInteger(kSection, "ExtColor", ExtColor);
        ini.WriteInteger(kSection, "StartAngle", StartAngle);
        ini.WriteInteger(kSection, "FinishAngle", FinishAngle);
        ini.WriteInteger(kSection, "CenterX", CenterX);
        ini.WriteInteger(kSection, "CenterY", CenterY);
        ini.WriteInteger(kSection, "AxisCenterX", AxisCenterX);
        ini.WriteInteger(kSection, "AxisCenterY", AxisCenterY);
        ini.WriteBool(kSection, "Transparent", Transparent);
        ini.WriteInteger(kSection, "TransparentColor", TransparentColor);
        ini.WriteInteger(kSection, "BkGndTransparentColor", BkGndTransparentColor);
        ini.WriteBool(kSection, "GliphTransparent", GliphTransparent);
        ini.WriteInteger(kSection, "GliphVJustify", GliphVJustify);
        ini.WriteInteger(kSection, "GliphHJustify", GliphHJustify);
        ini.WriteInteger(kSection, "GlipgMargineX", GlipgMargineX);
        ini.WriteInteger(kSection, "GlipgMargineY", GlipgMargineY);
        ini.WriteInteger(kSection, "BackgroundType", BackgroundType);
        ini.WriteInteger(kSection, "StateCounter", StateCounter);
        ini.WriteInteger(kSection, "BorderType", BorderType);
        ini.WriteInteger(kSection, "BorderWidth", BorderWidth);
        ini.WriteInteger(kSection, "BorderColor", BorderColor);
        ini.WriteInteger(kSection, "ExtBorderColor", ExtBorderColor);
        ini.WriteInteger(kSection, "BorderLines", BorderLines);
        WriteTable(ini, "BackGroundColorIndexList", FillTable);
        WriteTable(ini, "ElementStateList", StateTable);
        ini.WriteBinary(kSection, "RotateImage", BmpBytes(RotateImage));
        if (BackgroundImage && !BackgroundImage->Empty())
            ini.WriteBinary(kSection, "BackgroundImage", BmpBytes(*BackgroundImage));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRotateBitmapProperty::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    try {
        Color = ini.ReadInteger(kSection, "Color", Color);
        ExtColor = ini.ReadInteger(kSection, "ExtColor", ExtColor);
        StartAngle = ini.ReadInteger(kSection, "StartAngle", 0);
        FinishAngle = ini.ReadInteger(kSection, "FinishAngle", 180);
        CenterX = ini.ReadInteger(kSection, "CenterX", 0);
        CenterY = ini.ReadInteger(kSection, "CenterY", 0);
        AxisCenterX = ini.ReadInteger(kSection, "AxisCenterX", 0);
        AxisCenterY = ini.ReadInteger(kSection, "AxisCenterY", 0);
        Transparent = ini.ReadBool(kSection, "Transparent", true);
        TransparentColor = ini.ReadInteger(kSection, "TransparentColor", 0xFF00FF);
        BkGndTransparentColor = ini.ReadInteger(kSection, "BkGndTransparentColor", 0xFF00FF);
        GliphTransparent = ini.ReadBool(kSection, "GliphTransparent", GliphTransparent);
        GliphVJustify = ini.ReadInteger(kSection, "GliphVJustify", GliphVJustify);
        GliphHJustify = ini.ReadInteger(kSection, "GliphHJustify", GliphHJustify);
        GlipgMargineX = ini.ReadInteger(kSection, "GlipgMargineX", GlipgMargineX);
        GlipgMargineY = ini.ReadInteger(kSection, "GlipgMargineY", GlipgMargineY);
        BackgroundType = ini.ReadInteger(kSection, "BackgroundType", BackgroundType);
        StateCounter = ini.ReadInteger(kSection, "StateCounter", 1);
        BorderType = ini.ReadInteger(kSection, "BorderType", BorderType);
        BorderWidth = ini.ReadInteger(kSection, "BorderWidth", 1);
        BorderColor = ini.ReadInteger(kSection, "BorderColor", 0);
        ExtBorderColor = ini.ReadInteger(kSection, "ExtBorderColor", ExtBorderColor);
        BorderLines = ini.ReadInteger(kSection, "BorderLines", BorderLines);
        ReadTable(ini, "BackGroundColorIndexList", FillTable);
        ReadTable(ini, "ElementStateList", StateTable);
        Bitmap::TBitmap picture;
        if (ReadPicture(ini, "RotateImage", picture))
            RotateImage.Assign(picture);
        else
            ResetPivot();
        Bitmap::TBitmap glyph;
        if (ReadPicture(ini, "BackgroundImage", glyph))
            BackgroundImage = std::make_unique<Bitmap::TBitmap>(glyph);
        return true;
    } catch (const std::exception&) {
        SetDefaults();
        return false;
    }
}

namespace {

QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items, int current)
{
    auto* box = new QComboBox(parent);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    box->setCurrentIndex(current >= 0 && current < box->count() ? current : 0);
    return box;
}

}  // namespace

void TRotateBitmapPropertyDialog::BuildRotatePage()
{
    QWidget* self = this;
    QVBoxLayout* rotate = AddPage("Элемент вращения");
    auto* rotateRow = new QHBoxLayout;
    rotate->addLayout(rotateRow);
    auto* previewColumn = new QVBoxLayout;
    RotatePreview = new StripEdit::TZoomPreview(self);
    RotatePreview->SetPicture(Props.RotateImage.Image());
    previewColumn->addWidget(RotatePreview);
    auto* rotateLabel = new QLabel("X=0 Y=0", self);
    previewColumn->addWidget(rotateLabel);
    auto* rotateButtons = new QHBoxLayout;
    auto* loadRotate = new QPushButton("Загрузить изображение...", self);
    auto* zoomIn = new QPushButton("Увеличить изображение", self);
    auto* zoomOut = new QPushButton("Уменьшить изображение", self);
    rotateButtons->addWidget(loadRotate);
    rotateButtons->addWidget(zoomIn);
    rotateButtons->addWidget(zoomOut);
    previewColumn->addLayout(rotateButtons);
    previewColumn->addStretch();
    rotateRow->addLayout(previewColumn, 1);
    auto* rotateForm = new QFormLayout;
    CenterXEdit = DisplayKit::Spin(self, INT_MIN, INT_MAX, Props.CenterX);
    CenterYEdit = DisplayKit::Spin(self, INT_MIN, INT_MAX, Props.CenterY);
    AxisXEdit = DisplayKit::Spin(self, INT_MIN, INT_MAX, Props.AxisCenterX);
    AxisYEdit = DisplayKit::Spin(self, INT_MIN, INT_MAX, Props.AxisCenterY);
    StartAngleEdit = DisplayKit::Spin(self, INT_MIN, INT_MAX, Props.StartAngle);
    FinishAngleEdit = DisplayKit::Spin(self, INT_MIN, INT_MAX, Props.FinishAngle);
    TransparentCheck = new QCheckBox("Прозрачность", self);
    TransparentCheck->setChecked(Props.Transparent);
    TransparentColorButton = new ColorButton::TColorButton(self, ColorButton::Captioned("..."), Props.TransparentColor);
    rotateForm->addRow("Центр вращения X:", CenterXEdit);
    rotateForm->addRow("Центр вращения Y:", CenterYEdit);
    rotateForm->addRow("Центр оси вращения X:", AxisXEdit);
    rotateForm->addRow("Центр оси вращения Y:", AxisYEdit);
    rotateForm->addRow("Начальный угол:", StartAngleEdit);
    rotateForm->addRow("Конечный угол:", FinishAngleEdit);
    rotateForm->addRow(TransparentCheck);
    rotateForm->addRow("Цвет прозрачности:", TransparentColorButton);
    rotateRow->addLayout(rotateForm);
    RotatePreview->OnMove = [rotateLabel](QPoint p) {
        rotateLabel->setText(QStringLiteral("X=%1 Y=%2").arg(p.x()).arg(p.y()));
    };
    RotatePreview->OnClick = [this](QPoint p) {
        const Canvas::TColor c = Props.RotateImage.PixelColor(p.x(), p.y());
        if (c >= 0)
            TransparentColorButton->SetColor(c);
    };
    connect(loadRotate, &QPushButton::clicked, this, [this] {
        const std::string file = StripEdit::ChoosePictureFile(this, "Загрузить изображение...");
        if (!file.empty() && !LoadRotateImage(file))
            StripEdit::ErrorBox(this, "Картинка не читается: " + file);
    });
    connect(zoomIn, &QPushButton::clicked, this, [this] { RotatePreview->SetZoom(RotatePreview->Zoom() + 1); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { RotatePreview->SetZoom(RotatePreview->Zoom() - 1); });
}

void TRotateBitmapPropertyDialog::BuildBackgroundPage()
{
    QWidget* self = this;
    QVBoxLayout* background = AddPage("Фон");
    auto* backPages = new QTabWidget(self);
    background->addWidget(backPages);
    BuildFillSubPage(backPages);
    BuildGlyphSubPage(backPages);
}

void TRotateBitmapPropertyDialog::BuildFillSubPage(QTabWidget* backPages)
{
    auto* fillPage = new QWidget(backPages);
    auto* fillForm = new QFormLayout(fillPage);
    ColorButton = new ColorButton::TColorButton(fillPage, ColorButton::Captioned("..."), Props.Color);
    ExtColorButton = new ColorButton::TColorButton(fillPage, ColorButton::Captioned("..."), Props.ExtColor);
    FillTypeBox =
        Combo(fillPage,
              {"Нормальный", "Прозрачный", "Градиент сверху-вниз", "Выпуклый градиент", "Вогнутый градиент",
               "Градиент справа-налево", "Градиент от центра", "Градиент сверху-налево", "Градиент снизу-налево"},
              Props.BackgroundType);
    auto* fillDecoder = new QPushButton("Декодировка...", fillPage);
    fillForm->addRow("Основной цвет фона:", ColorButton);
    fillForm->addRow("Доп. цвет фона:", ExtColorButton);
    fillForm->addRow("Тип заливки:", FillTypeBox);
    fillForm->addRow(fillDecoder);
    backPages->addTab(fillPage, "Заливка");
    connect(fillDecoder, &QPushButton::clicked, this,
            [this] { ColorStateEditorExt2::ExecuteColorStateEditor(this, &Props.FillTable); });
}

void TRotateBitmapPropertyDialog::BuildGlyphSubPage(QTabWidget* backPages)
{
    auto* glyphPage = new QWidget(backPages);
    auto* glyphLayout = new QVBoxLayout(glyphPage);
    GlyphPreview = new StripEdit::TZoomPreview(glyphPage);
    GlyphStateLabel = new QLabel(glyphPage);
    glyphLayout->addWidget(GlyphPreview);
    glyphLayout->addWidget(GlyphStateLabel);
    auto* glyphButtons = new QHBoxLayout;
    auto* loadGlyph = new QPushButton("Загрузить фоновое изображение...", glyphPage);
    auto* removeGlyph = new QPushButton("Удалить фоновое изображение", glyphPage);
    auto* previous = new QPushButton("<", glyphPage);
    previous->setToolTip("Показать предидущее состояние элемента");
    auto* next = new QPushButton(">", glyphPage);
    next->setToolTip("Показать следующее состояние элемента");
    glyphButtons->addWidget(loadGlyph);
    glyphButtons->addWidget(removeGlyph);
    glyphButtons->addWidget(previous);
    glyphButtons->addWidget(next);
    glyphLayout->addLayout(glyphButtons);
    auto* glyphForm = new QFormLayout;
    GlyphTransparentCheck = new QCheckBox("Глиф прозрачен", glyphPage);
    GlyphTransparentCheck->setChecked(Props.GliphTransparent);
    GlyphTransparentColorButton =
        new ColorButton::TColorButton(glyphPage, ColorButton::Captioned("..."), Props.BkGndTransparentColor);
    GlyphHBox = Combo(glyphPage, {"По правому краю", "По левому краю", "По центру"}, Props.GliphHJustify);
    GlyphMarginXEdit = DisplayKit::Spin(glyphPage, -10000, 10000, Props.GlipgMargineX);
    GlyphVBox = Combo(glyphPage, {"По верхнему краю", "По нижнему краю", "По центру"}, Props.GliphVJustify);
    GlyphMarginYEdit = DisplayKit::Spin(glyphPage, -10000, 10000, Props.GlipgMargineY);
    glyphForm->addRow(GlyphTransparentCheck);
    glyphForm->addRow("Цвет прозрачности:", GlyphTransparentColorButton);
    auto* hRow = new QHBoxLayout;
    hRow->addWidget(GlyphHBox);
    hRow->addWidget(GlyphMarginXEdit);
    auto* vRow = new QHBoxLayout;
    vRow->addWidget(GlyphVBox);
    vRow->addWidget(GlyphMarginYEdit);
    glyphForm->addRow("Горизонтальное выравнивание и смещение:", hRow);
    glyphForm->addRow("Вертикальное выравнивание и смещение:", vRow);
    glyphLayout->addLayout(glyphForm);
    backPages->addTab(glyphPage, "Глиф");
    GlyphPreview->OnClick = [this](QPoint p) {
        const QImage& shown = GlyphPreview->Picture();
        if (p.x() >= 0 && p.y() >= 0 && p.x() < shown.width() && p.y() < shown.height())
            GlyphTransparentColorButton->SetColor(Canvas::PixelToColor(shown.pixel(p)));
    };
    connect(loadGlyph, &QPushButton::clicked, this, [this] {
        StripEdit::TChosenStrip chosen;
        if (StripEdit::ChooseStrip(this, "Загрузить фоновое изображение...", chosen))
            LoadGlyph(chosen.File, chosen.Count);
    });
    connect(removeGlyph, &QPushButton::clicked, this, [this] { RemoveGlyph(); });
    connect(previous, &QPushButton::clicked, this, [this] { ShowGlyphFrame(FGlyphFrame - 1); });
    connect(next, &QPushButton::clicked, this, [this] { ShowGlyphFrame(FGlyphFrame + 1); });
    ShowGlyphFrame(0);
}

void TRotateBitmapPropertyDialog::BuildBorderPage()
{
    QWidget* self = this;
    QVBoxLayout* border = AddPage("Бордюр");
    auto* borderForm = new QFormLayout;
    BorderTypeBox = Combo(self, {"bteNone", "bteSingle", "bte3DSingle", "bte3DBump", "bteEtched"}, Props.BorderType);
    BorderColorButton = new ColorButton::TColorButton(self, ColorButton::Captioned("..."), Props.BorderColor);
    ExtBorderColorButton = new ColorButton::TColorButton(self, ColorButton::Captioned("..."), Props.ExtBorderColor);
    BorderWidthEdit = DisplayKit::Spin(self, 1, 100, Props.BorderWidth);
    borderForm->addRow("Тип бордюра:", BorderTypeBox);
    borderForm->addRow("Цвет бордюра", BorderColorButton);
    borderForm->addRow("Доп. цвет бордюра", ExtBorderColorButton);
    borderForm->addRow("Толщина бордюра", BorderWidthEdit);
    border->addLayout(borderForm);
    const char* lines[4] = {"Отрисовывать верхнюю линию", "Отрисовывать нижнюю линию", "Отрисовывать левую линию",
                            "Отрисовывать правую линию"};
    for (int i = 0; i < 4; ++i) {
        LineChecks[i] = new QCheckBox(QString::fromUtf8(lines[i]), self);
        LineChecks[i]->setChecked((Props.BorderLines >> i) & 1);
        border->addWidget(LineChecks[i]);
    }
    border->addStretch();
    auto showLines = [this] {
        for (QCheckBox* c : LineChecks)
            c->setVisible(BorderTypeBox->currentIndex() == 1);
    };
    connect(BorderTypeBox, &QComboBox::currentIndexChanged, this, showLines);
    showLines();
}

void TRotateBitmapPropertyDialog::BuildTagPage()
{
    QWidget* self = this;
    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, "Имя переменной:");
    auto* stateDecoder = new QPushButton("Декодировка...", self);
    tag->addWidget(stateDecoder);
    tag->addStretch();
    connect(stateDecoder, &QPushButton::clicked, this,
            [this] { StateEdt::ExecuteStateTableEditor(this, std::max(1, Props.StateCounter), &Props.StateTable); });
}

TRotateBitmapPropertyDialog::TRotateBitmapPropertyDialog(QWidget* owner, const TRotateBitmapProperty& props,
                                                         const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags)
{
    Props.Assign(&props);
    BuildRotatePage();
    BuildBackgroundPage();
    BuildBorderPage();
    BuildTagPage();

    AddHelpButton(PropertyDialog::THelp::Left);
}

bool TRotateBitmapPropertyDialog::LoadRotateImage(const std::string& fileName)
{
    Bitmap::TBitmap picture;
    if (!BmpStrip::LoadPictureFile(fileName, picture))
        return false;
    Props.RotateImage.Assign(picture);
    RotatePreview->SetPicture(picture.Image());
    return true;
}

bool TRotateBitmapPropertyDialog::LoadGlyph(const std::string& fileName, int32_t states)
{
    Bitmap::TBitmap picture;
    if (states < 1 || !BmpStrip::LoadPictureFile(fileName, picture))
        return false;
    Props.BackgroundImage = std::make_unique<Bitmap::TBitmap>(picture);
    Props.StateCounter = states;
    ShowGlyphFrame(0);
    return true;
}

void TRotateBitmapPropertyDialog::RemoveGlyph()
{
    Props.BackgroundImage.reset();
    Props.StateCounter = 0;
    ShowGlyphFrame(0);
}

void TRotateBitmapPropertyDialog::ShowGlyphFrame(int frame)
{
    if (!Props.BackgroundImage) {
        GlyphPreview->SetPicture(QImage());
        GlyphStateLabel->setText("-----------------");
        return;
    }
    const int n = std::max(1, Props.StateCounter);
    FGlyphFrame = std::clamp(frame, 0, n - 1);
    GlyphPreview->SetPicture(BmpStrip::CutFrame(*Props.BackgroundImage, n, FGlyphFrame).Image());
    GlyphStateLabel->setText(QStringLiteral("Состояние %1 из %2").arg(FGlyphFrame + 1).arg(n));
}

bool TRotateBitmapPropertyDialog::Collect()
{
    Props.CenterX = CenterXEdit->value();
    Props.CenterY = CenterYEdit->value();
    Props.AxisCenterX = AxisXEdit->value();
    Props.AxisCenterY = AxisYEdit->value();
    Props.StartAngle = StartAngleEdit->value();
    Props.FinishAngle = FinishAngleEdit->value();
    Props.Transparent = TransparentCheck->isChecked();
    Props.TransparentColor = TransparentColorButton->Color();
    Props.Color = ColorButton->Color();
    Props.ExtColor = ExtColorButton->Color();
    Props.BackgroundType = FillTypeBox->currentIndex();
    Props.GliphTransparent = GlyphTransparentCheck->isChecked();
    Props.BkGndTransparentColor = GlyphTransparentColorButton->Color();
    Props.GliphHJustify = GlyphHBox->currentIndex();
    Props.GlipgMargineX = GlyphMarginXEdit->value();
    Props.GliphVJustify = GlyphVBox->currentIndex();
    Props.GlipgMargineY = GlyphMarginYEdit->value();
    Props.BorderType = BorderTypeBox->currentIndex();
    Props.BorderColor = BorderColorButton->Color();
    Props.ExtBorderColor = ExtBorderColorButton->Color();
    Props.BorderWidth = BorderWidthEdit->value();
    Props.BorderLines = 0;
    for (int i = 0; i < 4; ++i)
        if (LineChecks[i]->isChecked())
            Props.BorderLines |= 1 << i;
    return true;
}

bool ExecuteRotateBitmapDialog(QWidget* owner, TRotateBitmapProperty& props, VarBase::TBaseVarList* tags)
{
    TRotateBitmapPropertyDialog dialog(owner, props, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    props.Assign(&dialog.Props);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PBitmapRotate
