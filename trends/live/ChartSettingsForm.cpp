#include "trends/live/ChartSettingsForm.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/FontPick.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/extframe/ExtFrame.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/win/WidgetWindow.h"
#include "trends/chart/GradientUtils.h"

namespace ChartSettingsForm {

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr int kHeaderHeight = 72;

const char* const kDirections[] = {"Горизонтально",
                                   "Вертикально",
                                   "От левого верхнего угла",
                                   "От правого верхнего угла",
                                   "От левого нижнего угла",
                                   "От правого нижнего угла",
                                   "Полусфера (левая-правая)",
                                   "Полусфера (нижняя-верхняя)",
                                   "Центральная сфера",
                                   "Конверт"};
const char* const kLegendItems[] = {"Левый верхний угол", "Левый нижний угол", "Правый верхний угол",
                                    "Правый нижний угол", "Слева по центру",   "Справа по центу",
                                    "Сверху по центу",    "Снизу по центру"};
const int32_t kWindows[] = {30, 60, 120, 240};

// The header's picture: a small trend chart (plot, grid, two pens) on a clear ground, so the
// header's gradient shows around it.
QImage HeaderPicture()
{
    QImage image(56, 56, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0xFF, 0xFF, 0xF0));
    p.drawRoundedRect(QRectF(2.5, 4.5, 50, 46), 3, 3);
    p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1, Qt::DotLine));
    for (int x = 14; x < 52; x += 10)
        p.drawLine(QPointF(x + 0.5, 7), QPointF(x + 0.5, 46));
    for (int y = 16; y < 48; y += 10)
        p.drawLine(QPointF(6, y + 0.5), QPointF(50, y + 0.5));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
    p.drawLine(QPointF(7, 8), QPointF(7, 46));
    p.drawLine(QPointF(7, 46), QPointF(50, 46));
    const QPointF first[] = {{8, 38}, {16, 30}, {24, 34}, {32, 18}, {40, 22}, {49, 12}};
    p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2));
    p.drawPolyline(first, 6);
    const QPointF second[] = {{8, 42}, {16, 40}, {24, 26}, {32, 32}, {40, 30}, {49, 24}};
    p.setPen(QPen(QColor(0x20, 0x50, 0xC0), 2));
    p.drawPolyline(second, 6);
    return image;
}

// The setters behind the rows of four controls, in the order of the controls.
using TProperty = PKVChart::TKVChartProperty;
void (TProperty::*const kAxisSetters[4])(bool) = {&TProperty::SetLeftAxis, &TProperty::SetRightAxis,
                                                  &TProperty::SetBottomAxis, &TProperty::SetTopAxis};
void (TProperty::*const kRankSetters[4])(bool) = {&TProperty::SetDrawTopRank, &TProperty::SetDrawBottomRank,
                                                  &TProperty::SetDrawRightRank, &TProperty::SetDrawLeftRank};
void (TProperty::*const kBorderSetters[4])(int32_t) = {&TProperty::SetBorderLeftWidth, &TProperty::SetBorderRightWidth,
                                                       &TProperty::SetBorderTopWidth, &TProperty::SetBorderBottomWidth};

void ShowFont(QLabel* sample, const Canvas::TFont& font)
{
    sample->setFont(Canvas::ToQFont(font));
    QPalette palette = sample->palette();
    palette.setColor(QPalette::WindowText, Canvas::ToQColor(font.Color));
    sample->setPalette(palette);
    sample->setText(QString::fromStdString(font.Name + ", " + std::to_string(font.Size())));
}

// The "..." button beside a font sample: the font pick opens on get(), and the choice, its
// colour included, goes to set and to the sample.
void ConnectFontButton(QWidget* owner, QPushButton* button, QLabel* sample, std::function<const Canvas::TFont&()> get,
                       std::function<void(const Canvas::TFont*)> set)
{
    QObject::connect(button, &QPushButton::clicked, owner, [owner, sample, get, set] {
        Canvas::TFont font = get();
        if (!FontPick::PickFont(owner, font))
            return;
        set(&font);
        ShowFont(sample, font);
    });
}

QSpinBox* Spin(int lo, int hi, int step = 1)
{
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}

// The help labels' texts by label number, as the product words them (CR alone or CR LF
// break a line).
const char* const kHelpTexts[kHelpLabels] = {
    "Данное окно позволяем вам настроить весь функционал расширения KovaltrimaChart.\r\rНа правой панели отображается "
    "внешний вид настраиваемого компонента согласно установленному набору свойств, для более удобной работы с "
    "расширением.",
    "Данная вкладка позволяет настроить фон подложки\r\nОбласть непосредственно под самим графиком может быть "
    "настроена отдельно на вкладке \"График\"",
    "Данная вкладка позволяет настроить параметры осей и сетки графика.\r\nВ частности, возможно настроить толщину и "
    "цвет самих осей, возможно управлять наличием и цветом основной и вспомогательной сеток, а также их частотами по "
    "обоим координатным осям.",
    "Данная вкладка позволяет настроить внешний вид шкал графика.\r\nВыбирая соответствующие флаги, можно "
    "устанавливать или убирать те или иные шкалы.\rВсе вносимые изменения будут отражены на макете слева",
    "Данная вкладка позволяет настроить заливку области непосредственно под графиком.\rГрафик может быть залит "
    "монохромным цветом либо градиентной заливкой, в зависимости от выбранных пунктов. В случае если ни один из "
    "пунктов не выбран, фон под графиком будет прозрачным.",
    "Данная вкладка позволяет настроить характеристики таймера контроля данных.\r\nТаймер контролирует частоту "
    "обновления данных в сериях. Если новых данных не поступало дольше, чем заданное время, он автоматически "
    "продублирует последнее значение Y сместив его на величину инкремента по оси Х",
    "Данная вкладка позволяет настроить контролируемые теги.\r\nДобавляя новые переменные необходимо учитывать, что "
    "имя переменной должно быть уникальным. Не допускается использование двух одинаковых имён одновременно. В поле "
    "\"Заголовок\" можно ввести текст, который будет отображён в легенде.",
    "Данная вкладка позволяет настроить параметры легенды.\r\rПараметры расположения легенды могут быть также изменены "
    "в любой момент во время работы расширения.Здесь настраивается только расположение по умолчанию",
    "Данная вкладка позволяет настроить надписи над графиком и в заголовке окна.\r\rЕсли в поле \"Заголовок графика\" "
    "оставить пустую строку, место под заголовок предусмотрено не будет",
    "Данная вкладка позволяет настроить ширину бордюров с каждой стороны графика и параметрыперекрестия при нажатии "
    "мышкой над графиком\rСтороны у которых отображаются шкалы игнорируют параметры настройки бордюров",
    "Данная вкладка позволяет настроить параметры шкал графика.\r\nЕсли ось Y - это относительные значения, то каждое "
    "последующее значение будет определятся в процентном отношении от номинала. Номинальное значение указывается в "
    "редакторе технологических данных",
};

QLabel* Help(int index)
{
    auto* label = new QLabel(HelpText(index));
    label->setObjectName(QString("InfoLabel_%1").arg(index));
    label->setWordWrap(true);
    label->setStyleSheet("color: #303060;");
    return label;
}

}  // namespace

QString HelpText(int index)
{
    if (index < 0 || index >= kHelpLabels)
        return {};
    return QString::fromUtf8(kHelpTexts[index]).replace("\r\n", "\n").replace('\r', '\n');
}

int LegendItemOfPosition(int position)
{
    if (position == 5)
        return 6;
    if (position == 6)
        return 5;
    return position >= 0 && position <= 7 ? position : 0;
}

int LegendPositionOfItem(int item)
{
    return LegendItemOfPosition(item);
}

TKVChartSettings::TKVChartSettings(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Настройка расширения Kovaltrima Chart");
    setFixedSize(778, 493);
    // Its owner's child, yet centred on the screen.
    OwnerWindow::CentreOnScreen(this);
    Build();
    Property().Series().SetHistorySeconds(240);
    FillControls();
}

TKVChartSettings::~TKVChartSettings()
{
    FDraw.reset();
}

void TKVChartSettings::paintEvent(QPaintEvent* e)
{
    // The header strip: a four-colour gradient from the top-left corner.
    Bitmap::TBitmap header(width(), kHeaderHeight - 1);
    const Canvas::TColor colours[] = {0xE6DED9, 0xFFFFFF, 0xE6DED9, 0xFFFFFF};
    GradientUtils::PaintGradientBitmap(Canvas::Rect(0, 0, header.Width(), header.Height()), 2, colours, &header);
    QPainter painter(this);
    painter.drawImage(0, 0, header.Image());
    QDialog::paintEvent(e);
}

QWidget* TKVChartSettings::ColourRow(std::function<Canvas::TColor()> get, std::function<void(Canvas::TColor)> set,
                                     bool takeOnCancel)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel;
    swatch->setFixedSize(60, 18);
    swatch->setFrameShape(QFrame::Panel);
    swatch->setFrameShadow(QFrame::Sunken);
    auto* button = new QPushButton("...");
    button->setFixedWidth(28);
    layout->addWidget(swatch);
    layout->addWidget(button);
    layout->addStretch();
    auto refresh = [swatch, get] {
        swatch->setStyleSheet(QString("background: %1;").arg(Canvas::ToQColor(get()).name()));
    };
    FPanelRefresh.push_back(refresh);
    connect(button, &QPushButton::clicked, this, [this, get, set, refresh, takeOnCancel] {
        if (const auto chosen = DialogKit::PickColor(this, get(), true))
            set(*chosen);
        else if (takeOnCancel)
            set(get());
        refresh();
    });
    return row;
}

void TKVChartSettings::Build()
{
    QLabel* info = Help(0);
    info->setParent(this);
    info->setStyleSheet({});
    info->setGeometry(70, 2, 706, kHeaderHeight - 4);
    // The header: a picture on the painted gradient, left of the help text.
    auto* picture = new QLabel(this);
    picture->setObjectName("HeaderPicture");
    picture->setPixmap(QPixmap::fromImage(HeaderPicture()));
    picture->setGeometry(7, (kHeaderHeight - 1 - 56) / 2, 56, 56);

    FPages = new QTabWidget(this);
    FPages->setGeometry(0, kHeaderHeight, 409, 391);
    auto* chartPanel = new QFrame(this);
    chartPanel->setGeometry(408, kHeaderHeight, 370, 391);
    chartPanel->setFrameShape(QFrame::Panel);
    chartPanel->setFrameShadow(QFrame::Sunken);
    FDraw = std::make_unique<OKVChart::TKVChartDraw>(100, 100, false, chartPanel);
    auto* previewLayout = new QVBoxLayout(chartPanel);
    previewLayout->setContentsMargins(1, 1, 1, 1);
    previewLayout->addWidget(FDraw->Chart());

    auto* ok = new QPushButton("Да", this);
    ok->setGeometry(5, 467, 75, 22);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Отмена", this);
    cancel->setGeometry(88, 467, 75, 22);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    BuildBackgroundPage();
    BuildAxesPage();
    BuildScalePage();
    auto* chart = new QTabWidget;
    BuildPlotFillPage(chart);
    BuildCaptionsPage(chart);
    BuildTimerPage(chart);
    BuildLegendPage(chart);
    FPages->addTab(chart, "График");
    BuildExtraPage();
    BuildSeriesPage();

    // The pages are 409 pixels wide and carry long help texts: tight layouts keep every
    // control at its readable height, and the tab captions fit without scrolling.
    for (QLayout* l : FPages->findChildren<QLayout*>()) {
        l->setContentsMargins(6, 4, 6, 4);
        if (auto* form = qobject_cast<QFormLayout*>(l))
            form->setVerticalSpacing(3);
        else
            l->setSpacing(4);
    }
    FPages->setStyleSheet("QTabBar::tab { padding: 3px 2px; }");
}

void TKVChartSettings::BuildBackgroundPage()
{
    PKVChart::TKVChartProperty& p = Property();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Help(1));
    auto* modeForm = new QFormLayout;
    FFillMode = new QComboBox;
    FFillMode->addItems({"Залить", "Замостить"});
    modeForm->addRow("Способы заливки", FFillMode);
    v->addLayout(modeForm);
    auto* group = new QGroupBox("Параметры фона");
    auto* gv = new QVBoxLayout(group);
    FFillPanel = new QWidget;
    auto* fill = new QFormLayout(FFillPanel);
    FGradientBkGnd = new QCheckBox("Градиентная заливка фона");
    fill->addRow(FGradientBkGnd);
    auto background = [this] {
        PKVChart::TKVChartProperty& pr = Property();
        pr.SetBackground(pr.BkGndFirstColor, pr.BkGndSecondColor, static_cast<uint8_t>(FGradDirection->currentIndex()));
    };
    fill->addRow("Основной цвет:",
                 ColourRow([&p] { return p.BkGndFirstColor; },
                           [&p](Canvas::TColor c) { p.SetBackground(c, p.BkGndSecondColor, p.BkGndDirection); }));
    FBkGndSecondRow = ColourRow([&p] { return p.BkGndSecondColor; },
                                [&p](Canvas::TColor c) { p.SetBackground(p.BkGndFirstColor, c, p.BkGndDirection); });
    fill->addRow("Дополнительный цвет:", FBkGndSecondRow);
    FGradDirection = new QComboBox;
    for (const char* d : kDirections)
        FGradDirection->addItem(d);
    fill->addRow("Направление заливки:", FGradDirection);
    connect(FGradDirection, &QComboBox::activated, this, background);
    FTilePanel = new QWidget;
    auto* tile = new QHBoxLayout(FTilePanel);
    FTileImage = new QLabel;
    FTileImage->setFixedSize(96, 96);
    FTileImage->setFrameShape(QFrame::Box);
    auto* change = new QPushButton("Изменить");
    auto* remove = new QPushButton("Удалить");
    tile->addWidget(FTileImage);
    tile->addWidget(change);
    tile->addWidget(remove);
    gv->addWidget(FFillPanel);
    gv->addWidget(FTilePanel);
    v->addWidget(group);
    v->addStretch();
    FPages->addTab(page, "Фон");

    connect(FFillMode, &QComboBox::activated, this, [this](int item) {
        FFillPanel->setVisible(item == 0);
        FTilePanel->setVisible(item == 1);
        Property().SetGradientBkGnd(item == 0 && FGradientBkGnd->isChecked());
        Property().SetTileBackGround(item == 1);
    });
    connect(FGradientBkGnd, &QCheckBox::clicked, this, [this](bool on) {
        Property().SetGradientBkGnd(on);
        Property().SetTileBackGround(!on);
        EnableBackgroundGradient(on);
    });
    connect(change, &QPushButton::clicked, this, [this] {
        const std::string file = DialogKit::PickFile(this, false, {}, "Bitmaps (*.bmp)");
        if (!file.empty() && Property().LoadTileBitmap(file))
            FTileImage->setPixmap(QPixmap::fromImage(Property().TileBitmap()->Image()));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        Property().SetTileBitmap(nullptr);
        FTileImage->clear();
    });
}

void TKVChartSettings::BuildAxesPage()
{
    PKVChart::TKVChartProperty& p = Property();
    // The longest help text of the pages: the groups keep to few rows to leave it room.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);
    v->addWidget(Help(2));
    auto* axes = new QGroupBox("Оси для отрисовки");
    auto* av = new QGridLayout(axes);
    av->setContentsMargins(6, 2, 6, 2);
    av->setVerticalSpacing(0);
    const char* names[] = {"Левая ось ( Ось Х )", "Правая ось ( Ось Х )", "Нижняя ось ( Ось Y )",
                           "Верхняя Ось ( Ось Y )"};
    for (int i = 0; i < 4; ++i) {
        FAxis[i] = new QCheckBox(names[i]);
        av->addWidget(FAxis[i], i / 2, i % 2);
        connect(FAxis[i], &QCheckBox::clicked, this, [this, set = kAxisSetters[i]](bool on) { (Property().*set)(on); });
    }
    v->addWidget(axes);
    auto* axisGroup = new QGroupBox("Параметры осей");
    auto* af = new QHBoxLayout(axisGroup);
    af->setContentsMargins(6, 2, 6, 2);
    FAxisWidth = Spin(0, 65535);
    FAxisWidth->setFixedWidth(80);
    af->addWidget(new QLabel("Толщина осей:"));
    af->addWidget(FAxisWidth);
    af->addSpacing(12);
    af->addWidget(new QLabel("Цвет осей:"));
    af->addWidget(ColourRow([&p] { return p.FAxisColor; }, [&p](Canvas::TColor c) { p.SetAxisColor(c); }, true));
    connect(FAxisWidth, &QSpinBox::valueChanged, this, Guard([this](int w) { Property().SetAxisWidth(uint16_t(w)); }));
    v->addWidget(axisGroup);
    auto* gridGroup = new QGroupBox("Параметры сетки");
    auto* gf = new QGridLayout(gridGroup);
    gf->setContentsMargins(6, 2, 6, 4);
    gf->setVerticalSpacing(2);
    FGrid = new QCheckBox("Основная сетка");
    FSubGrid = new QCheckBox("Вспом. сетка");
    gf->addWidget(FGrid, 0, 0, 1, 2);
    gf->addWidget(FSubGrid, 0, 2, 1, 2);
    QWidget* gridColour = ColourRow([&p] { return p.FGridColor; }, [&p](Canvas::TColor c) { p.SetGridColor(c); });
    QWidget* subGridColour =
        ColourRow([&p] { return p.FSubGridColor; }, [&p](Canvas::TColor c) { p.SetSubGridColor(c); });
    // Narrow swatches: both colours share one row.
    for (QWidget* row : {gridColour, subGridColour})
        row->findChild<QLabel*>()->setFixedWidth(36);
    gf->addWidget(new QLabel("Цвет сетки:"), 1, 0);
    gf->addWidget(gridColour, 1, 1);
    gf->addWidget(new QLabel("Цвет вспом. сетки:"), 1, 2);
    gf->addWidget(subGridColour, 1, 3);
    FFrequencyX = Spin(0, 65535);
    FFrequencyY = Spin(0, 65535);
    FFrequencyX->setFixedWidth(80);
    FFrequencyY->setFixedWidth(80);
    gf->addWidget(new QLabel("Частота сетки по оси Х:"), 2, 0, 1, 2);
    gf->addWidget(FFrequencyX, 2, 2, 1, 2, Qt::AlignLeft);
    gf->addWidget(new QLabel("Частота сетки по оси Y:"), 3, 0, 1, 2);
    gf->addWidget(FFrequencyY, 3, 2, 1, 2, Qt::AlignLeft);
    connect(FGrid, &QCheckBox::clicked, this, [this](bool on) { Property().SetDrawGrid(on); });
    connect(FSubGrid, &QCheckBox::clicked, this, [this](bool on) { Property().SetDrawSubGrid(on); });
    connect(FFrequencyX, &QSpinBox::valueChanged, this,
            Guard([this](int f) { Property().SetFrequencyXAxis(uint16_t(f)); }));
    connect(FFrequencyY, &QSpinBox::valueChanged, this,
            Guard([this](int f) { Property().SetFrequencyYAxis(uint16_t(f)); }));
    v->addWidget(gridGroup);
    v->addStretch();
    FPages->addTab(page, "Оси и сетка");
}

void TKVChartSettings::BuildScalePage()
{
    auto* scale = new QTabWidget;
    auto* look = new QWidget;
    auto* lv = new QVBoxLayout(look);
    lv->addWidget(Help(3));
    auto* fonts = new QGroupBox("Шрифты");
    auto* fh = new QHBoxLayout(fonts);
    FRanksFont = new QLabel;
    auto* fontBtn = new QPushButton("...");
    fh->addWidget(FRanksFont, 1);
    fh->addWidget(fontBtn);
    lv->addWidget(fonts);
    auto* states = new QGroupBox("Состояния шкал");
    auto* sg = new QGridLayout(states);
    const char* ranks[] = {"Верхняя шкала", "Нижняя шкала", "Правая шкала ", "Левая шкала"};
    for (int i = 0; i < 4; ++i) {
        FRanks[i] = new QCheckBox(ranks[i]);
        sg->addWidget(FRanks[i], i / 2, i % 2);
        connect(FRanks[i], &QCheckBox::clicked, this,
                [this, set = kRankSetters[i]](bool on) { (Property().*set)(on); });
    }
    lv->addWidget(states);
    lv->addStretch();
    ConnectFontButton(
        this, fontBtn, FRanksFont, [this]() -> const Canvas::TFont& { return Property().FRanksFont; },
        [this](const Canvas::TFont* font) { Property().SetRanksFont(font); });
    scale->addTab(look, "Вид");

    auto* display = new QWidget;
    auto* dv = new QVBoxLayout(display);
    dv->addWidget(Help(10));
    auto* shown = new QGroupBox("Отображение");
    auto* df = new QFormLayout(shown);
    FShowLastSec = new QComboBox;
    FShowLastSec->addItems({"30", "60", "120", "240"});
    auto* lastSeconds = new QHBoxLayout;
    lastSeconds->addWidget(FShowLastSec);
    lastSeconds->addWidget(new QLabel("сек."));
    lastSeconds->addStretch();
    df->addRow("Показывать последние:", lastSeconds);
    FXDigits = Spin(0, 5);
    FYDigits = Spin(0, 5);
    df->addRow("Знаков после запятой (ось Х):", FXDigits);
    df->addRow("Знаков после запятой (ось Y):", FYDigits);
    dv->addWidget(shown);
    auto* scaling = new QGroupBox("Масштабирование осей");
    auto* sf = new QFormLayout(scaling);
    FYScaleMode = new QComboBox;
    FYScaleMode->addItems({"Авто", "Абсолютные знач.", "Относительные знач."});
    FXValueType = new QComboBox;
    FXValueType->addItems({"Абсолютное время", "Секунды"});
    FInvertedX = new QCheckBox("Инвертировать ось Х");
    FYLimit = Spin(100, 500, 5);
    FYLimit->setSuffix(" %");
    sf->addRow("Ось Y:", FYScaleMode);
    sf->addRow("Ось Х:", FXValueType);
    sf->addRow(FInvertedX);
    sf->addRow("Предел оси Y:", FYLimit);
    dv->addWidget(scaling);
    dv->addStretch();
    scale->addTab(display, "Отображение");
    FPages->addTab(scale, "Шкала");

    connect(FShowLastSec, &QComboBox::activated, this, [this](int i) { Property().SetShowLastSec(kWindows[i]); });
    connect(FXDigits, &QSpinBox::valueChanged, this, Guard([this](int d) { Property().SetXDigitCount(uint16_t(d)); }));
    connect(FYDigits, &QSpinBox::valueChanged, this, Guard([this](int d) { Property().SetYDigitCount(uint16_t(d)); }));
    connect(FYScaleMode, &QComboBox::activated, this, [this](int i) {
        Property().SetYScalingMode(uint8_t(i));
        FYLimit->setEnabled(i == 2);
    });
    connect(FXValueType, &QComboBox::activated, this, [this](int i) { Property().Series().SetXValueType(uint8_t(i)); });
    connect(FInvertedX, &QCheckBox::clicked, this, [this](bool on) { Property().SetXAxisStyle(on ? 1 : 0); });
    connect(FYLimit, &QSpinBox::valueChanged, this, Guard([this](int v) { Property().SetLimitYPercentValue(v); }));
}

void TKVChartSettings::BuildPlotFillPage(QTabWidget* chart)
{
    PKVChart::TKVChartProperty& p = Property();
    auto* fillPage = new QWidget;
    auto* fv = new QVBoxLayout(fillPage);
    fv->addWidget(Help(4));
    auto* modeForm = new QFormLayout;
    FChartFillMode = new QComboBox;
    FChartFillMode->addItems({"Залить фон", "Прозрачный фон"});
    modeForm->addRow("Способы заливки", FChartFillMode);
    fv->addLayout(modeForm);
    auto* group = new QGroupBox("Параметры фона");
    auto* gf = new QFormLayout(group);
    FGradientChart = new QCheckBox("Градиентная заливка фона");
    gf->addRow(FGradientChart);
    QWidget* first =
        ColourRow([&p] { return p.ChartGradFirstColor; },
                  [&p](Canvas::TColor c) { p.SetChartGradient(c, p.ChartGradSecondColor, p.ChartGradDirection); });
    QWidget* second =
        ColourRow([&p] { return p.ChartGradSecondColor; },
                  [&p](Canvas::TColor c) { p.SetChartGradient(p.ChartGradFirstColor, c, p.ChartGradDirection); });
    FChartFirstButton = first->findChild<QPushButton*>();
    FChartSecondButton = second->findChild<QPushButton*>();
    gf->addRow("Основной цвет:", first);
    gf->addRow("Дополнительный цвет:", second);
    FChartGradDirection = new QComboBox;
    for (const char* d : kDirections)
        FChartGradDirection->addItem(d);
    gf->addRow("Направление заливки:", FChartGradDirection);
    fv->addWidget(group);
    fv->addStretch();
    chart->addTab(fillPage, "Заливка");
    connect(FChartFillMode, &QComboBox::activated, this, [this](int item) {
        EnablePlotFill(item == 1, FGradientChart->isChecked());
        Property().SetChartBkGndTransparent(item == 1);
    });
    connect(FGradientChart, &QCheckBox::clicked, this, [this](bool on) {
        Property().SetGradientChart(on);
        EnablePlotFill(false, on);
    });
    connect(FChartGradDirection, &QComboBox::activated, this, [this](int d) {
        PKVChart::TKVChartProperty& pr = Property();
        pr.SetChartGradient(pr.ChartGradFirstColor, pr.ChartGradSecondColor, uint8_t(d));
    });
}

void TKVChartSettings::BuildCaptionsPage(QTabWidget* chart)
{
    auto* captions = new QWidget;
    auto* cv = new QVBoxLayout(captions);
    cv->addWidget(Help(8));
    auto* mainWindow = new QGroupBox("Главное окно");
    auto* mf = new QFormLayout(mainWindow);
    FFormCaption = new QLineEdit("График...");
    FFormCaption->setMaxLength(100);
    mf->addRow("Заголовок окна:", FFormCaption);
    cv->addWidget(mainWindow);
    auto* chartCaption = new QGroupBox("Заголовок графика");
    auto* ccv = new QVBoxLayout(chartCaption);
    FChartCaption = new QLineEdit;
    FChartCaption->setMaxLength(100);
    FChartCaptionFont = new QLabel;
    auto* captionFontBtn = new QPushButton("...");
    ccv->addWidget(FChartCaption);
    auto* ch = new QHBoxLayout;
    ch->addWidget(FChartCaptionFont, 1);
    ch->addWidget(captionFontBtn);
    ccv->addLayout(ch);
    cv->addWidget(chartCaption);
    cv->addStretch();
    chart->addTab(captions, "Подписи");
    connect(FChartCaption, &QLineEdit::textEdited, this,
            [this](const QString& t) { Property().SetChartCaption(t.toStdString()); });
    ConnectFontButton(
        this, captionFontBtn, FChartCaptionFont,
        [this]() -> const Canvas::TFont& { return Property().FChartCaptionFont; },
        [this](const Canvas::TFont* font) { Property().SetChartCaptionFont(font); });
}

void TKVChartSettings::BuildTimerPage(QTabWidget* chart)
{
    auto* timer = new QWidget;
    auto* tv = new QVBoxLayout(timer);
    tv->addWidget(Help(5));
    auto* timerGroup = new QGroupBox("Таймер контроля данных");
    auto* tf = new QFormLayout(timerGroup);
    FTimerFreq = Spin(0, 3600000, 100);
    FTimerFreq->setSuffix(" мсек.");
    FActiveTimer = new QCheckBox("Активировать таймер слежения");
    tf->addRow("Частота обновления данных:", FTimerFreq);
    tf->addRow(FActiveTimer);
    tv->addWidget(timerGroup);
    tv->addStretch();
    chart->addTab(timer, "Управление таймером");
    connect(FTimerFreq, &QSpinBox::valueChanged, this,
            Guard([this](int ms) { Property().Series().SetRepeatInterval(ms); }));
    connect(FActiveTimer, &QCheckBox::clicked, this, [this](bool on) { Property().SetContinuousTime(on); });
}

void TKVChartSettings::BuildLegendPage(QTabWidget* chart)
{
    PKVChart::TKVChartProperty& p = Property();
    auto* legend = new QWidget;
    auto* lv = new QVBoxLayout(legend);
    lv->addWidget(Help(7));
    FActiveLegend = new QCheckBox("Использовать легенду");
    lv->addWidget(FActiveLegend);
    auto* colours = new QGroupBox("Цвет легенды");
    // Two colours a row and the geometry in one row: the page keeps room for its help text.
    auto* lf = new QGridLayout(colours);
    const std::pair<const char*, QWidget*> legendColours[] = {
        {"Цвет фона", ColourRow([&p] { return p.FLegendColor; }, [&p](Canvas::TColor c) { p.SetLegendColor(c); })},
        {"Цвет рамки №1:",
         ColourRow([&p] { return p.FLegendFirstColor; }, [&p](Canvas::TColor c) { p.SetLegendFirstColor(c); })},
        {"Цвет рамки №2:",
         ColourRow([&p] { return p.FLegendSecondColor; }, [&p](Canvas::TColor c) { p.SetLegendSecondColor(c); })}};
    // The background on the left, the two frame colours under each other on the right.
    const int cells[3][2] = {{0, 0}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        legendColours[i].second->findChild<QLabel*>()->setFixedWidth(36);
        lf->addWidget(new QLabel(legendColours[i].first), cells[i][0], cells[i][1]);
        lf->addWidget(legendColours[i].second, cells[i][0], cells[i][1] + 1);
    }
    lv->addWidget(colours);
    auto* geometry = new QGroupBox("Геометрия легенды");
    auto* gg = new QHBoxLayout(geometry);
    FLegendPosition = new QComboBox;
    for (const char* item : kLegendItems)
        FLegendPosition->addItem(item);
    FLegendFrameWidth = Spin(0, 10);
    FLegendFrameWidth->setFixedWidth(56);
    gg->addWidget(new QLabel("Положение:"));
    gg->addWidget(FLegendPosition, 1);
    gg->addWidget(new QLabel("Рамка:"));
    gg->addWidget(FLegendFrameWidth);
    lv->addWidget(geometry);
    auto* legendFont = new QGroupBox("Шрифт легенды");
    auto* lh = new QHBoxLayout(legendFont);
    FLegendFont = new QLabel;
    auto* legendFontBtn = new QPushButton("...");
    lh->addWidget(FLegendFont, 1);
    lh->addWidget(legendFontBtn);
    lv->addWidget(legendFont);
    lv->addStretch();
    chart->addTab(legend, "Легенда");
    connect(FActiveLegend, &QCheckBox::clicked, this, [this](bool on) { Property().SetActiveLegend(on); });
    connect(FLegendPosition, &QComboBox::activated, this,
            [this](int item) { Property().SetLegendPosition(uint8_t(LegendPositionOfItem(item))); });
    connect(FLegendFrameWidth, &QSpinBox::valueChanged, this,
            Guard([this](int w) { Property().SetLegendFrameWidth(uint16_t(w)); }));
    ConnectFontButton(
        this, legendFontBtn, FLegendFont, [this]() -> const Canvas::TFont& { return Property().FLegendFont; },
        [this](const Canvas::TFont* font) { Property().SetLegendFont(font); });
}

void TKVChartSettings::BuildExtraPage()
{
    PKVChart::TKVChartProperty& p = Property();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Help(9));
    auto* cross = new QGroupBox("Параметры перекрестия");
    auto* cf = new QFormLayout(cross);
    FCrossEnable = new QCheckBox("Активировать перекрестие");
    FCrossWidth = Spin(0, 5);
    cf->addRow(FCrossEnable);
    cf->addRow("Цвет:", ColourRow([&p] { return p.FCrossColor; }, [&p](Canvas::TColor c) { p.SetCrossColor(c); }));
    cf->addRow("Толщина:", FCrossWidth);
    v->addWidget(cross);
    auto* borders = new QGroupBox("Ширина бордюров");
    auto* bf = new QFormLayout(borders);
    const char* names[] = {"Левый:", "Правый:", "Верхний:", "Нижний:"};
    for (int i = 0; i < 4; ++i) {
        FBorders[i] = Spin(0, 300);
        bf->addRow(names[i], FBorders[i]);
        connect(FBorders[i], &QSpinBox::valueChanged, this,
                Guard([this, set = kBorderSetters[i]](int w) { (Property().*set)(w); }));
    }
    v->addWidget(borders);
    v->addStretch();
    FPages->addTab(page, "Дополнительно");
    connect(FCrossEnable, &QCheckBox::clicked, this, [this](bool on) { Property().SetCrossEnable(on); });
    connect(FCrossWidth, &QSpinBox::valueChanged, this,
            Guard([this](int w) { Property().SetCrossWidth(uint16_t(w)); }));
}

void TKVChartSettings::BuildSeriesPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(4);
    v->addWidget(Help(6));
    // The add and delete buttons beside the list: the page keeps room for the series' two
    // groups.
    auto* add = new QPushButton("Добавить");
    auto* remove = new QPushButton("Удалить");
    auto* tags = new QGroupBox("Теги");
    auto* tv = new QHBoxLayout(tags);
    tv->setContentsMargins(6, 2, 6, 2);
    FSeriesList = new QListWidget;
    FSeriesList->setMaximumHeight(46);
    tv->addWidget(FSeriesList, 1);
    tv->addWidget(add, 0, Qt::AlignTop);
    tv->addWidget(remove, 0, Qt::AlignTop);
    v->addWidget(tags);
    auto* params = new QGroupBox("Параметры графиков");
    auto* pv = new QVBoxLayout(params);
    pv->setContentsMargins(6, 4, 6, 4);
    pv->setSpacing(2);
    auto* general = new QGroupBox("Общая информация о серии");
    auto* look = new QGroupBox("Внешний вид серии");
    pv->addWidget(general);
    pv->addWidget(look);
    // Name and id, colour and width share rows: the page keeps room for its help text.
    auto* gf = new QGridLayout(general);
    auto* lf = new QGridLayout(look);
    for (QGridLayout* grid : {gf, lf}) {
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setVerticalSpacing(2);
    }
    FSeriesName = new QLineEdit;
    FSeriesName->setReadOnly(true);
    FSeriesId = new QLineEdit;
    FSeriesId->setReadOnly(true);
    FSeriesId->setFixedWidth(60);
    FSeriesCaption = new QLineEdit;
    FSeriesWidth = Spin(1, 10);
    FSeriesWidth->setFixedWidth(60);
    FSeriesEnable = new QCheckBox("Активная серия");
    QWidget* colour = ColourRow(
        [this] {
            const KV_Series::TKVSeries* s = SelectedSeries();
            return s ? s->Color : Canvas::clBlack;
        },
        [this](Canvas::TColor c) {
            if (KV_Series::TKVSeries* s = SelectedSeries())
                s->SetColor(c);
        });
    colour->findChild<QLabel*>()->setFixedWidth(36);
    gf->addWidget(new QLabel("Имя серии:"), 0, 0);
    gf->addWidget(FSeriesName, 0, 1);
    gf->addWidget(new QLabel("ID:"), 0, 2);
    gf->addWidget(FSeriesId, 0, 3);
    gf->addWidget(new QLabel("Заголовок:"), 1, 0);
    gf->addWidget(FSeriesCaption, 1, 1, 1, 3);
    lf->addWidget(new QLabel("Цвет линии:"), 0, 0);
    lf->addWidget(colour, 0, 1);
    lf->addWidget(new QLabel("Толщина линии:"), 0, 2);
    lf->addWidget(FSeriesWidth, 0, 3);
    lf->addWidget(FSeriesEnable, 1, 0, 1, 4);
    v->addWidget(params);
    FPages->addTab(page, "Переменные");
    connect(add, &QPushButton::clicked, this, [this] { AddSeries(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSeries(); });
    connect(FSeriesList, &QListWidget::currentRowChanged, this, Guard([this](int) { ShowSeries(); }));
    connect(FSeriesCaption, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (KV_Series::TKVSeries* s = SelectedSeries())
            s->SetCaption(t.toStdString());
    });
    connect(FSeriesWidth, &QSpinBox::valueChanged, this, Guard([this](int w) {
                if (KV_Series::TKVSeries* s = SelectedSeries())
                    s->SetWidth(uint16_t(w));
            }));
    connect(FSeriesEnable, &QCheckBox::clicked, this, [this](bool on) {
        if (KV_Series::TKVSeries* s = SelectedSeries())
            s->SetEnabled(on);
    });
}

void TKVChartSettings::EnableBackgroundGradient(bool gradient)
{
    FBkGndSecondRow->setEnabled(gradient);
    FGradDirection->setEnabled(gradient);
}

void TKVChartSettings::EnablePlotFill(bool transparent, bool gradient)
{
    FGradientChart->setEnabled(!transparent);
    FChartFirstButton->setEnabled(!transparent);
    FChartSecondButton->setEnabled(!transparent && gradient);
    FChartGradDirection->setEnabled(!transparent && gradient);
}

void TKVChartSettings::FillControls()
{
    FFilling = true;
    PKVChart::TKVChartProperty& p = Property();
    FGradientBkGnd->setChecked(p.FGradientBkGnd);
    EnableBackgroundGradient(p.FGradientBkGnd);
    FFillMode->setCurrentIndex(p.FTileBackGround ? 1 : 0);
    FFillPanel->setVisible(!p.FTileBackGround);
    FTilePanel->setVisible(p.FTileBackGround);
    if (p.TileBitmap())
        FTileImage->setPixmap(QPixmap::fromImage(p.TileBitmap()->Image()));
    else
        FTileImage->clear();
    FGradDirection->setCurrentIndex(p.BkGndDirection);
    // As the gradient box's click does: tiling is the opposite of the gradient.
    p.FTileBackGround = !p.FGradientBkGnd;

    FAxis[0]->setChecked(p.FLeftAxis);
    FAxis[1]->setChecked(p.FRightAxis);
    FAxis[2]->setChecked(p.FBottomAxis);
    FAxis[3]->setChecked(p.FTopAxis);
    FAxisWidth->setValue(p.FAxisWidth);
    FGrid->setChecked(p.FDrawGrid);
    FSubGrid->setChecked(p.FDrawSubGrid);
    FFrequencyX->setValue(p.FFrequencyXAxis);
    FFrequencyY->setValue(p.FFrequencyYAxis);

    FRanks[0]->setChecked(p.FDrawTopRank);
    FRanks[1]->setChecked(p.FDrawBottomRank);
    FRanks[2]->setChecked(p.FDrawRightRank);
    FRanks[3]->setChecked(p.FDrawLeftRank);
    FYScaleMode->setCurrentIndex(p.FYScalingMode <= 2 ? p.FYScalingMode : 0);
    FYLimit->setValue(p.FLimitYPercentValue);
    FYLimit->setEnabled(p.FYScalingMode == 2);
    FInvertedX->setChecked(p.FXAxisStyle == 1);
    if (std::find(std::begin(kWindows), std::end(kWindows), p.FShowLastSec) == std::end(kWindows))
        p.FShowLastSec = 30;
    FShowLastSec->setCurrentIndex(int(std::find(std::begin(kWindows), std::end(kWindows), p.FShowLastSec) - kWindows));
    ShowFont(FRanksFont, p.FRanksFont);
    FXValueType->setCurrentIndex(p.Series().XValueType == 1 ? 1 : 0);
    FXDigits->setValue(p.FXDigitCount);
    FYDigits->setValue(p.FYDigitCount);

    FCrossWidth->setValue(p.FCrossWidth);
    FCrossEnable->setChecked(p.FCrossEnable);
    FBorders[0]->setValue(p.FBorderLeftWidth);
    FBorders[1]->setValue(p.FBorderRightWidth);
    FBorders[2]->setValue(p.FBorderTopWidth);
    FBorders[3]->setValue(p.FBorderBottomtWidth);

    FChartFillMode->setCurrentIndex(p.FChartBkGndTransparent ? 1 : 0);
    FGradientChart->setChecked(p.FGradientChart);
    EnablePlotFill(p.FChartBkGndTransparent, p.FGradientChart);
    FChartGradDirection->setCurrentIndex(p.ChartGradDirection);

    FTimerFreq->setValue(p.Series().RepeatInterval);
    FActiveTimer->setChecked(p.FContinuousTime);

    FLegendPosition->setCurrentIndex(LegendItemOfPosition(p.FLegendPosition));
    FActiveLegend->setChecked(p.FActiveLegend);
    FLegendFrameWidth->setValue(p.FLegendFrameWidth);
    ShowFont(FLegendFont, p.FLegendFont);

    FChartCaption->setText(QString::fromStdString(p.FChartCaption));
    ShowFont(FChartCaptionFont, p.FChartCaptionFont);
    for (const auto& refresh : FPanelRefresh)
        refresh();

    KV_Series::TKVSeriesManager& m = p.Series();
    if (m.Count() > 0) {
        FSeriesList->clear();
        for (int32_t i = 0; i < m.Count(); ++i) {
            AddPreviewData(m.GetSeries(i));
            FSeriesList->addItem(QString::fromStdString(m.GetSeries(i)->Name));
        }
        FSeriesList->setCurrentRow(FSeriesList->count() - 1);
    }
    FFilling = false;
    ShowSeries();
    FDraw->Chart()->update();
}

void TKVChartSettings::AddPreviewData(KV_Series::TKVSeries* series)
{
    KV_Series::TKVSeriesManager& m = Property().Series();
    DateTime::TDateTime t = m.Now();
    if (m.Count() > 1 && m.GetSeries(0)->Count() > 0)
        t = m.GetSeries(0)->Item(0).Time;
    for (int i = 0; i < 61; ++i, t -= 4 * kSecond)
        m.AddPoint(series, t, std::round(double(std::rand()) / RAND_MAX * series->RangeMax));
}

KV_Series::TKVSeries* TKVChartSettings::SelectedSeries() const
{
    const QListWidgetItem* item = FSeriesList->currentItem();
    return item ? FDraw->GetProperty()->Series().FindByName(item->text().toStdString()) : nullptr;
}

void TKVChartSettings::ShowSeries()
{
    const KV_Series::TKVSeries* s = SelectedSeries();
    if (!s)
        return;
    FFilling = true;
    FSeriesName->setText(QString::fromStdString(s->Name));
    FSeriesId->setText(QString::number(s->Id));
    FSeriesCaption->setText(QString::fromStdString(s->Caption));
    FSeriesWidth->setValue(s->Width);
    FSeriesEnable->setChecked(s->Enabled);
    FFilling = false;
    for (const auto& refresh : FPanelRefresh)
        refresh();
}

void TKVChartSettings::AddSeries()
{
    // The picker and the messages show over this form.
    const Win::HWND window = WidgetWindow::HandleOf(this);
    char name[301] = {};
    if (VLNavigatorDialog(window, name) == 0)
        return;
    CoreRecords::TVariableInfo info{};
    int32_t unused = 0;
    if (VLGetVariableInfoByName(name, &unused, &info) != 0) {
        Lib_Init::ShowErrorMessage(window, "Error", "Error tag value");
        return;
    }
    const std::string tag = FixedText::ReadZ(info.Name, sizeof info.Name);
    KV_Series::TKVSeries* series = Property().Series().AddSeries(tag);
    if (!series) {
        Lib_Init::ShowErrorMessage(window, "Error", "Error series name. Name must be unique.");
        return;
    }
    series->SetCaption(FixedText::ReadZ(info.Description, sizeof info.Description));
    AddPreviewData(series);
    FSeriesList->addItem(QString::fromStdString(tag));
    FSeriesList->setCurrentRow(FSeriesList->count() - 1);
    ShowSeries();
}

void TKVChartSettings::DeleteSeries()
{
    if (FSeriesList->count() == 0)
        return;
    const int selected = FSeriesList->currentRow();
    int next = -1;
    if (FSeriesList->count() >= 2)
        next = selected <= 0 ? 0 : selected - 1;
    KV_Series::TKVSeries* s = SelectedSeries();
    FFilling = true;
    Property().Series().RemoveSeries(s);
    delete FSeriesList->takeItem(selected);
    FSeriesList->setCurrentRow(next);
    FFilling = false;
    if (FSeriesList->count() == 0) {
        FSeriesName->clear();
        FSeriesId->clear();
        FSeriesCaption->clear();
        FSeriesEnable->setChecked(false);
        return;
    }
    ShowSeries();
}

bool TKVChartSettings::LoadSettings(const std::string& text)
{
    FFormCaption->setText(
        QString::fromStdString(Lib_Init::ReadParamString(text, "Window Settings", "Caption", "График...")));
    if (!Property().SetSettingsText(text))
        return false;
    FillControls();
    return true;
}

std::string TKVChartSettings::BuildText() const
{
    IniText::TIniText ini;
    ini.WriteString("Window Settings", "Caption", FFormCaption->text().toStdString());
    return ini.GetText() + FDraw->GetProperty()->GetSettingsText();
}

int32_t ShowChartSettings(QWidget* owner, std::string& paramText)
{
    if (!HostUi::Ui().MayShowWindows())
        return ExtFrame::kCancelled;
    TKVChartSettings dialog(owner);
    dialog.LoadSettings(paramText);
    if (!HostUi::Ui().RunDialog(dialog))
        return ExtFrame::kCancelled;
    paramText = dialog.BuildText();
    return ExtFrame::kOk;
}

}  // namespace ChartSettingsForm
