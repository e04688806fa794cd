#include "scheme/controls/PDrawButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kit/dialogs/FontPick.h"
#include "platform/data/IniText.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/frame/model/Streamer.h"

namespace PDrawButton {

const char* const kLookPrefixes[kLookCount] = {"Normal", "NormalMouseEnter", "Pressed", "PressedMouseEnter",
                                               "NormalLock"};
const char* const kLookNames[kLookCount] = {"Нормальное", "Нормальное + мышь", "Нажатое", "Нажатое + мышь",
                                            "Заблокированное"};
const char* const kBackgroundNames[9] = {"Нормальный",           "Прозрачный",
                                         "Градиент сверху-вниз", "Выпуклый градиент",
                                         "Вогнутый градиент",    "Градиент справа-налево",
                                         "Градиент от центра",   "Градиент сверху-налево",
                                         "Градиент снизу-налево"};
const char* const kBorderNames[5] = {"bteNone", "bteSingle", "bte3DSingle", "bte3DBump", "bteEtched"};

namespace {

const char* const kHJustifyNames[3] = {"По правому краю", "По левому краю", "По центру"};
const char* const kVJustifyNames[3] = {"По верхнему краю", "По нижнему краю", "По центру"};

// The ini text keeps one line per key: line breaks of a caption or hint become blanks.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

QComboBox* List(QWidget* parent, const char* const* names, int count, int current)
{
    auto* list = new QComboBox(parent);
    for (int i = 0; i < count; ++i)
        list->addItem(QString::fromUtf8(names[i]));
    list->setCurrentIndex(current >= 0 && current < count ? current : 0);
    return list;
}

QSpinBox* Spin(QWidget* parent, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setValue(std::clamp(value, low, high));
    return spin;
}

}  // namespace

// ---- looks ---------------------------------------------------------------------------------

void TKVButtonStateProperty::SetDefaults(int32_t index)
{
    Index = index;
    Font = Canvas::TFont();
    BorderType = 1;
    BorderColor = 0xE8D8C5;
    BorderColorExt = 0xFFFFFF;
    BorderWidth = 1;
    BorderLines = 15;
    BkGndType = 2;
    if (index == lkNormal) {
        BkGndColor = 0xF0ECE8;
        BkGndColorExt = 0xFFFFFF;
    } else if (index == lkNormalLock) {
        Font.Color = 0x808080;
        BorderColor = 0x808080;
        BkGndColor = 0xE8D8C5;
        BkGndColorExt = 0xFFFFFF;
    } else {
        BkGndColor = 0xFFFFFF;
        BkGndColorExt = 0xF0ECE8;
    }
}

bool TKVButtonStateProperty::SaveToIni(const std::string& prefix, IniText::TIniText& ini) const
{
    try {
        ini.WriteInteger(kSection, prefix + "BorderType", BorderType);
        ini.WriteInteger(kSection, prefix + "BorderColor", BorderColor);
        ini.WriteInteger(kSection, prefix + "BorderColorExt", BorderColorExt);
        ini.WriteInteger(kSection, prefix + "BorderWidth", BorderWidth);
        ini.WriteInteger(kSection, prefix + "BorderLines", BorderLines);
        ini.WriteInteger(kSection, prefix + "BkGndColor", BkGndColor);
        ini.WriteInteger(kSection, prefix + "BkGndColorExt", BkGndColorExt);
        ini.WriteInteger(kSection, prefix + "BkGndType", BkGndType);
        ini.WriteString(kSection, prefix + "Font", Streamer::FontToText(Font));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKVButtonStateProperty::LoadFromIni(const std::string& prefix, const IniText::TIniText& ini)
{
    try {
        BorderType = static_cast<uint8_t>(ini.ReadInteger(kSection, prefix + "BorderType", BorderType));
        BorderColor = ini.ReadInteger(kSection, prefix + "BorderColor", BorderColor);
        BorderColorExt = ini.ReadInteger(kSection, prefix + "BorderColorExt", BorderColorExt);
        BorderWidth = static_cast<uint16_t>(ini.ReadInteger(kSection, prefix + "BorderWidth", BorderWidth));
        BorderLines = static_cast<uint8_t>(ini.ReadInteger(kSection, prefix + "BorderLines", BorderLines));
        BkGndColor = ini.ReadInteger(kSection, prefix + "BkGndColor", BkGndColor);
        BkGndColorExt = ini.ReadInteger(kSection, prefix + "BkGndColorExt", BkGndColorExt);
        BkGndType = static_cast<uint8_t>(ini.ReadInteger(kSection, prefix + "BkGndType", BkGndType));
        const std::string font = ini.ReadString(kSection, prefix + "Font", "");
        if (!font.empty())
            Streamer::TextToFont(font, &Font);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the property set ----------------------------------------------------------------------

void TDrawButtonParam::SetDefaults()
{
    Caption = "Ok";
    WordWrap = false;
    HintString.clear();
    HintEnabled = false;
    HJustify = jCentre;
    VJustify = 2;
    UsePicture = false;
    PictureName.clear();
    Glyph = Bitmap::TBitmap();
    Transparent = true;
    GliphHJustify = jCentre;
    GliphVJustify = 2;
    GliphOffsetX = GliphOffsetY = 0;
    TextMargineX = TextMargineY = 0;
    MargineXExt = MargineYExt = 0;
    ExtMargineForGliph = true;
    OnOffStates.Clear();
    OnOffStates.SetDefaults();
    for (int32_t i = 0; i < kLookCount; ++i)
        Looks[static_cast<size_t>(i)].SetDefaults(i);
}

bool TDrawButtonParam::SaveToIni(IniText::TIniText& ini) const
{
    try {
        ini.WriteString(kSection, "Caption", OneLine(Caption));
        ini.WriteBool(kSection, "WordWrap", WordWrap);
        ini.WriteString(kSection, "HintString", OneLine(HintString));
        ini.WriteBool(kSection, "HintEnabled", HintEnabled);
        ini.WriteInteger(kSection, "HJustify", HJustify);
        ini.WriteInteger(kSection, "VJustify", VJustify);
        ini.WriteBool(kSection, "UsePicture", UsePicture);
        ini.WriteBool(kSection, "Transparent", Transparent);
        ini.WriteInteger(kSection, "GliphHJustify", GliphHJustify);
        ini.WriteInteger(kSection, "GliphVJustify", GliphVJustify);
        ini.WriteString(kSection, "PictureName", OneLine(PictureName));
        Stream::TMemoryStream glyph;
        Glyph.SaveToStream(glyph);
        ini.WriteBinaryStream(kSection, "Gliph", glyph);
        ini.WriteInteger(kSection, "GliphOffsetX", GliphOffsetX);
        ini.WriteInteger(kSection, "GliphOffsetY", GliphOffsetY);
        ini.WriteInteger(kSection, "TextMargineX", TextMargineX);
        ini.WriteInteger(kSection, "TextMargineY", TextMargineY);
        ini.WriteInteger(kSection, "MargineXExt", MargineXExt);
        ini.WriteInteger(kSection, "MargineYExt", MargineYExt);
        ini.WriteBool(kSection, "ExtMargineForGliph", ExtMargineForGliph);
        ini.WriteString(kSection, "OnOffStateList", OnOffStates.GetText());
        for (int32_t i = 0; i < kLookCount; ++i)
            if (!Looks[static_cast<size_t>(i)].SaveToIni(kLookPrefixes[i], ini))
                return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDrawButtonParam::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    try {
        Caption = ini.ReadString(kSection, "Caption", Caption);
        WordWrap = ini.ReadBool(kSection, "WordWrap", WordWrap);
        HintString = ini.ReadString(kSection, "HintString", HintString);
        HintEnabled = ini.ReadBool(kSection, "HintEnabled", HintEnabled);
        HJustify = static_cast<uint8_t>(ini.ReadInteger(kSection, "HJustify", HJustify));
        VJustify = static_cast<uint8_t>(ini.ReadInteger(kSection, "VJustify", VJustify));
        UsePicture = ini.ReadBool(kSection, "UsePicture", UsePicture);
        Transparent = ini.ReadBool(kSection, "Transparent", Transparent);
        GliphHJustify = static_cast<uint8_t>(ini.ReadInteger(kSection, "GliphHJustify", GliphHJustify));
        GliphVJustify = static_cast<uint8_t>(ini.ReadInteger(kSection, "GliphVJustify", GliphVJustify));
        PictureName = ini.ReadString(kSection, "PictureName", PictureName);
        Stream::TMemoryStream glyph;
        if (ini.ReadBinaryStream(kSection, "Gliph", glyph) > 0)
            Glyph.LoadFromStream(glyph);
        GliphOffsetX = ini.ReadInteger(kSection, "GliphOffsetX", GliphOffsetX);
        GliphOffsetY = ini.ReadInteger(kSection, "GliphOffsetY", GliphOffsetY);
        TextMargineX = ini.ReadInteger(kSection, "TextMargineX", TextMargineX);
        TextMargineY = ini.ReadInteger(kSection, "TextMargineY", TextMargineY);
        MargineXExt = ini.ReadInteger(kSection, "MargineXExt", MargineXExt);
        MargineYExt = ini.ReadInteger(kSection, "MargineYExt", MargineYExt);
        ExtMargineForGliph = ini.ReadBool(kSection, "ExtMargineForGliph", ExtMargineForGliph);
        OnOffStates.Clear();
        OnOffStates.DefaultIndex = 0;
        OnOffStates.SetText(ini.ReadString(kSection, "OnOffStateList", ""));
        for (int32_t i = 0; i < kLookCount; ++i)
            if (!Looks[static_cast<size_t>(i)].LoadFromIni(kLookPrefixes[i], ini))
                return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the dialog ----------------------------------------------------------------------------

TDrawButtonEditor::TDrawButtonEditor(QWidget* owner, const TDrawButtonParam& params, const VarBase::TBaseVarList* tags)
    : TControlDialog(owner, kCaption, tags)
{
    FFilling = true;
    Params.Assign(&params);

    QVBoxLayout* general = AddPage("Общие");
    auto* form = new QFormLayout;
    CaptionEdit = new QLineEdit(QString::fromStdString(Params.Caption), this);
    HintEdit = new QLineEdit(QString::fromStdString(Params.HintString), this);
    HintCheck = new QCheckBox("Использовать строковую подсказку", this);
    HintCheck->setChecked(Params.HintEnabled);
    HJustifyList = List(this, kHJustifyNames, 3, Params.HJustify);
    VJustifyList = List(this, kVJustifyNames, 3, Params.VJustify);
    WordWrapCheck = new QCheckBox("Переносить по словам", this);
    WordWrapCheck->setChecked(Params.WordWrap);
    TextOffsetX = Spin(this, -400, 400, Params.TextMargineX);
    TextOffsetY = Spin(this, -400, 400, Params.TextMargineY);
    form->addRow("Заголовок по умолчанию:", CaptionEdit);
    form->addRow("Строка подсказки:", HintEdit);
    form->addRow(HintCheck);
    form->addRow("Выравнивание по горизонтали:", HJustifyList);
    form->addRow("Выравнивание по вертикали:", VJustifyList);
    form->addRow(WordWrapCheck);
    form->addRow("Смещение текста по X:", TextOffsetX);
    form->addRow("Смещение текста по Y:", TextOffsetY);
    general->addLayout(form);
    general->addStretch();

    QVBoxLayout* picture = AddPage("Изображение");
    GlyphView = new QLabel(this);
    GlyphView->setMinimumHeight(40);
    picture->addWidget(GlyphView);
    auto* glyphButtons = new QHBoxLayout;
    auto* load = new QPushButton("Добавить...", this);
    auto* clear = new QPushButton("Очистить", this);
    glyphButtons->addWidget(load);
    glyphButtons->addWidget(clear);
    picture->addLayout(glyphButtons);
    connect(load, &QPushButton::clicked, this, [this] { GlyphLoadClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { GlyphClearClick(); });
    TransparentCheck = new QCheckBox("Прозрачность", this);
    TransparentCheck->setChecked(Params.Transparent);
    NoPictureCheck = new QCheckBox("Не использовать", this);
    NoPictureCheck->setChecked(!Params.UsePicture);
    auto* glyphForm = new QFormLayout;
    GlyphHJustifyList = List(this, kHJustifyNames, 3, Params.GliphHJustify);
    GlyphVJustifyList = List(this, kVJustifyNames, 3, Params.GliphVJustify);
    GlyphOffsetX = Spin(this, -400, 400, Params.GliphOffsetX);
    GlyphOffsetY = Spin(this, -400, 400, Params.GliphOffsetY);
    glyphForm->addRow(TransparentCheck);
    glyphForm->addRow(NoPictureCheck);
    glyphForm->addRow("По горизонтали:", GlyphHJustifyList);
    glyphForm->addRow("По вертикали:", GlyphVJustifyList);
    glyphForm->addRow("Смещение глифа по X:", GlyphOffsetX);
    glyphForm->addRow("Смещение глифа по Y:", GlyphOffsetY);
    picture->addLayout(glyphForm);
    picture->addStretch();
    ShowGlyph();

    QVBoxLayout* states = AddPage("Состояния");
    auto* lookForm = new QFormLayout;
    LookList = List(this, kLookNames, kLookCount, 0);
    lookForm->addRow("Возможные состояния:", LookList);
    states->addLayout(lookForm);
    QVBoxLayout* font = AddGroup(states, "Шрифт");
    auto* fontRow = new QHBoxLayout;
    FontSample = new QLabel(this);
    auto* fontButton = new QPushButton("Изменить...", this);
    fontRow->addWidget(FontSample, 1);
    fontRow->addWidget(fontButton);
    font->addLayout(fontRow);
    connect(fontButton, &QPushButton::clicked, this, [this] { FontClick(); });
    QVBoxLayout* border = AddGroup(states, "Бордюр");
    auto* borderForm = new QFormLayout;
    BorderTypeList = List(this, kBorderNames, 5, 0);
    BorderColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Основной цвет:"), 0);
    BorderColorExt = new ColorButton::TColorButton(this, ColorButton::Labelled("Дополнительный цвет:"), 0);
    BorderWidth = Spin(this, 0, 10, 1);
    borderForm->addRow("Тип бордюра:", BorderTypeList);
    borderForm->addRow(BorderColor);
    borderForm->addRow(BorderColorExt);
    borderForm->addRow("Ширина бордюра:", BorderWidth);
    border->addLayout(borderForm);
    const char* const sides[4] = {"Отрисовывать верхнюю линию", "Отрисовывать нижнюю линию", "Отрисовывать левую линию",
                                  "Отрисовывать правую линию"};
    for (int i = 0; i < 4; ++i) {
        SideChecks[i] = new QCheckBox(QString::fromUtf8(sides[i]), this);
        border->addWidget(SideChecks[i]);
        connect(SideChecks[i], &QCheckBox::toggled, this, [this] { StoreLook(); });
    }
    QVBoxLayout* background = AddGroup(states, "Фон");
    auto* backgroundForm = new QFormLayout;
    BkGndColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Основной цвет:"), 0);
    BkGndColorExt = new ColorButton::TColorButton(this, ColorButton::Labelled("Дополнительный цвет:"), 0);
    BkGndTypeList = List(this, kBackgroundNames, 9, 0);
    backgroundForm->addRow(BkGndColor);
    backgroundForm->addRow(BkGndColorExt);
    backgroundForm->addRow("Тип заливки:", BkGndTypeList);
    background->addLayout(backgroundForm);
    connect(LookList, &QComboBox::currentIndexChanged, this, [this](int i) { LookChanged(i); });
    connect(BorderTypeList, &QComboBox::currentIndexChanged, this, [this] { StoreLook(); });
    connect(BorderWidth, &QSpinBox::valueChanged, this, [this] { StoreLook(); });
    connect(BkGndTypeList, &QComboBox::currentIndexChanged, this, [this] { StoreLook(); });
    // Colour choices land in the look when their dialog closes.
    for (ColorButton::TColorButton* b : {BorderColor, BorderColorExt, BkGndColor, BkGndColorExt})
        connect(b->Button, &QPushButton::clicked, this, [this] { StoreLook(); });

    QVBoxLayout* effects = AddPage("Эффекты");
    auto* effectsForm = new QFormLayout;
    ExtOffsetX = Spin(this, -400, 400, Params.MargineXExt);
    ExtOffsetY = Spin(this, -400, 400, Params.MargineYExt);
    ExtForGlyphCheck = new QCheckBox("Смещать вместе с глифом", this);
    ExtForGlyphCheck->setChecked(Params.ExtMargineForGliph);
    effectsForm->addRow("Дополнительное смещение текста по X:", ExtOffsetX);
    effectsForm->addRow("Дополнительное смещение текста по Y:", ExtOffsetY);
    effectsForm->addRow(ExtForGlyphCheck);
    effects->addLayout(effectsForm);
    effects->addStretch();

    QVBoxLayout* tag = AddPage("Тэг");
    auto* tagForm = new QFormLayout;
    TagRow = new PropertyDialog::TTagRow(this, FirstTagName());
    TagEdit = TagRow->Edit;
    TagButton = TagRow->Button;
    tagForm->addRow("Имя переменной:", TagRow);
    tag->addLayout(tagForm);
    auto* statesButton = new QPushButton("Соответствие состояний...", this);
    tag->addWidget(statesButton);
    tag->addStretch();
    connect(statesButton, &QPushButton::clicked, this, [this] { StatesClick(); });
    if (!tags)
        Pages->setTabVisible(Pages->count() - 1, false);

    FFilling = false;
    ShowLook();
}

void TDrawButtonEditor::ShowGlyph()
{
    if (Params.Glyph.Empty())
        GlyphView->clear();
    else
        GlyphView->setPixmap(QPixmap::fromImage(Params.Glyph.Image()));
}

void TDrawButtonEditor::ShowLook()
{
    const TKVButtonStateProperty& look = Params.Looks[static_cast<size_t>(FLook)];
    FFilling = true;
    FontSample->setText(QString::fromStdString(FontPick::Caption(look.Font)));
    BorderTypeList->setCurrentIndex(look.BorderType < 5 ? look.BorderType : 0);
    BorderColor->SetColor(look.BorderColor);
    BorderColorExt->SetColor(look.BorderColorExt);
    BorderWidth->setValue(look.BorderWidth);
    for (int i = 0; i < 4; ++i) {
        SideChecks[i]->setChecked((look.BorderLines >> i) & 1);
        SideChecks[i]->setVisible(look.BorderType == 1);
    }
    BkGndColor->SetColor(look.BkGndColor);
    BkGndColorExt->SetColor(look.BkGndColorExt);
    BkGndTypeList->setCurrentIndex(look.BkGndType < 9 ? look.BkGndType : 0);
    FFilling = false;
}

void TDrawButtonEditor::StoreLook()
{
    if (FFilling)
        return;
    TKVButtonStateProperty& look = Params.Looks[static_cast<size_t>(FLook)];
    look.BorderType = static_cast<uint8_t>(BorderTypeList->currentIndex());
    look.BorderColor = BorderColor->Color();
    look.BorderColorExt = BorderColorExt->Color();
    look.BorderWidth = static_cast<uint16_t>(BorderWidth->value());
    uint8_t sides = 0;
    for (int i = 0; i < 4; ++i)
        if (SideChecks[i]->isChecked())
            sides |= static_cast<uint8_t>(1 << i);
    look.BorderLines = sides;
    look.BkGndColor = BkGndColor->Color();
    look.BkGndColorExt = BkGndColorExt->Color();
    look.BkGndType = static_cast<uint8_t>(BkGndTypeList->currentIndex());
    for (QCheckBox* c : SideChecks)
        c->setVisible(look.BorderType == 1);
}

void TDrawButtonEditor::LookChanged(int index)
{
    StoreLook();
    FLook = std::clamp(index, 0, kLookCount - 1);
    ShowLook();
}

void TDrawButtonEditor::FontClick()
{
    TKVButtonStateProperty& look = Params.Looks[static_cast<size_t>(FLook)];
    if (FontPick::PickFont(this, look.Font))
        FontSample->setText(QString::fromStdString(FontPick::Caption(look.Font)));
}

void TDrawButtonEditor::GlyphLoadClick()
{
    if (ControlKit::LoadBitmapFile(this, "Открыть изображение...", "Растровое изображение (*.bmp)", Params.Glyph))
        ShowGlyph();
}

void TDrawButtonEditor::GlyphClearClick()
{
    Params.Glyph = Bitmap::TBitmap();
    ShowGlyph();
}

void TDrawButtonEditor::StatesClick()
{
    OnOffStateEditor::ExecuteOnOffStateEditor(this, Params.OnOffStates);
}

bool TDrawButtonEditor::Collect()
{
    StoreLook();
    Params.Caption = CaptionEdit->text().toStdString();
    Params.HintString = HintEdit->text().toStdString();
    Params.HintEnabled = HintCheck->isChecked();
    Params.HJustify = static_cast<uint8_t>(HJustifyList->currentIndex());
    Params.VJustify = static_cast<uint8_t>(VJustifyList->currentIndex());
    Params.WordWrap = WordWrapCheck->isChecked();
    Params.TextMargineX = TextOffsetX->value();
    Params.TextMargineY = TextOffsetY->value();
    Params.Transparent = TransparentCheck->isChecked();
    Params.UsePicture = !NoPictureCheck->isChecked();
    Params.GliphHJustify = static_cast<uint8_t>(GlyphHJustifyList->currentIndex());
    Params.GliphVJustify = static_cast<uint8_t>(GlyphVJustifyList->currentIndex());
    Params.GliphOffsetX = GlyphOffsetX->value();
    Params.GliphOffsetY = GlyphOffsetY->value();
    Params.MargineXExt = ExtOffsetX->value();
    Params.MargineYExt = ExtOffsetY->value();
    Params.ExtMargineForGliph = ExtForGlyphCheck->isChecked();
    Params.PictureName.clear();
    return true;
}

bool ExecuteDrawButtonEditor(QWidget* owner, TDrawButtonParam& params, VarBase::TBaseVarList* tags,
                             const TColorSettings&)
{
    TDrawButtonEditor dialog(owner, params, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params.Assign(&dialog.Params);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PDrawButton
