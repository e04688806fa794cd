#include "scheme/tables/PTrendFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <list>

#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/FontPick.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"

namespace PTrendFrame {

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const QStringList kPenStyles{Q("Сплошная"),          Q("Штрих"), Q("Точки"),       Q("Штрих-точка"),
                             Q("Штрих-точка-точка"), Q("Нет"),   Q("Внутри рамки")};
const QStringList kBrushStyles{Q("Сплошная"),         Q("Прозрачная"),      Q("Горизонтальная"), Q("Вертикальная"),
                               Q("Диагональ вперёд"), Q("Диагональ назад"), Q("Клетка"),         Q("Косая клетка")};
const QStringList kAlignments{Q("По левому краю"), Q("По правому краю"), Q("По центру")};
const QStringList kBevels{Q("Нет (bvNone)"), Q("Внутрь (bvLowered)"), Q("Наружу (bvRaised)"), Q("Плоская (bvSpace)")};

const char* const kSeriesNames[ChartProps::kPenCount] = {
    "Первая серия данных", "Вторая серия данных", "Третья серия данных",  "Четвертая серия данных",
    "Пятая серия данных",  "Шестая серия данных", "Седьмая серия данных", "Восьмая серия данных"};

std::string TagDescriptionOf(const std::string& name)
{
    CoreRecords::TVariableInfo info{};
    if (name.empty() || VLGetVariableInfoByName(Cp1251::FromUtf8(name).c_str(), nullptr, &info) != 0)
        return {};
    return Cp1251::ToUtf8(std::string(info.Description, strnlen(info.Description, sizeof info.Description)));
}

}  // namespace

// Makes the controls and their load and store steps (the builder lives only while the
// dialog is built: the steps capture the dialog, never the builder). A control of a pen
// reads the pen selected at the time.
struct TBuilder {
    TTrendPropertyDialog& D;
    ChartProps::TChartRecord& R;
    bool Pen = false;  // the controls go to the pen lists

    void Add(std::function<void()> load, std::function<void()> store)
    {
        (Pen ? D.FPenLoad : D.FLoad).push_back(std::move(load));
        (Pen ? D.FPenStore : D.FStore).push_back(std::move(store));
    }
    template <class Get>
    QCheckBox* Check(QFormLayout* f, const char* name, const char* caption, Get field)
    {
        auto* box = new QCheckBox(Q(caption));
        box->setObjectName(name);
        f->addRow(box);
        Add([=] { box->setChecked(*field() != 0); }, [=] { *field() = box->isChecked() ? 1 : 0; });
        if (Pen)
            QObject::connect(box, &QCheckBox::toggled, &D, [d = &D] { d->OnUpdateSeries(); });
        return box;
    }
    template <class Get>
    QSpinBox* Spin(QFormLayout* f, const char* name, const char* caption, int lo, int hi, Get field)
    {
        auto* spin = new QSpinBox;
        spin->setObjectName(name);
        spin->setRange(lo, hi);
        f->addRow(Q(caption), spin);
        Add([=] { spin->setValue(static_cast<int>(*field())); },
            [=] { *field() = static_cast<std::remove_reference_t<decltype(*field())>>(spin->value()); });
        if (Pen)
            QObject::connect(spin, &QSpinBox::valueChanged, &D, [d = &D] { d->OnUpdateSeries(); });
        return spin;
    }
    template <class Get>
    QComboBox* Combo(QFormLayout* f, const char* name, const char* caption, const QStringList& items, Get field)
    {
        auto* combo = new QComboBox;
        combo->setObjectName(name);
        combo->addItems(items);
        f->addRow(Q(caption), combo);
        Add([=] { combo->setCurrentIndex(std::min<int>(*field(), static_cast<int>(items.size()) - 1)); },
            [=] { *field() = static_cast<uint8_t>(std::max(combo->currentIndex(), 0)); });
        if (Pen)
            QObject::connect(combo, &QComboBox::currentIndexChanged, &D, [d = &D] { d->OnUpdateSeries(); });
        return combo;
    }
    template <class Get>
    void Colour(QFormLayout* f, const char* name, const char* caption, Get field)
    {
        auto* button = new ColorButton::TColorButton(nullptr, ColorButton::Swatched(caption), 0);
        button->setObjectName(name);
        f->addRow(button);
        Add([=] { button->SetColor(*field()); }, [=] { *field() = button->Color(); });
        if (Pen)
            button->OnChanged = [d = &D] { d->OnUpdateSeries(); };
    }
    void Text(QFormLayout* f, const char* name, const char* caption, uint8_t (*field)[256])
    {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setMaxLength(255);
        f->addRow(Q(caption), edit);
        Add([=] { edit->setText(QString::fromStdString(ChartProps::TextOf(*field))); },
            [=] { ChartProps::SetText(*field, StrUtils::Trim(edit->text().toStdString())); });
    }
    void Font(QFormLayout* f, const char* name, ChartProps::TFontSlot slot)
    {
        auto* button = new QPushButton(Q("Шрифт"));
        button->setObjectName(name);
        f->addRow(button);
        QObject::connect(button, &QPushButton::clicked, &D, [d = &D, slot] { FontPick::PickFont(d, d->Fonts[slot]); });
    }
    // The pen of a wall, frame, axis or grid: colour, style, small dots, visible, width.
    template <class C, class S, class D2, class V, class W>
    void PenGroup(QFormLayout* f, const std::string& prefix, C colour, S style, D2 dots, V visible, W width)
    {
        auto name = [&](const char* suffix) { return Names.emplace_back(prefix + suffix).c_str(); };
        Colour(f, name("_Color_Button"), "Цвет линии", colour);
        Combo(f, name("_Style_ComboBox"), "Стиль линии", kPenStyles, style);
        Check(f, name("_SmallDots_CheckBox"), "Бордюр в виде точек", dots);
        Check(f, name("_Visible_CheckBox"), "Видимость", visible);
        Spin(f, name("_Width_SpinEdit"), "Толщина", 1, 10, width);
    }

    static QFormLayout* Group(QVBoxLayout* page, const char* title)
    {
        auto* box = new QGroupBox(Q(title));
        auto* form = new QFormLayout(box);
        page->addWidget(box);
        return form;
    }
    static QVBoxLayout* Page(QTabWidget* tabs, const char* title)
    {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        tabs->addTab(page, Q(title));
        return layout;
    }

    // Control names made on the fly, kept while the dialog is built (Qt copies them).
    std::list<std::string> Names;
};

TTrendPropertyDialog::TTrendPropertyDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName("TrendPropertyDialog");
    setWindowTitle(Q(kCaption));
    ChartProps::InitChartProperties(nullptr, FOwn);
    Build();
}

void TTrendPropertyDialog::Build()
{
    TBuilder b{*this, FOwn.Rec, false, {}};
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget;
    Pages->setObjectName("Pages");
    layout->addWidget(Pages);

    auto* general = new QTabWidget;
    Pages->addTab(general, Q("Общие"));
    BuildTitlesPage(b, general);
    BuildBorderPage(b, general);
    BuildBackgroundPage(b, general);
    BuildWallsPage(b, general);
    BuildFramePage(b, general);
    for (int left = 0; left < 2; ++left)
        BuildAxisPages(b, left);
    Build3DPage(b);
    BuildControlPage(b);
    BuildSeriesPages();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(Q("Да"));
    OkButton->setObjectName("OkButton");
    CancelButton = new QPushButton(Q("Отмена"));
    CancelButton->setObjectName("CancelButton");
    HelpButton = new QPushButton(Q("Помощь"));
    HelpButton->setObjectName("HelpButton");
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(HelpButton);
    layout->addLayout(buttons);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TTrendPropertyDialog::BuildTitlesPage(TBuilder& b, QTabWidget* general)
{
    ChartProps::TChartRecord& r = b.R;
    QVBoxLayout* page = TBuilder::Page(general, "Надписи");
    auto* row = new QHBoxLayout;
    page->addLayout(row);
    for (int foot = 0; foot < 2; ++foot) {
        auto* column = new QVBoxLayout;
        row->addLayout(column);
        QFormLayout* f = TBuilder::Group(column, foot ? "Колонтитул" : "Заголовок");
        const std::string p = foot ? "Foot" : "Title";
        auto name = [&](const char* s) { return b.Names.emplace_back(p + s).c_str(); };
        b.Text(f, name("_Text_Edit"), "Текст", foot ? &r.FootText : &r.TitleText);
        b.Combo(f, name("_Alignment_ComboBox"), "Выравнивание", kAlignments,
                [&r, foot] { return foot ? &r.FootAlignment : &r.TitleAlignment; });
        b.Check(f, name("_Visible_CheckBox"), "Видимость",
                [&r, foot] { return foot ? &r.FootVisible : &r.TitleVisible; });
        b.Check(f, name("_AdjustFrame_CheckBox"), "Подгонять рамку",
                [&r, foot] { return foot ? &r.FootAdjustFrame : &r.TitleAdjustFrame; });
        b.Combo(f, name("_Frame_Style_ComboBox"), "Стиль рамки", kPenStyles,
                [&r, foot] { return foot ? &r.FootFrameStyle : &r.TitleFrameStyle; });
        b.Spin(f, name("_Frame_Width_SpinEdit"), "Толщина рамки", 1, 10,
               [&r, foot] { return foot ? &r.FootFrameWidth : &r.TitleFrameWidth; });
        b.Check(f, name("_Frame_Visible_CheckBox"), "Рамка",
                [&r, foot] { return foot ? &r.FootFrameVisible : &r.TitleFrameVisible; });
        b.Colour(f, name("_Frame_Color_Button"), "Цвет рамки",
                 [&r, foot] { return foot ? &r.FootFrameColor : &r.TitleFrameColor; });
        b.Combo(f, name("_Brush_Style_ComboBox"), "Заливка", kBrushStyles,
                [&r, foot] { return foot ? &r.FootBrushStyle : &r.TitleBrushStyle; });
        b.Colour(f, name("_Brush_Color_Button"), "Цвет заливки",
                 [&r, foot] { return foot ? &r.FootBrushColor : &r.TitleBrushColor; });
        b.Colour(f, name("_Color_Button"), "Цвет", [&r, foot] { return foot ? &r.FootColor : &r.TitleColor; });
        b.Font(f, name("_Font_Button"), foot ? ChartProps::fnFoot : ChartProps::fnTitle);
    }
}

void TTrendPropertyDialog::BuildBorderPage(TBuilder& b, QTabWidget* general)
{
    ChartProps::TChartRecord& r = b.R;
    QVBoxLayout* page = TBuilder::Page(general, "Бордюр");
    QFormLayout* bevel = TBuilder::Group(page, " Фаска ");
    b.Combo(bevel, "BevelInner_ComboBox", "Внутренняя", kBevels, [&r] { return &r.BevelInner; });
    b.Combo(bevel, "BevelOuter_ComboBox", "Внешняя", kBevels, [&r] { return &r.BevelOuter; });
    b.Spin(bevel, "BevelWidth_SpinEdit", "Ширина", 0, 10, [&r] { return &r.BevelWidth; });
    QFormLayout* margins = TBuilder::Group(page, " Отступ ");
    b.Spin(margins, "MarginLeft_SpinEdit", "Слева", 0, 100, [&r] { return &r.MarginLeft; });
    b.Spin(margins, "MarginTop_SpinEdit", "Сверху", 0, 100, [&r] { return &r.MarginTop; });
    b.Spin(margins, "MarginRight_SpinEdit", "Справа", 0, 100, [&r] { return &r.MarginRight; });
    b.Spin(margins, "MarginBottom_SpinEdit", "Снизу", 0, 100, [&r] { return &r.MarginBottom; });
    QFormLayout* border = TBuilder::Group(page, " Бордюр ");
    b.Combo(border, "BorderStyle_ComboBox", "Вид", {Q("Без бордюра (bsNone)"), Q("Простой бордюр (bsSingle)")},
            [&r] { return &r.BorderStyle; });
    b.Spin(border, "BorderWidth_SpinEdit", "Ширина", 0, 10, [&r] { return &r.BorderWidth; });
    b.Colour(border, "Color_Button", "Цвет элемента", [&r] { return &r.Color; });
}

void TTrendPropertyDialog::BuildBackgroundPage(TBuilder& b, QTabWidget* general)
{
    ChartProps::TChartRecord& r = b.R;
    QVBoxLayout* page = TBuilder::Page(general, "Фон");
    QFormLayout* back = TBuilder::Group(page, " Цвет ");
    b.Colour(back, "BackColor_Button", "Цвет фона", [&r] { return &r.BackColor; });
    QFormLayout* picture = TBuilder::Group(page, " Рисунок ");
    PictureView = new QLabel;
    PictureView->setObjectName("BackImage_Image");
    PictureView->setFixedSize(96, 64);
    PictureView->setFrameShape(QFrame::Box);
    picture->addRow(PictureView);
    auto* load = new QPushButton(Q("Загрузить..."));
    load->setObjectName("LoadPicture_Button");
    auto* clear = new QPushButton(Q("Очистить"));
    clear->setObjectName("ClearPicture_Button");
    picture->addRow(load, clear);
    connect(load, &QPushButton::clicked, this, [this] { OnOpenPicture(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClearPicture(); });
    b.Check(picture, "BackImageInside_CheckBox", "Применить в области тренда", [&r] { return &r.BackImageInside; });
    b.Combo(picture, "BackImageMode_ComboBox", "Режим",
            {Q("Растянуть (pbmStretch)"), Q("Замостить (pbmTile)"), Q("По центру (pbmCenter)")},
            [&r] { return &r.BackImageMode; });
    QFormLayout* gradient = TBuilder::Group(page, " Градиент ");
    b.Combo(gradient, "Gradient_Direction_ComboBox", "Направление",
            {Q("Сверху вниз"), Q("Снизу вверх"), Q("Слева направо"), Q("Справа налево"), Q("От центра"),
             Q("От верхнего левого угла"), Q("От нижнего левого угла")},
            [&r] { return &r.GradientDirection; });
    b.Colour(gradient, "Gradient_StartColor_Button", "Начальный цвет", [&r] { return &r.GradientStartColor; });
    b.Colour(gradient, "Gradient_EndColor_Button", "Конечный цвет", [&r] { return &r.GradientEndColor; });
    b.Check(gradient, "Gradient_Visible_CheckBox", "Видимость", [&r] { return &r.GradientVisible; });
}

void TTrendPropertyDialog::BuildWallsPage(TBuilder& b, QTabWidget* general)
{
    ChartProps::TChartRecord& r = b.R;
    auto* walls = new QTabWidget;
    general->addTab(walls, Q("Стенки"));
    const struct {
        const char* Title;
        const char* Prefix;
        ChartProps::TWallRecord* Wall;
    } kWalls[] = {{"Задняя", "BackWall", &r.BackWall},
                  {"Нижняя", "BottomWall", &r.BottomWall},
                  {"Левая", "LeftWall", &r.LeftWall}};
    for (const auto& w : kWalls) {
        QVBoxLayout* page = TBuilder::Page(walls, w.Title);
        QFormLayout* f = TBuilder::Group(page, w.Title);
        ChartProps::TWallRecord* wall = w.Wall;
        const std::string p = w.Prefix;
        auto name = [&](const char* s) { return b.Names.emplace_back(p + s).c_str(); };
        b.Colour(f, name("_Brush_Color_Button"), "Цвет заливки", [wall] { return &wall->BrushColor; });
        b.Combo(f, name("_Brush_Style_ComboBox"), "Заливка", kBrushStyles, [wall] { return &wall->BrushStyle; });
        b.Colour(f, name("_Color_Button"), "Цвет стенки", [wall] { return &wall->Color; });
        b.PenGroup(
            f, p + "_Pen", [wall] { return &wall->PenColor; }, [wall] { return &wall->PenStyle; },
            [wall] { return &wall->PenSmallDots; }, [wall] { return &wall->PenVisible; },
            [wall] { return &wall->PenWidth; });
    }
}

void TTrendPropertyDialog::BuildFramePage(TBuilder& b, QTabWidget* general)
{
    ChartProps::TChartRecord& r = b.R;
    QVBoxLayout* page = TBuilder::Page(general, "Фрейм");
    QFormLayout* f = TBuilder::Group(page, "Фрейм");
    b.PenGroup(
        f, "Frame", [&r] { return &r.FrameColor; }, [&r] { return &r.FrameStyle; }, [&r] { return &r.FrameSmallDots; },
        [&r] { return &r.FrameVisible; }, [&r] { return &r.FrameWidth; });
}

void TTrendPropertyDialog::BuildAxisPages(TBuilder& b, int left)
{
    ChartProps::TChartRecord& r = b.R;
    auto* axisTabs = new QTabWidget;
    Pages->addTab(axisTabs, Q(left ? "Ордината" : "Абсцисса"));
    const std::string p = left ? "LeftAxis" : "BottomAxis";
    auto name = [&](const char* s) { return b.Names.emplace_back(p + s).c_str(); };
    {
        QVBoxLayout* page = TBuilder::Page(axisTabs, "Ось");
        QFormLayout* f = TBuilder::Group(page, "Ось");
        if (left)
            b.PenGroup(
                f, p + "_Axis", [&r] { return &r.LeftAxisColor; }, [&r] { return &r.LeftAxisStyle; },
                [&r] { return &r.LeftAxisSmallDots; }, [&r] { return &r.LeftAxisVisible; },
                [&r] { return &r.LeftAxisWidth; });
        else
            b.PenGroup(
                f, p + "_Axis", [&r] { return &r.BottomAxisColor; }, [&r] { return &r.BottomAxisStyle; },
                [&r] { return &r.BottomAxisSmallDots; }, [&r] { return &r.BottomAxisVisible; },
                [&r] { return &r.BottomAxisWidth; });
        if (left) {
            b.Spin(f, "LeftAxis_Divider_SpinEdit", "Делитель", 0, 1000000000, [&r] { return &r.LeftDivider; });
            b.Check(f, "ScaleToRange_CheckBox", "Масштабировать в % от диапазона", [&r] { return &r.ScaleToRange; });
        }
    }
    BuildAxisScalePage(b, axisTabs, left);
    {
        QVBoxLayout* page = TBuilder::Page(axisTabs, "Надпись");
        QFormLayout* f = TBuilder::Group(page, "Надпись");
        b.Text(f, name("_Title_Caption_Edit"), "Текст", left ? &r.LeftTitleCaption : &r.BottomTitleCaption);
        b.Spin(f, name("_Title_Angle_SpinEdit"), "Угол", 0, 359,
               [&r, left] { return left ? &r.LeftTitleAngle : &r.BottomTitleAngle; });
        b.Spin(f, name("_TitleSize_SpinEdit"), "Размер", 0, 1000,
               [&r, left] { return left ? &r.LeftTitleSize : &r.BottomTitleSize; });
        b.Font(f, name("_Title_Font_Button"), left ? ChartProps::fnLeftTitle : ChartProps::fnBottomTitle);
    }
    {
        QVBoxLayout* page = TBuilder::Page(axisTabs, "Сетка");
        QFormLayout* f = TBuilder::Group(page, "Сетка");
        if (left)
            b.PenGroup(
                f, p + "_Grid", [&r] { return &r.LeftGridColor; }, [&r] { return &r.LeftGridStyle; },
                [&r] { return &r.LeftGridSmallDots; }, [&r] { return &r.LeftGridVisible; },
                [&r] { return &r.LeftGridWidth; });
        else
            b.PenGroup(
                f, p + "_Grid", [&r] { return &r.BottomGridColor; }, [&r] { return &r.BottomGridStyle; },
                [&r] { return &r.BottomGridSmallDots; }, [&r] { return &r.BottomGridVisible; },
                [&r] { return &r.BottomGridWidth; });
    }
}

void TTrendPropertyDialog::BuildAxisScalePage(TBuilder& b, QTabWidget* axisTabs, int left)
{
    ChartProps::TChartRecord& r = b.R;
    const std::string p = left ? "LeftAxis" : "BottomAxis";
    auto name = [&](const char* s) { return b.Names.emplace_back(p + s).c_str(); };
    QVBoxLayout* page = TBuilder::Page(axisTabs, "Шкала");
    QFormLayout* f = TBuilder::Group(page, "Шкала");
    b.Check(f, name("_Labels_CheckBox"), "Надписи", [&r, left] { return left ? &r.LeftLabels : &r.BottomLabels; });
    b.Spin(f, name("_LabelsAngle_SpinEdit"), "Угол надписей", 0, 359,
           [&r, left] { return left ? &r.LeftLabelsAngle : &r.BottomLabelsAngle; });
    b.Spin(f, name("_LabelsSize_SpinEdit"), "Размер надписей", 0, 1000,
           [&r, left] { return left ? &r.LeftLabelsSize : &r.BottomLabelsSize; });
    b.Check(f, name("_LabelsOnAxis_CheckBox"), "Надписи на оси",
            [&r, left] { return left ? &r.LeftLabelsOnAxis : &r.BottomLabelsOnAxis; });
    if (left) {
        b.Check(f, "LeftAxis_Logarithmic_CheckBox", "Логарифмическая", [&r] { return &r.LeftLogarithmic; });
        auto* max = new QSpinBox;
        max->setObjectName("LeftAxis_Maximum_SpinEdit");
        max->setRange(-2000000000, 2000000000);
        auto* min = new QSpinBox;
        min->setObjectName("LeftAxis_Minimum_SpinEdit");
        min->setRange(-2000000000, 2000000000);
        f->addRow(Q("Максимум"), max);
        f->addRow(Q("Минимум"), min);
        b.Add(
            [max, min, &r] {
                max->setValue(static_cast<int>(std::lround(r.LeftMaximum)));
                min->setValue(static_cast<int>(std::lround(r.LeftMinimum)));
            },
            [max, min, &r] {
                r.LeftMaximum = static_cast<float>(max->value());
                r.LeftMinimum = static_cast<float>(min->value());
            });
    } else {
        b.Check(f, "SingleLineLabels_CheckBox", "Однострочные надписи", [&r] { return &r.SingleLineLabels; });
        b.Spin(f, "Interval_SpinEdit", "Интервал, с", ChartProps::kMinInterval, ChartProps::kMaxInterval,
               [&r] { return &r.Interval; });
        b.Check(f, "TimeAxis_CheckBox", "Отображать время", [&r] { return &r.TimeAxis; });
    }
    b.Check(f, name("_Inverted_CheckBox"), "Инвертировать",
            [&r, left] { return left ? &r.LeftInverted : &r.BottomInverted; });
    b.Check(f, name("_GridCentered_CheckBox"), "Центрировать сетку",
            [&r, left] { return left ? &r.LeftGridCentered : &r.BottomGridCentered; });
    b.Check(f, name("_Visible_CheckBox"), "Видимость", [&r, left] { return left ? &r.LeftVisible : &r.BottomVisible; });
    b.Font(f, name("_LabelsFont_Button"), left ? ChartProps::fnLeftLabels : ChartProps::fnBottomLabels);
}

void TTrendPropertyDialog::Build3DPage(TBuilder& b)
{
    ChartProps::TChartRecord& r = b.R;
    QVBoxLayout* page = TBuilder::Page(Pages, "3D");
    QFormLayout* f = TBuilder::Group(page, "3D");
    b.Check(f, "View3D_CheckBox", "3D представление", [&r] { return &r.View3D; });
    b.Spin(f, "Chart3DPercent_SpinEdit", "Глубина, %", 1, 100, [&r] { return &r.Chart3DPercent; });
    b.Check(f, "View3DWalls_CheckBox", "Стенки", [&r] { return &r.View3DWalls; });
    page->addStretch(1);
}

void TTrendPropertyDialog::BuildControlPage(TBuilder& b)
{
    ChartProps::TChartRecord& r = b.R;
    QVBoxLayout* page = TBuilder::Page(Pages, "Управление");
    QFormLayout* f = TBuilder::Group(page, "Управление");
    b.Check(f, "ControlPanel_CheckBox", "Использовать панель управления", [&r] { return &r.ControlPanelShown; });
    b.Check(f, "PopupMenu_CheckBox", "Разрешить всплывающее меню", [&r] { return &r.PopupAllowed; });
    b.Check(f, "PanelSwitchable_CheckBox", "Разрешить управление панелью из меню", [&r] { return &r.PanelSwitchable; });
    b.Colour(f, "ControlPanelColor_Button", "Цвет панели управления", [&r] { return &r.ControlPanelColor; });
    page->addStretch(1);
}

void TTrendPropertyDialog::BuildSeriesPages()
{
    ChartProps::TChartRecord& r = FOwn.Rec;
    QVBoxLayout* page = TBuilder::Page(Pages, "Графики");
    SeriesComboBox = new QComboBox;
    SeriesComboBox->setObjectName("SeriesComboBox");
    for (const char* n : kSeriesNames)
        SeriesComboBox->addItem(Q(n));
    page->addWidget(SeriesComboBox);
    auto* tabs = new QTabWidget;
    page->addWidget(tabs);
    TBuilder pb{*this, r, true, {}};
    BuildSeriesGeneralPage(pb, tabs);
    BuildSeriesLinePage(pb, tabs);
    BuildSeriesMarksPage(pb, tabs);
    connect(SeriesComboBox, &QComboBox::currentIndexChanged, this, [this](int i) { OnSelectSeries(i); });
}

void TTrendPropertyDialog::BuildSeriesGeneralPage(TBuilder& pb, QTabWidget* tabs)
{
    QVBoxLayout* sub = TBuilder::Page(tabs, "Общие");
    QFormLayout* f = TBuilder::Group(sub, "Общие");
    auto* row = new QHBoxLayout;
    TagNameEdit = new QLineEdit;
    TagNameEdit->setObjectName("Tag_Name_Edit");
    TagNameEdit->setMaxLength(255);
    auto* pick = new QPushButton("...");
    pick->setObjectName("Tag_Name_Button");
    pick->setFixedWidth(28);
    row->addWidget(TagNameEdit);
    row->addWidget(pick);
    f->addRow(Q("Переменная"), row);
    TagDescription = new QLabel;
    TagDescription->setObjectName("Tag_Description_Label");
    f->addRow(TagDescription);
    pb.Add([this] { TagNameEdit->setText(QString::fromStdString(ChartProps::TextOf(PenRec().TagName))); },
           [this] { ChartProps::SetText(PenRec().TagName, StrUtils::Trim(TagNameEdit->text().toStdString())); });
    connect(TagNameEdit, &QLineEdit::textChanged, this, [this] { OnUpdateSeries(); });
    connect(pick, &QPushButton::clicked, this, [this] { OnSelectTag(); });
    pb.Check(f, "Series_Active_CheckBox", "Активизировать график", [this] { return &PenRec().Active; });
    pb.Colour(f, "Series_SeriesColor_Button", "Цвет серии", [this] { return &PenRec().SeriesColor; });
    pb.Spin(f, "Series_LinePen_Width_SpinEdit", "Толщина линии", 1, 10, [this] { return &PenRec().LineWidth; });
}

void TTrendPropertyDialog::BuildSeriesLinePage(TBuilder& pb, QTabWidget* tabs)
{
    QVBoxLayout* sub = TBuilder::Page(tabs, "Линия");
    QFormLayout* f = TBuilder::Group(sub, "Линия");
    pb.Check(f, "Series_Dark3D_CheckBox", "3D затемнение", [this] { return &PenRec().Dark3D; });
    pb.Check(f, "Series_ColorEachPoint_CheckBox", "Свой цвет для каждого участка",
             [this] { return &PenRec().ColorEachPoint; });
    pb.Combo(f, "Series_LineBrush_ComboBox", "Заливка", kBrushStyles, [this] { return &PenRec().LineBrush; });
    pb.Check(f, "Series_Stairs_CheckBox", "Соединять ступеньками", [this] { return &PenRec().Stairs; });
    pb.Check(f, "Series_InvertedStairs_CheckBox", "Инвертировать соединения",
             [this] { return &PenRec().InvertedStairs; });
    pb.Combo(f, "Series_LinePen_Style_ComboBox", "Стиль линии", kPenStyles, [this] { return &PenRec().LinePenStyle; });
    pb.Check(f, "Series_LinePen_SmallDots_CheckBox", "Бордюр в виде точек",
             [this] { return &PenRec().LinePenSmallDots; });
    pb.Colour(f, "Series_LinePen_Color_Button", "Цвет", [this] { return &PenRec().LinePenColor; });
    pb.Check(f, "Series_LinePen_Visible_CheckBox", "Использовать бордюр", [this] { return &PenRec().LinePenVisible; });
}

void TTrendPropertyDialog::BuildSeriesMarksPage(TBuilder& pb, QTabWidget* tabs)
{
    QVBoxLayout* sub = TBuilder::Page(tabs, "Маркера");
    QFormLayout* f = TBuilder::Group(sub, "Маркера");
    pb.Check(f, "Series_Pointer_Visible_CheckBox", "Показывать точки в узлах",
             [this] { return &PenRec().PointerVisible; });
    pb.Spin(f, "Series_Pointer_VertSize_SpinEdit", "Высота точки", 1, 10, [this] { return &PenRec().PointerVertSize; });
    pb.Spin(f, "Series_Pointer_HorizSize_SpinEdit", "Ширина точки", 1, 10,
            [this] { return &PenRec().PointerHorizSize; });
    pb.Combo(f, "Series_Pointer_Style_ComboBox", "Вид точки",
             {Q("Прямоугольник (psRectangle)"), Q("Круг (psCircle)"), Q("Треугольник (psTriangle)"),
              Q("Перевёрнутый треугольник (psDownTriangle)"), Q("Крест (psCross)"), Q("Косой крест (psDiagCross)"),
              Q("Звезда (psStar)"), Q("Ромб (psDiamond)"), Q("Точка (psSmallDot)")},
             [this] { return &PenRec().PointerStyle; });
    pb.Check(f, "Series_Marks_Visible_CheckBox", "Показать маркера", [this] { return &PenRec().MarksVisible; });
    pb.Check(f, "Series_Marks_Clip_CheckBox", "Только в регионе отрисовки", [this] { return &PenRec().MarksClip; });
    pb.Colour(f, "Series_Marks_BackColor_Button", "Цвет маркера", [this] { return &PenRec().MarksBackColor; });
    pb.Check(f, "Series_Marks_Transparent_CheckBox", "Прозрачный фон", [this] { return &PenRec().MarksTransparent; });
    pb.Spin(f, "Series_Marks_ArrowLength_SpinEdit", "Длина стрелки", 0, 100,
            [this] { return &PenRec().MarksArrowLength; });
    pb.Check(f, "Series_Marks_Frame_Visible_CheckBox", "Использовать бордюр",
             [this] { return &PenRec().MarksFrameVisible; });
    pb.Combo(f, "Series_Marks_Frame_Style_ComboBox", "Стиль", kPenStyles, [this] { return &PenRec().MarksFrameStyle; });
    pb.Check(f, "Series_Marks_Frame_SmallDots_CheckBox", "Точки", [this] { return &PenRec().MarksFrameSmallDots; });
    pb.Spin(f, "Series_Marks_Frame_Width_SpinEdit", "Толщина", 1, 10, [this] { return &PenRec().MarksFrameWidth; });
    pb.Colour(f, "Series_Marks_Frame_Color_Button", "Цвет", [this] { return &PenRec().MarksFrameColor; });
}

void TTrendPropertyDialog::SetPicture(const QImage& image)
{
    FPicture = image;
    PictureView->setPixmap(image.isNull() ? QPixmap()
                                          : QPixmap::fromImage(image.scaled(PictureView->size(), Qt::KeepAspectRatio)));
}

void TTrendPropertyDialog::LoadRecord(const ChartProps::TChartProperties& p)
{
    ChartProps::CopyChartProperties(p, FOwn);
    for (auto& load : FLoad)
        load();
    Fonts = FOwn.Fonts;
    SetPicture(FOwn.Rec.PicturePresent && !FOwn.Picture.Empty() ? FOwn.Picture.Image() : QImage());
    FPen = -1;
    SeriesComboBox->blockSignals(true);
    SeriesComboBox->setCurrentIndex(0);
    SeriesComboBox->blockSignals(false);
    OnSelectSeries(0);
}

void TTrendPropertyDialog::OnSelectSeries(int index)
{
    if (index < 0 || index >= ChartProps::kPenCount)
        return;
    FPenSuspended = true;
    FPen = index;
    for (auto& load : FPenLoad)
        load();
    FPenSuspended = false;
    OnUpdateSeries();
}

void TTrendPropertyDialog::OnUpdateSeries()
{
    if (FPenSuspended || FPen < 0)
        return;
    for (auto& store : FPenStore)
        store();
    TagDescription->setText(QString::fromStdString(TagDescriptionOf(ChartProps::TextOf(FOwn.Rec.Pens[FPen].TagName))));
}

void TTrendPropertyDialog::OnSelectTag()
{
    char name[301] = {};
    if (VLNavigatorDialog(0, name) == 0)
        return;
    TagNameEdit->setText(QString::fromStdString(Cp1251::ToUtf8(name)));
}

void TTrendPropertyDialog::OnOpenPicture()
{
    DialogKit::TFilePick pick;
    pick.Title = Q("Загрузить фон...");
    pick.Filter = "Bitmaps (*.bmp)";
    pick.MustExist = false;
    pick.QtDialog = true;
    const std::string file = DialogKit::PickFile(this, pick);
    if (file.empty())
        return;
    Bitmap::TBitmap bitmap;
    try {
        bitmap.LoadFromFile(file);
    } catch (const std::exception&) {
        return;
    }
    SetPicture(bitmap.Image());
}

void TTrendPropertyDialog::OnClearPicture()
{
    SetPicture(QImage());
}

void TTrendPropertyDialog::StoreRecord(ChartProps::TChartProperties& p)
{
    for (auto& store : FStore)
        store();
    ChartProps::FreeChartProperties(p);
    ChartProps::InitChartProperties(nullptr, p);
    ChartProps::CopyChartProperties(FOwn, p);
    p.Fonts = Fonts;
    p.Rec.PicturePresent = 1;
    if (FPicture.isNull())
        p.Picture = Bitmap::TBitmap();
    else
        p.Picture.AssignImage(FPicture);
}

bool ShowChartProperties(QWidget* owner, ChartProps::TChartProperties& p)
{
    TTrendPropertyDialog dialog(owner);
    dialog.LoadRecord(p);
    if (!RunDialog(dialog))
        return false;
    dialog.StoreRecord(p);
    return true;
}

}  // namespace PTrendFrame
