#include "scheme/display/line/PEllips.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/FontPick.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/model/BaseProperty.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/frame/valuetables/ClEdtExt.h"
#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/DtaToStr.h"

namespace PEllips {

namespace {

constexpr const char* kSection = "TEllips";

}  // namespace

// ---- the set ---------------------------------------------------------------------------

bool TEllipsParams::SaveToIni(IniText::TIniText& ini) const
{
    try {
        auto i = [&](const char* key, int32_t v) { ini.WriteInteger(kSection, key, v); };
        auto b = [&](const char* key, bool v) { ini.WriteBool(kSection, key, v); };
        auto s = [&](const char* key, const std::string& v) { ini.WriteString(kSection, key, Streamer::QuoteText(v)); };
        b("UseShadow", UseShadow);
        i("BorderType", BorderType);
        i("ShadowColor", ShadowColor);
        i("BorderColor", BorderColor);
        i("BorderWidth", BorderWidth);
        i("ShadowDept", ShadowDept);
        i("ShadowType", ShadowType);
        i("DefFillColor", DefFillColor);
        i("FillStyle", FillStyle);
        i("FigureType", FigureType);
        i("ExtParam", ExtParam);
        i("TxtDataType", TxtDataType);
        s("Prefix", Prefix);
        s("Postfix", Postfix);
        i("Precision", Precision);
        i("Digits", Digits);
        i("HJustify", HJustify);
        i("VJustify", VJustify);
        i("HMargine", HMargine);
        i("VMargine", VMargine);
        b("LockTextOutput", LockTextOutput);
        s("DefStrOutput", DefStrOutput);
        s("Font", Streamer::FontToText(Font));
        b("PenDisabled", PenDisabled);
        i("PenColor", PenColor);
        b("PenStandartDecoder", PenStandartDecoder);
        i("PenWidth", PenWidth);
        b("BkGndTransparent", BkGndTransparent);
        i("BkGndColor", BkGndColor);
        b("DefBkGndColorDecoder", DefBkGndColorDecoder);
        s("ValueToStrDecoder", ValueToStrDecoder);
        s("BkGndColorDecode", BkGndColorDecode);
        b("UseDefaultBkGndDecoder", UseDefaultBkGndDecoder);
        s("BaseColorDecoder", BaseColorDecoder);
        b("UseDefaultBaseColorDecoder", UseDefaultBaseColorDecoder);
        s("PenColorDecoder", PenColorDecoder);
        b("UseDefaultPenColorDecoder", UseDefaultPenColorDecoder);
        s("FontColorDecoder", FontColorDecoder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TEllipsParams::LoadFromIni(const IniText::TIniText& ini)
{
    try {
        auto i = [&](const char* key, int32_t def) { return ini.ReadInteger(kSection, key, def); };
        auto u8 = [&](const char* key, int32_t def) {
            return static_cast<uint8_t>(ini.ReadInteger(kSection, key, def));
        };
        // Any non-zero integer is true.
        auto b = [&](const char* key, bool def) { return ini.ReadInteger(kSection, key, def ? 1 : 0) != 0; };
        auto s = [&](const char* key, const char* def) {
            return Streamer::UnquoteText(ini.ReadString(kSection, key, Streamer::QuoteText(def)));
        };
        UseShadow = b("UseShadow", true);
        BorderType = u8("BorderType", 0);
        ShadowColor = i("ShadowColor", 0);
        BorderColor = i("BorderColor", 0);
        BorderWidth = i("BorderWidth", 1);
        ShadowDept = i("ShadowDept", 2);
        ShadowType = u8("ShadowType", 3);
        DefFillColor = i("DefFillColor", 0x008000);
        FillStyle = i("FillStyle", 0);
        FigureType = u8("FigureType", 0);
        ExtParam = i("ExtParam", 0);
        TxtDataType = u8("TxtDataType", 0);
        Prefix = s("Prefix", "");
        Postfix = s("Postfix", "");
        Precision = i("Precision", 8);
        Digits = i("Digits", 0);
        HJustify = u8("HJustify", 2);
        VJustify = u8("VJustify", 2);
        HMargine = i("HMargine", 0);
        VMargine = i("VMargine", 0);
        LockTextOutput = b("LockTextOutput", true);
        DefStrOutput = s("DefStrOutput", "####");
        const std::string font = s("Font", "");
        if (!font.empty()) {
            Canvas::TFont f = Font;
            if (Streamer::TextToFont(font, &f))
                Font = f;
        }
        PenDisabled = b("PenDisabled", false);
        PenColor = i("PenColor", 0);
        PenStandartDecoder = b("PenStandartDecoder", false);
        PenWidth = i("PenWidth", 1);
        BkGndTransparent = b("BkGndTransparent", false);
        BkGndColor = i("BkGndColor", 0x008000);
        DefBkGndColorDecoder = b("DefBkGndColorDecoder", false);
        ValueToStrDecoder = s("ValueToStrDecoder", "");
        BkGndColorDecode = s("BkGndColorDecode", "");
        UseDefaultBkGndDecoder = b("UseDefaultBkGndDecoder", false);
        BaseColorDecoder = s("BaseColorDecoder", "");
        UseDefaultBaseColorDecoder = b("UseDefaultBaseColorDecoder", false);
        PenColorDecoder = s("PenColorDecoder", "");
        UseDefaultPenColorDecoder = b("UseDefaultPenColorDecoder", false);
        FontColorDecoder = s("FontColorDecoder", "");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TEllipsParams::SaveToStream(Stream::TStream* stream) const
{
    return BaseProperty::SaveIniToStream(stream, [this](IniText::TIniText& ini) { return SaveToIni(ini); });
}

bool TEllipsParams::LoadFromStream(Stream::TStream* stream)
{
    // A block read is taken whatever the ini holds: keys it lacks keep their values.
    return BaseProperty::LoadIniFromStream(stream, [this](const IniText::TIniText& ini) {
        LoadFromIni(ini);
        return true;
    });
}

void TEllipsParams::Assign(const TEllipsParams& source)
{
    Stream::TMemoryStream m;
    source.SaveToStream(&m);
    SetDefaults();
    m.SetPosition(0);
    LoadFromStream(&m);
}

// ---- the dialog ------------------------------------------------------------------------

namespace {

template <size_t N>
int Checked(QRadioButton* const (&buttons)[N], int otherwise)
{
    for (size_t i = 0; i < N; ++i)
        if (buttons[i]->isChecked())
            return int(i);
    return otherwise;
}

QVBoxLayout* SubPage(QTabWidget* tabs, const char* title)
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    tabs->addTab(page, QString::fromUtf8(title));
    return layout;
}

QVBoxLayout* Group(QVBoxLayout* page, const char* title)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), page->parentWidget());
    auto* layout = new QVBoxLayout(group);
    page->addWidget(group);
    return layout;
}

// The shadow buttons in dialog order and the type each stands for.
constexpr uint8_t kShadowTypes[4] = {0, 3, 2, 1};

}  // namespace

void TShapesParamDlg::BuildLookPage()
{
    const TEllipsValues& p = Params;
    QVBoxLayout* look = AddPage("Вид");
    QVBoxLayout* figures = Group(look, " Тип фигуры ");
    const char* const figureTexts[15] = {"Эллипс",
                                         "Прямоугольник",
                                         "Скругленный прямоугольник",
                                         "Треугольник вверх",
                                         "Треугольник вниз",
                                         "Треугольник влево",
                                         "Треугольник вправо",
                                         "Прям. треугольник тип 1",
                                         "Прям. треугольник тип 2",
                                         "Прям. треугольник тип 3",
                                         "Прям. треугольник тип 4",
                                         "Ромб",
                                         "Параллепипед",
                                         "Вентиль горизонтальный",
                                         "Вентиль вертикальный"};
    DisplayKit::AddRadios(figures, FigureButtons, figureTexts, p.FigureType);
    auto* extForm = new QFormLayout;
    ExtParamEdit = DisplayKit::Spin(look->parentWidget(), INT32_MIN, INT32_MAX, p.ExtParam);
    extForm->addRow("Дополнительный параметр:", ExtParamEdit);
    look->addLayout(extForm);
}

void TShapesParamDlg::BuildTextPage()
{
    const TEllipsValues& p = Params;
    QVBoxLayout* text = AddPage("Текст");
    QWidget* tp = text->parentWidget();
    auto* defForm = new QFormLayout;
    DefStrEdit = new QLineEdit(QString::fromStdString(p.DefStrOutput), tp);
    defForm->addRow("Значение по умолчанию:", DefStrEdit);
    text->addLayout(defForm);
    QVBoxLayout* fixes = Group(text, " Префикс/Постфикс ");
    auto* fixForm = new QFormLayout;
    PrefixEdit = new QLineEdit(QString::fromStdString(p.Prefix), tp);
    PostfixEdit = new QLineEdit(QString::fromStdString(p.Postfix), tp);
    fixForm->addRow("Префикс:", PrefixEdit);
    fixForm->addRow("Постфикс:", PostfixEdit);
    fixes->addLayout(fixForm);
    const char* const hTexts[3] = {"Выравнивание по правому краю", "Выравнивание по левому краю",
                                   "Выравнивание по центру"};
    const char* const vTexts[3] = {"Надпись сверху", "Надпись снизу", "Надпись по центру"};
    QVBoxLayout* h = Group(text, " Выравнивание по горизонтали ");
    DisplayKit::AddRadios(h, HJustifyButtons, hTexts, p.HJustify);
    QVBoxLayout* v = Group(text, " Положение по вертикали ");
    DisplayKit::AddRadios(v, VJustifyButtons, vTexts, p.VJustify);
    LockTextCheck = new QCheckBox("Текст не отображать", tp);
    LockTextCheck->setChecked(p.LockTextOutput);
    text->addWidget(LockTextCheck);
    auto* marginForm = new QFormLayout;
    HMargineEdit = DisplayKit::Spin(tp, -10000, 10000, p.HMargine);
    VMargineEdit = DisplayKit::Spin(tp, -10000, 10000, p.VMargine);
    marginForm->addRow("Отступ по горизонтали:", HMargineEdit);
    marginForm->addRow("Отступ по вертикали:", VMargineEdit);
    text->addLayout(marginForm);
}

void TShapesParamDlg::BuildShadowPage()
{
    const TEllipsValues& p = Params;
    QVBoxLayout* shadow = AddPage("Тень и бордюр ");
    QWidget* sp = shadow->parentWidget();
    UseShadowCheck = new QCheckBox("Использовать тень", sp);
    UseShadowCheck->setChecked(p.UseShadow);
    shadow->addWidget(UseShadowCheck);
    const char* const shadowTexts[4] = {"Сверху слева", "Снизу справа", "Сверху справа", "Снизу слева"};
    auto* shadowRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        ShadowButtons[i] = new QRadioButton(QString::fromUtf8(shadowTexts[i]), sp);
        ShadowButtons[i]->setChecked(kShadowTypes[i] == p.ShadowType);
        shadowRow->addWidget(ShadowButtons[i]);
    }
    shadow->addLayout(shadowRow);
    auto* shadowForm = new QFormLayout;
    ShadowColorButton = new ColorButton::TColorButton(sp, ColorButton::Captioned("..."), p.ShadowColor);
    ShadowDepthEdit = DisplayKit::Spin(sp, 1, 10, p.ShadowDept);
    shadowForm->addRow("Цвет тени:", ShadowColorButton);
    shadowForm->addRow("Глубина тени:", ShadowDepthEdit);
    shadow->addLayout(shadowForm);
    QVBoxLayout* border = Group(shadow, " Тип бордюра ");
    DisplayKit::AddRadios(border, BorderButtons, DisplayKit::kBorderTypeTexts, p.BorderType);
    auto* borderForm = new QFormLayout;
    BorderColorButton = new ColorButton::TColorButton(sp, ColorButton::Captioned("..."), p.BorderColor);
    BorderWidthEdit = DisplayKit::Spin(sp, 1, 5, p.BorderWidth);
    borderForm->addRow("Цвет бордюра:", BorderColorButton);
    borderForm->addRow("Толщина бордюра:", BorderWidthEdit);
    shadow->addLayout(borderForm);
}

void TShapesParamDlg::BuildColourPage()
{
    const TEllipsValues& p = Params;
    QVBoxLayout* colour = AddPage("Цвет");
    auto* sub = new QTabWidget(colour->parentWidget());
    colour->addWidget(sub);
    QVBoxLayout* fill = SubPage(sub, "Заливка");
    QVBoxLayout* fillStyles = Group(fill, " Способ заливки ");
    const char* const fillTexts[8] = {
        "Полная заливка",     "Прозрачная",          "Горизонтальная", "Вертикальная",
        "Диагональная слева", "Диагональная справа", "Пересеченная",   "Пересеченная по диагонали"};
    DisplayKit::AddRadios(fillStyles, FillStyleButtons, fillTexts, p.FillStyle);
    FillColorButton =
        new ColorButton::TColorButton(fill->parentWidget(), ColorButton::Captioned("..."), p.DefFillColor);
    BaseDefaultCheck = new QCheckBox("Декодировка по умолчанию", fill->parentWidget());
    BaseDefaultCheck->setChecked(p.UseDefaultBaseColorDecoder);
    BaseTableButton = new QPushButton("Таблица декодировки...", fill->parentWidget());
    fill->addWidget(FillColorButton);
    fill->addWidget(BaseDefaultCheck);
    fill->addWidget(BaseTableButton);
    QVBoxLayout* pen = SubPage(sub, "Перо");
    QWidget* pp = pen->parentWidget();
    PenDisabledCheck = new QCheckBox("Перо не используется", pp);
    PenDisabledCheck->setChecked(p.PenDisabled);
    pen->addWidget(PenDisabledCheck);
    auto* penForm = new QFormLayout;
    PenWidthEdit = DisplayKit::Spin(pp, 1, 5, p.PenWidth);
    PenColorButton = new ColorButton::TColorButton(pp, ColorButton::Captioned("..."), p.PenColor);
    penForm->addRow("Толщина пера:", PenWidthEdit);
    penForm->addRow("Цвет пера:", PenColorButton);
    pen->addLayout(penForm);
    PenDefaultCheck = new QCheckBox("Декодировка по умолчанию", pp);
    PenDefaultCheck->setChecked(p.UseDefaultPenColorDecoder);
    PenTableButton = new QPushButton("Таблица декодировки...", pp);
    pen->addWidget(PenDefaultCheck);
    pen->addWidget(PenTableButton);
    QVBoxLayout* bk = SubPage(sub, "Фон");
    QWidget* bp = bk->parentWidget();
    BkColorButton = new ColorButton::TColorButton(bp, ColorButton::Captioned("..."), p.BkGndColor);
    BkTransparentCheck = new QCheckBox("Фон прозрачен", bp);
    BkTransparentCheck->setChecked(p.BkGndTransparent);
    BkDefaultCheck = new QCheckBox("Декодировка цвета по умолчанию", bp);
    BkDefaultCheck->setChecked(p.DefBkGndColorDecoder);
    BkTableButton = new QPushButton("Таблица декодировки...", bp);
    bk->addWidget(BkColorButton);
    bk->addWidget(BkTransparentCheck);
    bk->addWidget(BkDefaultCheck);
    bk->addWidget(BkTableButton);
    for (QVBoxLayout* l : {fill, pen, bk})
        l->addStretch();
}

void TShapesParamDlg::BuildFormatPage()
{
    const TEllipsValues& p = Params;
    QVBoxLayout* format = AddPage("Формат");
    QWidget* fp = format->parentWidget();
    QVBoxLayout* types = Group(format, " Тип ");
    const char* const typeTexts[2] = {"Цифровое представление", "Строковое представление"};
    DisplayKit::AddRadios(types, DataTypeButtons, typeTexts, p.TxtDataType != 0 ? 1 : 0);
    auto* formatForm = new QFormLayout;
    PrecisionEdit = DisplayKit::Spin(fp, 1, 10, p.Precision);
    DigitsEdit = DisplayKit::Spin(fp, 0, 10, p.Digits);
    formatForm->addRow("Знаков до зяпятой:", PrecisionEdit);
    formatForm->addRow("Знаков после запятой:", DigitsEdit);
    format->addLayout(formatForm);
    TextTableButton = new QPushButton("Редактировать...", fp);
    format->addWidget(TextTableButton);
    format->addStretch();
}

void TShapesParamDlg::BuildFontPage()
{
    QVBoxLayout* font = AddPage("Шрифт");
    QWidget* ftp = font->parentWidget();
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel("Текущий шрифт:", ftp));
    FontLabel = new QLabel(ftp);
    fontRow->addWidget(FontLabel, 1);
    FontButton = new QPushButton("Изменить...", ftp);
    fontRow->addWidget(FontButton);
    font->addLayout(fontRow);
    FontSample = new QLabel("АаБбВв 123", ftp);
    FontSample->setFrameShape(QFrame::Box);
    FontSample->setMinimumHeight(60);
    font->addWidget(FontSample);
    FontTableButton = new QPushButton("Декодировка цвета", ftp);
    font->addWidget(FontTableButton);
    font->addStretch();
}

void TShapesParamDlg::BuildTagPage()
{
    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, "Имя переменной:");
    tag->addStretch();
}

TShapesParamDlg::TShapesParamDlg(QWidget* owner, const TEllipsParams& params, const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags, "Принять", "Отменить")
{
    Params.Assign(params);
    BuildLookPage();
    BuildTextPage();
    BuildShadowPage();
    BuildColourPage();
    BuildFormatPage();
    BuildFontPage();
    BuildTagPage();

    AddHelpButton(PropertyDialog::THelp::Right);

    ShowFont();
    connect(UseShadowCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(BaseTableButton, &QPushButton::clicked, this, [this] { EditColorTable(Params.BaseColorDecoder); });
    connect(PenTableButton, &QPushButton::clicked, this, [this] { EditColorTable(Params.PenColorDecoder); });
    connect(BkTableButton, &QPushButton::clicked, this, [this] { EditColorTable(Params.BkGndColorDecode); });
    connect(FontTableButton, &QPushButton::clicked, this, [this] { EditColorTable(Params.FontColorDecoder); });
    connect(TextTableButton, &QPushButton::clicked, this, [this] { EditTextTable(); });
    connect(FontButton, &QPushButton::clicked, this, [this] { FontClick(); });
    UpdateEnabled();
    ColourPanelsAnswerDoubleClick();
}

void TShapesParamDlg::UpdateEnabled()
{
    const bool on = UseShadowCheck->isChecked();
    for (QRadioButton* b : ShadowButtons)
        b->setEnabled(on);
    ShadowColorButton->setEnabled(on);
    ShadowDepthEdit->setEnabled(on);
}

void TShapesParamDlg::ShowFont()
{
    FontLabel->setText(QString::fromStdString(FontPick::Caption(Params.Font)));
    FontPick::ShowSample(FontSample, Params.Font);
}

void TShapesParamDlg::EditColorTable(std::string& key)
{
    ColorIndex::TColorIndexList table;
    table.FromBase64Text(key);
    if (!ClEdtExt::ExecuteColorTableEditor(this, &table, false))
        return;
    std::string text;
    if (table.ToBase64Text(text))
        key = text;
}

void TShapesParamDlg::EditTextTable()
{
    DLinkLst::TDataToStrList table;
    table.FromBase64Text(Params.ValueToStrDecoder);
    if (!DtaToStr::ExecuteTextTableEditor(this, &table))
        return;
    std::string text;
    if (table.ToBase64Text(text))
        Params.ValueToStrDecoder = text;
}

void TShapesParamDlg::FontClick()
{
    if (FontPick::PickFont(this, Params.Font))
        ShowFont();
}

bool TShapesParamDlg::Collect()
{
    TEllipsValues& p = Params;
    p.FigureType = static_cast<uint8_t>(Checked(FigureButtons, p.FigureType));
    p.ExtParam = ExtParamEdit->value();
    p.DefStrOutput = DefStrEdit->text().toStdString();
    p.Prefix = PrefixEdit->text().toStdString();
    p.Postfix = PostfixEdit->text().toStdString();
    p.HJustify = static_cast<uint8_t>(Checked(HJustifyButtons, p.HJustify));
    p.VJustify = static_cast<uint8_t>(Checked(VJustifyButtons, p.VJustify));
    p.LockTextOutput = LockTextCheck->isChecked();
    p.HMargine = HMargineEdit->value();
    p.VMargine = VMargineEdit->value();
    p.UseShadow = UseShadowCheck->isChecked();
    if (p.UseShadow) {
        const int b = Checked(ShadowButtons, -1);
        p.ShadowType = b < 0 ? 3 : kShadowTypes[b];
        p.ShadowColor = ShadowColorButton->Color();
        p.ShadowDept = ShadowDepthEdit->value();
    }
    p.BorderType = static_cast<uint8_t>(Checked(BorderButtons, p.BorderType));
    p.BorderColor = BorderColorButton->Color();
    p.BorderWidth = BorderWidthEdit->value();
    p.FillStyle = Checked(FillStyleButtons, p.FillStyle);
    p.DefFillColor = FillColorButton->Color();
    p.UseDefaultBaseColorDecoder = BaseDefaultCheck->isChecked();
    p.PenDisabled = PenDisabledCheck->isChecked();
    p.PenWidth = PenWidthEdit->value();
    p.PenColor = PenColorButton->Color();
    p.PenStandartDecoder = p.UseDefaultPenColorDecoder = PenDefaultCheck->isChecked();
    p.BkGndColor = BkColorButton->Color();
    p.BkGndTransparent = BkTransparentCheck->isChecked();
    p.DefBkGndColorDecoder = p.UseDefaultBkGndDecoder = BkDefaultCheck->isChecked();
    p.TxtDataType = static_cast<uint8_t>(Checked(DataTypeButtons, 0));
    p.Precision = PrecisionEdit->value();
    p.Digits = DigitsEdit->value();
    return true;
}

bool ExecuteShapesDialog(QWidget* owner, TEllipsParams& params, VarBase::TBaseVarList* tags)
{
    TShapesParamDlg dialog(owner, params, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params.Assign(dialog.Params);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PEllips
