/*
 * Lets the user edit the archive viewer's parameter text in a tabbed dialog. The constructor
 * builds the pages from the text, and the page builders fill the maps FColours and FFonts, which
 * hold the chosen values while buttons and samples only display them. Clicks change the maps and
 * repaint the samples; BuildText then composes a new text from the controls, the tag list and the
 * maps. ShowArcViewSetupDialog wraps this in a modal run and replaces the caller's text only when
 * the dialog is accepted.
 */
#include "trends/archive/ArcViewSetup.h"
#include "core/HostUi.h"

#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/dialogs/FontPick.h"
#include "kit/extframe/ExtFrame.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/win/WidgetWindow.h"
#include "trends/archive/GraphViewWindow.h"

namespace ArcViewSetup {

namespace {

// BuildTablePage pairs these names by position with its array of default colours, so a key added
// or moved here needs the same change there.
const char* const kColourKeys[] = {"HeaderLoColor", "HeaderHiColor", "DefBkGndColor",
                                   "LoRangeColor",  "HiRangeColor",  "SelectedBkgndColor"};
// Each key needs an entry in FFonts and a sample made by FontRow, because PaintSample looks both
// up with at(), which throws on a missing key.
const char* const kFontKeys[] = {"DefaultFont", "LowRangeFont", "HiRangeFont", "HeaderFont", "SelectedFont"};

// The keys of the section "Common".
int ReadInt(const std::string& text, const char* key, int def)
{
    return Lib_Init::ReadParamInteger(text, "Common", key, def);
}

bool ReadBool(const std::string& text, const char* key, bool def)
{
    return Lib_Init::ReadParamBool(text, "Common", key, def);
}

}  // namespace

// The pages come first because they create the check boxes that are connected afterwards, the tag
// list that is loaded and the position fields that the rule enables or disables.
TArcViewSetupDialog::TArcViewSetupDialog(QWidget* owner, const std::string& text) : QDialog(owner)
{
    setWindowTitle("Настройка сервиса просмотра архивных данных...");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TrendSetupParts::NewHeading());
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs, 1);
    auto* common = new QTabWidget;
    BuildViewPage(common, text);
    BuildPlacePage(common, text);
    tabs->addTab(common, "Общие");
    BuildChartPage(tabs, text);
    BuildTablePage(tabs, text);

    layout->addWidget(TrendSetupParts::NewOkCancel(this));
    // clicked follows user clicks and not setChecked, so the states set while the pages are built
    // do not trigger the rule; the constructor applies it once itself at the end.
    connect(FCenter, &QCheckBox::clicked, this, [this] { ApplyPositionRule(); });
    connect(FFullScreen, &QCheckBox::clicked, this, [this] { ApplyPositionRule(); });

    FTags->Load(text, "---- ????? ----");
    ApplyPositionRule();
}

void TArcViewSetupDialog::BuildViewPage(QTabWidget* common, const std::string& text)
{
    auto* view = new QWidget;
    auto* vl = new QVBoxLayout(view);
    auto* vf = new QFormLayout;
    FCaption = new QLineEdit(QString::fromStdString(Lib_Init::ReadParamString(text, "Common", "Caption", "")));
    vf->addRow("Заголовок окна:", FCaption);
    vl->addLayout(vf);
    FTags = new TrendSetupParts::TTagListBox(
        " Теги, отображаемые по умолчанию ",
        [](const std::string& name) -> std::optional<std::string> {
            CoreRecords::TVariableInfo info{};
            int32_t unused = 0;
            // The lookup takes the name in code page 1251, while the dialog works in UTF-8. A
            // result other than 0 means no information, which is passed on as an empty optional.
            const std::string cp = Cp1251::FromUtf8(name);
            if (VLGetVariableInfoByName(cp.c_str(), &unused, &info) != 0)
                return std::nullopt;
            return FixedText::ReadZ(info.Description);
        },
        [this](char* name) { return VLNavigatorDialog(WidgetWindow::HandleOf(this), name) != 0; });
    vl->addWidget(FTags);
    auto* rf = new QFormLayout;
    FRepresentation = new QComboBox;
    FRepresentation->addItems({"График", "Таблица"});
    // Any stored value other than 0 selects the table, so the index stays within the two entries:
    // 5 is shown, and later written back, as 1.
    FRepresentation->setCurrentIndex(ReadInt(text, "Representation", 0) == 0 ? 0 : 1);
    rf->addRow("Отобразить в виде:", FRepresentation);
    vl->addLayout(rf);
    FRange = new QButtonGroup(this);
    vl->addWidget(TrendSetupParts::NewRangeBox(FRange));
    // button() returns null for an id the group does not have. No range is then checked, and
    // BuildText writes 0 for it.
    if (QAbstractButton* b = FRange->button(ReadInt(text, "Range", 0)))
        b->setChecked(true);
    FLockRequest = new QCheckBox("Запрет на изменение параметров запроса");
    FLockRepresentation = new QCheckBox("Запрет на изменение вида отображения");
    FLockRequest->setChecked(ReadBool(text, "LockRequestParams", false));
    FLockRepresentation->setChecked(ReadBool(text, "LockRepresentation", false));
    vl->addWidget(FLockRequest);
    vl->addWidget(FLockRepresentation);
    common->addTab(view, "Вид");
}

void TArcViewSetupDialog::BuildPlacePage(QTabWidget* common, const std::string& text)
{
    auto* place = new QWidget;
    auto* pl = new QVBoxLayout(place);
    auto* position = new QGroupBox(" Положение окна ");
    auto* pf = new QFormLayout(position);
    const char* labels[] = {"Координата X левого верхнего угла:", "Координата Y левого верхнего угла:", "Ширина окна:",
                            "Высота окна окна:"};
    const char* keys[] = {"Left", "Top", "Width", "Height"};
    const int defaults[] = {100, 100, 850, 650};
    const int minima[] = {0, 0, 800, 600};
    for (int i = 0; i < 4; ++i) {
        FPosition[i] = new QSpinBox;
        // The range has to be set before the value: a new spin box ends at 99 and would cut a
        // width of 850. The minima also apply to stored values, so a stored width of 640 appears
        // as 800.
        FPosition[i]->setRange(minima[i], 100000);
        FPosition[i]->setValue(ReadInt(text, keys[i], defaults[i]));
        FPositionLabel[i] = new QLabel(labels[i]);
        FPositionLabel[i]->setBuddy(FPosition[i]);
        pf->addRow(FPositionLabel[i], FPosition[i]);
    }
    FCenter = new QCheckBox("Расположить по центру");
    FFullScreen = new QCheckBox("Растянуть во весь экран");
    FLockMove = new QCheckBox("Заблокировать перемещение окна");
    FCenter->setChecked(ReadBool(text, "ScreenCenter", true));
    FFullScreen->setChecked(ReadBool(text, "FullScreen", false));
    FLockMove->setChecked(ReadBool(text, "LockMove", false));
    pf->addRow(FCenter);
    pf->addRow(FFullScreen);
    pf->addRow(FLockMove);
    pl->addWidget(position);
    pl->addStretch();
    common->addTab(place, "Расположение");
}

void TArcViewSetupDialog::BuildChartPage(QTabWidget* tabs, const std::string& text)
{
    auto* chart = new QWidget;
    auto* cl = new QVBoxLayout(chart);
    // The entry is made before the button so that the swatch starts with the stored colour.
    // BuildText later reads it with at() and depends on it being there.
    FColours["Color"] = ReadInt(text, "Color", GraphViewWindow::kDefaultColor);
    auto* cf = new QFormLayout;
    cf->addRow("Цвет фона", ColourButton("Color", FColours["Color"]));
    cl->addLayout(cf);
    FAutomatic = TrendSetupParts::NewAutomaticBox();
    FNormalize = TrendSetupParts::NewNormalizeBox();
    FAutomatic->setChecked(ReadBool(text, "Automatic Y", false));
    FNormalize->setChecked(ReadBool(text, "Normalization Y", false));
    cl->addWidget(FAutomatic);
    cl->addWidget(FNormalize);
    cl->addStretch();
    tabs->addTab(chart, "График");
}

void TArcViewSetupDialog::BuildTablePage(QTabWidget* tabs, const std::string& text)
{
    auto* table = new QWidget;
    auto* tbl = new QVBoxLayout(table);
    // In the order of kColourKeys, and equal to the initial colours of TTableLook, so that a
    // missing key shows here the colour the table would use.
    const Canvas::TColor colourDefaults[] = {
        Canvas::RGB(243, 245, 247), Canvas::RGB(164, 179, 200), 16572602, 16572602, 16572602, 8388608};
    for (int i = 0; i < 6; ++i)
        FColours[kColourKeys[i]] = Lib_Init::ReadParamInteger(text, "TableView", kColourKeys[i], colourDefaults[i]);
    Canvas::TFont base;
    base.Name = font().family().toStdString();
    // pointSize() is -1 for a font set in pixels; 9 is used then.
    base.SetSize(font().pointSize() > 0 ? font().pointSize() : 9);
    base.Color = Canvas::clBlack;
    for (const char* key : kFontKeys) {
        // Every key starts from its own copy of the base font, so the bold of the header and the
        // white of the selected row do not carry over to the next key. The stored font text is
        // applied last, on top of these defaults.
        Canvas::TFont f = base;
        if (std::string(key) == "HeaderFont")
            f.Style = Canvas::fsBold;
        if (std::string(key) == "SelectedFont")
            f.Color = Canvas::clWhite;
        Lib_Init::ParamTextToFont(Lib_Init::ReadParamString(text, "TableView", key, ""), &f);
        FFonts[key] = f;
    }
    auto group = [&](const char* title, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
        auto* g = new QGroupBox(title);
        auto* f = new QFormLayout(g);
        for (const auto& [label, widget] : rows)
            f->addRow(label, widget);
        tbl->addWidget(g);
    };
    group(" Заголовок ", {{"Минимальный цвет градиента:", ColourButton("HeaderLoColor", FColours["HeaderLoColor"])},
                          {"Максимальный цвет градиента:", ColourButton("HeaderHiColor", FColours["HeaderHiColor"])},
                          {"Шрифт:", FontRow("HeaderFont", "Параметр", "...")}});
    group(" Ниже границы ", {{"Цвет фона:", ColourButton("LoRangeColor", FColours["LoRangeColor"])},
                             {"Шрифт:", FontRow("LowRangeFont", "Параметр", "Шрифт...")}});
    group(" Выше или равно границе ", {{"Цвет фона:", ColourButton("HiRangeColor", FColours["HiRangeColor"])},
                                       {"Шрифт:", FontRow("HiRangeFont", "Параметр", "Шрифт...")}});
    group(" Нормальное значение ", {{"Цвет фона:", ColourButton("DefBkGndColor", FColours["DefBkGndColor"])},
                                    {"Шрифт:", FontRow("DefaultFont", "Параметр", "Шрифт...")}});
    group(" Выделенный элемент ", {{"Цвет фона:", ColourButton("SelectedBkgndColor", FColours["SelectedBkgndColor"])},
                                   {"Шрифт:", FontRow("SelectedFont", "Параметр", "Шрифт...")}});
    // Samples can be painted only now: the FontRow calls above have created the labels, and the
    // two maps were filled before them.
    for (const char* key : kFontKeys)
        PaintSample(key);
    tabs->addTab(table, "Таблица");
}

// Registers the button under its key and keeps the colour itself in FColours. The click handler
// captures the key by value, since the argument is gone by the time it runs.
QWidget* TArcViewSetupDialog::ColourButton(const std::string& key, Canvas::TColor initial)
{
    auto* button = new QPushButton;
    button->setFixedSize(60, 20);
    TrendSetupParts::PaintSwatch(button, initial);
    FColourButtons[key] = button;
    connect(button, &QPushButton::clicked, this, [this, key, button] {
        TrendSetupParts::PickColour(this, FColours[key], button);
        // All samples are repainted after a pick, which saves mapping the colour key back to the
        // one sample that uses it as background.
        for (const char* font : kFontKeys)
            PaintSample(font);
    });
    return button;
}

QWidget* TArcViewSetupDialog::FontRow(const std::string& key, const std::string& text, const char* buttonText)
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    auto* sample = new QLabel(QString::fromStdString(text));
    // A label does not fill its background by default; without this the colour PaintSample puts
    // into the palette would not show.
    sample->setAutoFillBackground(true);
    sample->setContentsMargins(4, 1, 4, 1);
    auto* button = new QPushButton(buttonText);
    FSamples[key] = sample;
    FFontButtons[key] = button;
    l->addWidget(sample, 1);
    l->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, key] {
        // PickFont gets the map entry itself, so an accepted font is already stored when the
        // sample is repainted.
        if (FontPick::PickFont(this, FFonts[key]))
            PaintSample(key);
    });
    return row;
}

void TArcViewSetupDialog::PaintSample(const std::string& fontKey)
{
    // The groups whose colour the sample shows; the header's sample stays on the page.
    static const std::map<std::string, std::string> background = {{"LowRangeFont", "LoRangeColor"},
                                                                  {"HiRangeFont", "HiRangeColor"},
                                                                  {"DefaultFont", "DefBkGndColor"},
                                                                  {"SelectedFont", "SelectedBkgndColor"}};
    QLabel* sample = FSamples.at(fontKey);
    const Canvas::TFont& font = FFonts.at(fontKey);
    sample->setFont(Canvas::ToQFont(font));
    QPalette palette = sample->palette();
    palette.setColor(QPalette::WindowText, Canvas::ToQColor(font.Color));
    // A font with an entry in the map gets the matching background, for example LowRangeFont on
    // LoRangeColor, and so previews a cell as the table paints it.
    if (const auto it = background.find(fontKey); it != background.end())
        palette.setColor(QPalette::Window, Canvas::ToQColor(FColours.at(it->second)));
    sample->setPalette(palette);
}

// Centring fixes the corner but leaves the size free: X and Y are disabled, width and height stay
// editable. Full screen disables all four, whatever the centring box says. Disabled fields keep
// their values, and BuildText still writes them.
void TArcViewSetupDialog::ApplyPositionRule()
{
    const bool free = !FCenter->isChecked() && !FFullScreen->isChecked();
    const bool sized = !FFullScreen->isChecked();
    const bool enabled[] = {free, free, sized, sized};
    // Each label with its edit.
    for (int i = 0; i < 4; ++i) {
        FPosition[i]->setEnabled(enabled[i]);
        FPositionLabel[i]->setEnabled(enabled[i]);
    }
}

void TArcViewSetupDialog::AddTag()
{
    FTags->AddTag();
}

void TArcViewSetupDialog::RemoveTag()
{
    FTags->RemoveTag();
}

// Starts from an empty text instead of editing the one received, so a setting survives only if it
// is written here. The key names must match those the page builders read.
std::string TArcViewSetupDialog::BuildText() const
{
    IniText::TIniText ini;
    ini.WriteString("Common", "Caption", FCaption->text().toStdString());
    ini.WriteInteger("Common", "Color", FColours.at("Color"));
    // checkedId() is -1 when no range is checked; max turns that into 0, the same value the dialog
    // assumes for a missing key.
    ini.WriteInteger("Common", "Range", std::max(0, FRange->checkedId()));
    ini.WriteBool("Common", "Automatic Y", FAutomatic->isChecked());
    ini.WriteBool("Common", "Normalization Y", FNormalize->isChecked());
    ini.WriteInteger("Common", "Representation", FRepresentation->currentIndex());
    ini.WriteBool("Common", "LockRequestParams", FLockRequest->isChecked());
    ini.WriteBool("Common", "LockRepresentation", FLockRepresentation->isChecked());
    const char* keys[] = {"Left", "Top", "Width", "Height"};
    for (int i = 0; i < 4; ++i)
        ini.WriteInteger("Common", keys[i], FPosition[i]->value());
    ini.WriteBool("Common", "ScreenCenter", FCenter->isChecked());
    ini.WriteBool("Common", "FullScreen", FFullScreen->isChecked());
    ini.WriteBool("Common", "LockMove", FLockMove->isChecked());
    const std::string text = ini.GetText() + FTags->TagsSection();
    // A second text object keeps the sections in the order Common, tags, TableView, as the tag
    // section comes as finished text from the list box.
    IniText::TIniText table;
    for (const char* key : kColourKeys)
        table.WriteInteger("TableView", key, FColours.at(key));
    for (const char* key : kFontKeys)
        table.WriteString("TableView", key, Lib_Init::FontToParamText(FFonts.at(key)));
    return text + table.GetText();
}

// When windows may not be shown, the call returns as cancelled before the dialog is built. On
// either cancelled path paramText keeps its old content, so the caller can go on using it.
int32_t ShowArcViewSetupDialog(QWidget* owner, std::string& paramText)
{
    if (!HostUi::Ui().MayShowWindows())
        return ExtFrame::kCancelled;
    TArcViewSetupDialog dialog(owner, paramText);
    if (!HostUi::Ui().RunDialog(dialog))
        return ExtFrame::kCancelled;
    paramText = dialog.BuildText();
    return ExtFrame::kOk;
}

}  // namespace ArcViewSetup
