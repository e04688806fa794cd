/*
 * Fetches archived values for a list of tags over a time range and draws them as one line per tag.
 * ReadParams parses the parameter text; LoadTags then gives tag i row i of the list, storage i and
 * series i, and the rest of the code relies on that shared index. Request clears the storages and
 * asks the archive, whose values come back one by one through TrendFormArchiveCallback and
 * Receive; ShowResult then copies the storages into the chart. Zoom and paging both work by
 * setting limits on the bottom axis, and UndoZoom resets them together.
 */
#include "trends/archive/GraphViewWindow.h"
#include "core/HostUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "core/MsgBoxes.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/extframe/ExtFrame.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"
#include "platform/format/NumFmt.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"
#include "trends/archive/LibIntervalDialog.h"

namespace GraphViewWindow {

const char* const kDefaultCaption = "Графическое представление информации";

namespace {

// The archive's callback has no argument that names a window, so the receiver is kept here. The
// two-argument constructor sets it and the destructor clears it; while it is null, the callback
// answers 0.
TTrendViewForm* gOpenWindow = nullptr;

constexpr double kMinute = 1.0 / 1440;
constexpr double kHour = 1.0 / 24;

const Canvas::TColor kSeriesColours[kSeries] = {Canvas::clRed,    Canvas::clGreen, Canvas::clYellow, Canvas::clBlue,
                                                Canvas::clPurple, 0x808040,        Canvas::clOlive,  Canvas::clLime};

QString CssColour(Canvas::TColor c)
{
    return Canvas::ToQColor(c).name();
}

// The "Цвет" column: on the list's background, inset by 2 pixels, the colour of the
// series whose number the row shows; nothing for a number of no series.
class TColourColumn : public QStyledItemDelegate {
public:
    TColourColumn(Chart::TChart& chart, QObject* parent) : QStyledItemDelegate(parent), FChart(chart) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->fillRect(option.rect, option.palette.base());
        bool ok = false;
        // The cell holds the series number as text, written by LoadTags. An empty or non-numeric
        // cell makes ok false and leaves just the background, and the upper bound keeps the index
        // inside the series the chart really has.
        const int series = index.data().toString().toInt(&ok);
        if (ok && series >= 0 && series < std::min(kSeries, FChart.SeriesCount()))
            painter->fillRect(option.rect.adjusted(2, 2, -2, -2), Canvas::ToQColor(FChart.Series(series).SeriesColor));
    }

private:
    Chart::TChart& FChart;
};

QPushButton* Tool(const QString& text, const QString& hint, bool checkable = false)
{
    auto* b = new QPushButton(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    // Never narrower than its text.
    b->setMinimumWidth(std::max(30, b->fontMetrics().horizontalAdvance(text) + 16));
    return b;
}

}  // namespace

// Missing keys fall back to the defaults given here: Range 0, both Y options off and no tags. The
// tag numbers must have no gap: with Tag1 and Tag3 but no Tag2, the list ends after Tag1.
TTrendParams ReadParams(const std::string& text)
{
    TTrendParams p;
    p.Caption = Lib_Init::ReadParamString(text, "Common", "Caption", kDefaultCaption);
    p.Color = Lib_Init::ReadParamInteger(text, "Common", "Color", kDefaultColor);
    p.Range = Lib_Init::ReadParamInteger(text, "Common", "Range", 0);
    p.AutomaticY = Lib_Init::ReadParamBool(text, "Common", "Automatic Y", false);
    p.NormalizationY = Lib_Init::ReadParamBool(text, "Common", "Normalization Y", false);
    // Tags until the first missing or blank key; a parameter text is at most a few
    // kilobytes, so the walk is bounded by the text itself.
    for (int i = 1;; ++i) {
        const std::string name = StrUtils::Trim(Lib_Init::ReadParamString(text, "Tags", "Tag" + std::to_string(i), ""));
        if (name.empty())
            break;
        p.Tags.push_back(name);
    }
    return p;
}

// Gives a length in days. Set 0 is minutes, 1 hours and 2 days, so set 0 with button 1 gives
// 20/1440 of a day; another set falls back to 1, 12 and 24 hours, which match the button texts
// BuildTagRow starts with. The button is used as an index unchecked and must be 0 to 2.
double PresetLength(int set, int button)
{
    static const double lengths[3][3] = {
        {10 * kMinute, 20 * kMinute, 30 * kMinute}, {1 * kHour, 6 * kHour, 12 * kHour}, {1, 7, 31}};
    if (set < 0 || set > 2)
        return std::array<double, 3>{1 * kHour, 12 * kHour, 24 * kHour}[button];
    return lengths[set][button];
}

uint8_t TrendFormArchiveCallback(DBDateUtils::TArchiveValue value)
{
    if (!gOpenWindow)
        return 0;
    gOpenWindow->Receive(value);
    return 1;
}

void ReportSaved(Win::HWND owner, bool saved)
{
    if (saved)
        Lib_Init::ShowInfoMessage(owner, "Информация",
                                  "Данные всех активных серий успешно сохранены во внешнем файле.");
    else
        Lib_Init::ShowErrorMessage(owner, "Ошибка",
                                   "Ошибка записи данных. Возможно на диске недостаточно свободного места.");
}

// Leaves the building to the other constructor and then turns the result into a dialog of its own,
// overriding the window flags and FFirstShow set there. Registering in gOpenWindow has to come
// before the first request, because the callback finds the window only through it.
TTrendViewForm::TTrendViewForm(QWidget* owner, const std::string& paramText)
    : TTrendViewForm(owner, paramText, TAsFrame{})
{
    gOpenWindow = this;
    setWindowFlags(Qt::Dialog);
    FFirstShow = true;
    FBack->hide();
    // The first request runs once the window shows: until it ends there is nothing to draw.
    ShowView(TView::Loading);
}

TTrendViewForm::TTrendViewForm(QWidget* parent, const std::string& paramText, TAsFrame)
    : QDialog(parent), FParams(ReadParams(paramText)), FStart(DateTime::Now()), FEnd(FStart)
{
    // A window of its own for the archive's requests; it answers no message. The boxes and
    // dialogs the window opens show over it through the same handle.
    FHandle = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) -> Win::LRESULT { return 0; });
    WidgetWindow::Bind(FHandle, this);
    setWindowFlags(Qt::Widget);
    FFirstShow = false;
    setWindowTitle("Графики...");
    resize(900, 640);
    Build();

    Chart::TChart& chart = FChart->Chart();
    chart.Title.Text = {FParams.Caption};
    chart.Color = FParams.Color;
    chart.BackWall.Color = FParams.Color;
    FNoData->setStyleSheet(QString("background: %1;").arg(CssColour(FParams.Color)));
    FLoading->setStyleSheet(FNoData->styleSheet());

    static const char* const units[] = {"минуты", "часы", "дни"};
    static const char* const labels[3][3] = {{"10", "20", "30"}, {"1", "6", "12"}, {"1", "7", "31"}};
    if (FParams.Range >= 0 && FParams.Range <= 2) {
        FUnit->setText(units[FParams.Range]);
        for (int i = 0; i < 3; ++i)
            FPresets[i]->setText(labels[FParams.Range][i]);
    }
    FPresets[0]->setChecked(true);
    // LoadTags must run before the left axis is set below, since it gathers FAxisMin and FAxisMax,
    // and after Build, since its check marks switch series on and off through the itemChanged
    // handler.
    LoadTags();
    ApplyPreset(0);
    if (FTagList->topLevelItemCount() > 0)
        FTagList->setCurrentItem(FTagList->topLevelItem(0));
    SelectRow();

    // Automatic Y wins over normalization for the axis, though ShowResult still converts the
    // values when both are on. Normalized values are percentages, hence 0 to 100. Otherwise the
    // axis takes the limits LoadTags gathered, and equal limits are widened by 1: 5 and 5 give 5
    // to 6.
    if (FParams.AutomaticY) {
        chart.LeftAxis.Automatic = true;
    } else if (FParams.NormalizationY) {
        chart.LeftAxis.SetMinMax(0, 100);
    } else {
        chart.LeftAxis.SetMinMax(FAxisMin, FAxisMax > FAxisMin ? FAxisMax : FAxisMin + 1);
    }
    F3D->setChecked(chart.View3D);
    // Needed even after setChecked: if the button already has that state, toggled is not emitted
    // and its handler does not set the depth box.
    FDepth->setEnabled(chart.View3D);
}

TTrendViewForm::~TTrendViewForm()
{
    // A later window may have registered itself in the meantime; its registration must survive the
    // end of this one.
    if (gOpenWindow == this)
        gOpenWindow = nullptr;
    Win::DestroyWindowHandle(FHandle);
}

// The order matters. BuildChartArea attaches the colour delegate to FTagList, so the tag row comes
// first. ConnectTools comes last because it needs the widgets of all three steps, and because the
// starting values set while building would otherwise run handlers such as the one of
// FPointsPerPage, which changes the paging.
void TTrendViewForm::Build()
{
    auto* layout = new QVBoxLayout(this);
    BuildTagRow(layout);
    BuildTools(layout);
    BuildChartArea(layout);
    ConnectTools();
}

void TTrendViewForm::BuildTagRow(QVBoxLayout* layout)
{
    auto* top = new QHBoxLayout;
    FTagList = new QTreeWidget;
    FTagList->setColumnCount(5);
    FTagList->setHeaderLabels({"", "Тег", "Описание", "Данные", "Цвет"});
    FTagList->setColumnWidth(0, 24);
    FTagList->setColumnWidth(1, 110);
    FTagList->setColumnWidth(2, 240);
    FTagList->setColumnWidth(3, 60);
    FTagList->setRootIsDecorated(false);
    FTagList->setMaximumHeight(130);
    top->addWidget(FTagList, 1);

    auto* range = new QGroupBox(" Диапазон ");
    auto* rg = new QGridLayout(range);
    FUnit = new QLabel("часа");
    rg->addWidget(FUnit, 0, 0, 1, 3);
    static const char* const defaults[] = {"1", "12", "24"};
    for (int i = 0; i < 3; ++i) {
        FPresets[i] = Tool(defaults[i], {}, true);
        rg->addWidget(FPresets[i], 1, i);
        // A click flips a checkable button, so the pressed state is set anew for all three; this
        // also keeps the active preset down when it is clicked again. Only the range changes here:
        // data is fetched when the refresh button calls Request.
        connect(FPresets[i], &QPushButton::clicked, this, [this, i] {
            for (int k = 0; k < 3; ++k)
                FPresets[k]->setChecked(k == i);
            ApplyPreset(i);
        });
    }
    auto* free = Tool("...", "Произвольная выборка данных...");
    auto* refresh = new QPushButton("Обновить...");
    rg->addWidget(free, 2, 0);
    rg->addWidget(refresh, 2, 1, 1, 2);
    top->addWidget(range);
    connect(free, &QPushButton::clicked, this, [this] {
        LibIntervalDialog::TRange r{FStart, FEnd};
        if (!LibIntervalDialog::ShowIntervalDialog(FHandle, r))
            return;
        for (QPushButton* b : FPresets)
            b->setChecked(false);
        SetRange(r.first, r.second);
    });
    connect(refresh, &QPushButton::clicked, this, [this] { Request(); });
    layout->addLayout(top);
}

void TTrendViewForm::BuildTools(QVBoxLayout* layout)
{
    // The tools in two rows, so that the window keeps the size its parameter text gives.
    auto* view = new QGroupBox(" Представление ");
    auto* vl = new QVBoxLayout(view);
    auto* firstRow = new QHBoxLayout;
    auto* secondRow = new QHBoxLayout;
    vl->addLayout(firstRow);
    vl->addLayout(secondRow);
    FColour = new QComboBox;
    for (Canvas::TColor c : kSeriesColours) {
        QPixmap swatch(16, 12);
        swatch.fill(Canvas::ToQColor(c));
        FColour->addItem(QIcon(swatch), {}, c);
    }
    FColour->setToolTip("Цвет линии");
    FStepDown = Tool("▁▔", "Выравнивание графика снизу", true);
    FStepUp = Tool("▔▁", "Выравнивание графика сверху", true);
    FDirect = Tool("╱", "Прямое соединение точек", true);
    FPoints = Tool("•", "Показать точки в узлах графика", true);
    FMarks = Tool("M", {}, true);
    FScale = Tool("S", "Масштабировать весь диапазон в экран", true);
    FScale->setChecked(true);
    F3D = Tool("3D", "3D представление ", true);
    FDepth = new QSpinBox;
    FDepth->setRange(1, 100);
    FDepth->setValue(10);
    FWidth = new QSpinBox;
    FWidth->setRange(1, 5);
    FPointsPerPage = new QSpinBox;
    FPointsPerPage->setRange(10, 5000);
    FPointsPerPage->setValue(30);
    static const char* const pages[] = {"|◀", "◀", "▶", "▶|"};
    for (QWidget* w :
         std::initializer_list<QWidget*>{FColour, FStepDown, FStepUp, FDirect, FPoints, FMarks, FScale, F3D, FDepth})
        firstRow->addWidget(w);
    firstRow->addWidget(new QLabel("Толщина линии:"));
    firstRow->addWidget(FWidth);
    firstRow->addStretch();
    secondRow->addWidget(new QLabel("Точек/лист:"));
    secondRow->addWidget(FPointsPerPage);
    for (int i = 0; i < 4; ++i) {
        FPages[i] = Tool(pages[i], {});
        FPages[i]->setEnabled(false);
        secondRow->addWidget(FPages[i]);
        connect(FPages[i], &QPushButton::clicked, this, [this, i] { GoToPage(i); });
    }
    auto* zoomIn = Tool("+", {});
    auto* zoomOut = Tool("-", {});
    FUndoZoom = Tool("---", "Восстановить масштаб изображения");
    FUndoZoom->setEnabled(false);
    auto* print = Tool("Печать", "Печать данных на принтере по умолчанию");
    auto* save = Tool("Сохранить", "Сохранить данные в файл");
    for (QWidget* w : std::initializer_list<QWidget*>{zoomIn, zoomOut, FUndoZoom, print, save})
        secondRow->addWidget(w);
    secondRow->addStretch();
    layout->addWidget(view);
    connect(zoomIn, &QPushButton::clicked, this, [this] { ZoomBy(1.2); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { ZoomBy(0.8); });
    connect(FUndoZoom, &QPushButton::clicked, this, [this] { UndoZoom(); });
    connect(print, &QPushButton::clicked, this,
            [this] { ChartPrint::PrintChart(FChart->Chart(), FChart->size(), PrintTarget); });
    connect(save, &QPushButton::clicked, this, [this] {
        DialogKit::TFilePick pick;
        pick.Title = "Сохранить данные как...";
        pick.Filter =
            "Текстовый файл (*.txt);;Точечный рисунок (*.bmp);;Windows metafile (*.wmf);;Расширенный метафайл (*.emf)";
        pick.Save = true;
        QString filter;
        QString name = QString::fromStdString(DialogKit::PickFile(this, pick, &filter));
        if (name.isEmpty())
            return;
        // Takes the dot and three letters after the star: "Текстовый файл (*.txt)" gives ".txt".
        // SaveToFile picks the format by the extension, so it is appended when the chosen name
        // lacks it: "data" becomes "data.txt". With an empty filter ext is empty too and the name
        // stays as it is.
        const QString ext = filter.mid(filter.indexOf("*.") + 1, 4);
        if (!name.endsWith(ext, Qt::CaseInsensitive))
            name += ext;
        ReportSaved(FHandle, SaveToFile(name.toStdString()));
    });
}

void TTrendViewForm::BuildChartArea(QVBoxLayout* layout)
{
    FChart = new Chart::TChartControl;
    FBand = new QRubberBand(QRubberBand::Rectangle, FChart);
    FChart->installEventFilter(this);
    FNoData = new QLabel("Данные о затребованных тегах в архиве отсутствуют или недоступны");
    FNoData->setAlignment(Qt::AlignCenter);
    FNoData->hide();
    FLoading = new QLabel("Загрузка данных…");
    FLoading->setAlignment(Qt::AlignCenter);
    FLoading->hide();
    layout->addWidget(FChart, 1);
    layout->addWidget(FNoData, 1);
    layout->addWidget(FLoading, 1);
    auto* bottom = new QHBoxLayout;
    FStrip = new QLabel;
    QFont bold = FStrip->font();
    bold.setBold(true);
    FStrip->setFont(bold);
    auto* close = new QPushButton("Закрыть");
    FBack = new QPushButton("Выбор");
    bottom->addWidget(FStrip, 1);
    bottom->addWidget(FBack);
    bottom->addWidget(close);
    connect(FBack, &QPushButton::clicked, this, [this] {
        if (FOnBack)
            FOnBack();
    });
    layout->addLayout(bottom);

    Chart::TChart& chart = FChart->Chart();
    chart.Legend.Visible = false;
    chart.BottomAxis.DateTimeFormat = "dd.MM.yy  hh.mm.ss";
    for (int i = 0; i < kSeries; ++i) {
        Chart::TLineSeries& s = chart.AddSeries();
        s.SeriesColor = kSeriesColours[i];
        s.Stairs = true;
        s.XDateTime = true;
    }
    FTagList->setItemDelegateForColumn(4, new TColourColumn(chart, FTagList));
    // Date over time: the first blank of a label becomes a line break.
    chart.OnGetAxisLabel = [](const Chart::TChartAxis& axis, int32_t, int32_t, std::string& text) {
        if (!axis.Horizontal())
            return;
        if (const size_t blank = text.find(' '); blank != std::string::npos)
            text[blank] = '\n';
    };

    connect(close, &QPushButton::clicked, this, [this] {
        ShowStrip("Завершение связи с сервером данных", Canvas::clBlack);
        if (FOnClose)
            FOnClose();
        else
            reject();
    });
}

void TTrendViewForm::ConnectTools()
{
    connect(FTagList, &QTreeWidget::currentItemChanged, this, [this] { SelectRow(); });
    connect(FTagList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const int row = FTagList->indexOfTopLevelItem(item);
        // itemChanged also fires when texts are set, for example the counts ShowResult writes to
        // column 3, so only the check box column counts. Rows from kSeries on have no series to
        // switch.
        if (column == 0 && row >= 0 && row < kSeries) {
            FChart->Chart().Series(row).Active = item->checkState(0) == Qt::Checked;
            FChart->Chart().Changed();
        }
    });
    // The three style buttons act as one choice: stairs false means direct, and inverted tells the
    // two step forms apart. They are connected to clicked, not toggled, so the setChecked calls
    // here and in SelectRow do not come back into this lambda.
    auto stepStyle = [this](bool stairs, bool inverted) {
        if (Chart::TLineSeries* s = SelectedSeries()) {
            s->Stairs = stairs;
            s->InvertedStairs = inverted;
            FChart->Chart().Changed();
        }
        FStepDown->setChecked(stairs && !inverted);
        FStepUp->setChecked(stairs && inverted);
        FDirect->setChecked(!stairs);
    };
    connect(FStepDown, &QPushButton::clicked, this, [stepStyle] { stepStyle(true, false); });
    connect(FStepUp, &QPushButton::clicked, this, [stepStyle] { stepStyle(true, true); });
    connect(FDirect, &QPushButton::clicked, this, [stepStyle] { stepStyle(false, false); });
    // toggled also fires when SelectRow shows another row's state; the handler then writes back
    // the value just read from that same series, which changes nothing.
    connect(FPoints, &QPushButton::toggled, this, [this](bool on) {
        if (Chart::TLineSeries* s = SelectedSeries()) {
            s->Pointer.Visible = on;
            FChart->Chart().Changed();
        }
    });
    connect(FMarks, &QPushButton::toggled, this, [this](bool on) {
        if (Chart::TLineSeries* s = SelectedSeries()) {
            s->Marks.Visible = on;
            FChart->Chart().Changed();
        }
    });
    connect(FColour, &QComboBox::activated, this, [this] {
        if (Chart::TLineSeries* s = SelectedSeries()) {
            s->SeriesColor = FColour->currentData().toInt();
            FChart->Chart().Changed();
            // The colour is not stored in the list's items, so the list would not repaint its
            // colour column by itself.
            FTagList->viewport()->update();
            SelectRow();
        }
    });
    connect(FWidth, &QSpinBox::valueChanged, this, [this](int w) {
        if (Chart::TLineSeries* s = SelectedSeries()) {
            s->LinePen.Width = w;
            FChart->Chart().Changed();
        }
    });
    connect(F3D, &QPushButton::toggled, this, [this](bool on) {
        FChart->Chart().View3D = on;
        FChart->Chart().Chart3DPercent = FDepth->value();
        FDepth->setEnabled(on);
        FChart->Chart().Changed();
    });
    connect(FDepth, &QSpinBox::valueChanged, this, [this](int d) {
        FChart->Chart().Chart3DPercent = d;
        FChart->Chart().Changed();
    });
    // 0 points per page means no paging to PageCount and ApplyPaging. UndoZoom also sets FPage to
    // 0, so switching the mode starts at the first page.
    connect(FScale, &QPushButton::toggled, this, [this](bool down) {
        UndoZoom();
        FMaxPointsPerPage = down ? 0 : kDefaultPointsPerPage;
        UpdatePages();
    });
    connect(FPointsPerPage, &QSpinBox::valueChanged, this, [this](int points) {
        FMaxPointsPerPage = points;
        UpdatePages();
    });
}

// Fills the list, the id holder, the storages and the left axis limits from FParams.Tags. A tag
// the directory does not know still takes its row and a storage with id -1, which keeps row,
// storage and series numbers equal, but its id is not put into the request. Tags from kSeries on
// get a row but no storage.
void TTrendViewForm::LoadTags()
{
    FTagList->clear();
    FHolder.ClearIds();
    bool first = true;
    for (size_t i = 0; i < FParams.Tags.size(); ++i) {
        auto* item = new QTreeWidgetItem(FTagList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        DBDateUtils::TTagInfo info;
        const bool found = DBDateUtils::TagInfoByName(FParams.Tags[i], info);
        int32_t id = -1;
        if (found) {
            id = static_cast<int32_t>(info.Id);
            item->setText(1, QString::fromStdString(FParams.Tags[i]));
            item->setText(2, QString::fromStdString(FixedText::ReadZ(info.Description)));
            item->setText(3, "0");
            item->setText(4, QString::number(i));
            item->setCheckState(0, Qt::Checked);
            FHolder.AddId(id);
            // The limits grow to cover each further tag found: 0 to 100 followed by -50 to 80
            // gives -50 to 100.
            if (first) {
                FAxisMin = static_cast<float>(info.Min);
                FAxisMax = static_cast<float>(info.Max);
            } else {
                FAxisMin = std::min(FAxisMin, static_cast<float>(info.Min));
                FAxisMax = std::max(FAxisMax, static_cast<float>(info.Max));
            }
        } else {
            item->setText(1, "----");
            item->setText(2, "Не верное значение тега");
            item->setText(3, "0");
            item->setText(4, "0");
            item->setCheckState(0, Qt::Unchecked);
            std::memset(&info, 0, sizeof info);
        }
        first = false;
        if (i < kSeries)
            FStorages[i] = std::make_unique<DBDateUtils::TTagValueStorage>(id, info);
    }
}

// Replaces the tags and the range of a window that is already built, then requests at once. The
// old storages are dropped first because LoadTags fills only as many slots as there are tags:
// going from five tags to two would otherwise leave the old ones in slots 2 to 4.
bool TTrendViewForm::LoadAndRequest(const std::vector<DBDateUtils::TTagInfo>& tags, DateTime::TDateTime start,
                                    DateTime::TDateTime end)
{
    for (auto& s : FStorages)
        s.reset();
    Chart::TChart& chart = FChart->Chart();
    for (int i = 0; i < kSeries; ++i)
        chart.Series(i).Clear();
    FParams.AutomaticY = false;
    FParams.NormalizationY = false;
    FParams.Tags.clear();
    for (const DBDateUtils::TTagInfo& t : tags)
        FParams.Tags.push_back(FixedText::ReadZ(t.Name));
    SetRange(start, end);
    // With an empty tag list LoadTags leaves the limits alone; the zeros then give an axis of 0 to
    // 1.
    FAxisMin = FAxisMax = 0;
    FTagList->blockSignals(true);
    LoadTags();
    FTagList->blockSignals(false);
    if (FTagList->topLevelItemCount() > 0)
        FTagList->setCurrentItem(FTagList->topLevelItem(0));
    SelectRow();
    chart.LeftAxis.SetMinMax(FAxisMin, FAxisMax > FAxisMin ? FAxisMax : FAxisMin + 1);
    FSavedLeft.Saved = false;  // the new tags' axis stays when the zoom is undone
    Request();
    return true;
}

void TTrendViewForm::ShowStrip(const std::string& text, Canvas::TColor colour)
{
    FStrip->setText(QString::fromStdString(text));
    FStrip->setStyleSheet(QString("color: %1;").arg(CssColour(colour)));
}

// The end is the moment of the call, so choosing the same preset later moves the range forward,
// while a refresh without a click repeats the stored range.
void TTrendViewForm::ApplyPreset(int button)
{
    FEnd = DateTime::Now();
    FStart = FEnd - PresetLength(FParams.Range, button);
    ShowStrip("Диапазон выборки " + Lib_Init::DateRangeToText({FStart, FEnd}), Canvas::clBlack);
}

void TTrendViewForm::SetRange(DateTime::TDateTime start, DateTime::TDateTime end)
{
    // Taken as it stands, backwards too: the archive answers such a range with nothing.
    FStart = start;
    FEnd = end;
    ShowStrip("Диапазон выборки " + Lib_Init::DateRangeToText({FStart, FEnd}), Canvas::clBlack);
}

void TTrendViewForm::Receive(const DBDateUtils::TArchiveValue& value)
{
    DBDateUtils::TTagValueStorage* storage = DBDateUtils::StorageFor(FStorages, value.Id);
    if (!storage)
        return;
    storage->AddValue(value);
    const auto& values = storage->Values();
    ShowStrip("Обработан диапазон: " + DateTime::DateTimeToStr(values.front().Time) + " - " +
                  DateTime::DateTimeToStr(values.back().Time),
              Canvas::clYellow);
    // Pending events are handled here so that the strip can repaint while values are still coming
    // in. This also lets clicks through, so Request can be called again before it has ended;
    // FGuard stands in front of it for that case.
    QCoreApplication::processEvents();
}

// Returns true only when the archive request succeeded and ShowResult ran. The storages are
// emptied before the call so that values of an earlier request do not mix with the new ones. If
// FGuard does not run the lambda, storages and view stay as they were.
bool TTrendViewForm::Request()
{
    bool done = false;
    const TView before = FView;
    const bool ran = FGuard.Run([this, &done] {
        for (auto& s : FStorages)
            if (s)
                s->Clear();
        ShowView(TView::Loading);
        done = ArchiveRequest(FHolder.IdArray());
    });
    if (!ran)
        return false;
    if (!done) {
        // The chart stays as it was and nothing is said; before the first answer that is the
        // empty chart, not the no-data text, which would claim an answer.
        ShowView(before == TView::Loading ? TView::Chart : before);
        return false;
    }
    ShowResult();
    return true;
}

void TTrendViewForm::ShowView(TView view)
{
    FView = view;
    FChart->setVisible(view == TView::Chart);
    FNoData->setVisible(view == TView::NoData);
    FLoading->setVisible(view == TView::Loading);
}

bool TTrendViewForm::ArchiveRequest(const DBDateUtils::TIdArray& ids)
{
    return DBDateUtils::RequestArchiveData(FHandle, ids, TrendFormArchiveCallback, FStart, FEnd);
}

void TTrendViewForm::ShowResult()
{
    ShowStrip("Завершение связи с сервером данных", Canvas::clBlack);
    Chart::TChart& chart = FChart->Chart();
    chart.BeginUpdate();
    chart.Series(0).Clear();
    FScale->setChecked(true);
    UndoZoom();
    FMaxPointsPerPage = 0;
    int64_t total = 0;
    // Counts are taken before the loop below adds its closing point, so the list and the total
    // show only what was received.
    for (int i = 0; i < kSeries; ++i) {
        QTreeWidgetItem* row = FTagList->topLevelItem(i);
        if (row && FStorages[i]) {
            row->setText(3, QString::number(FStorages[i]->Count()));
            total += FStorages[i]->Count();
        }
    }
    for (int i = 0; i < kSeries; ++i) {
        Chart::TLineSeries& series = chart.Series(i);
        series.Clear();
        DBDateUtils::TTagValueStorage* storage = FStorages[i].get();
        if (!storage || storage->Count() == 0)
            continue;
        DBDateUtils::TArchiveValue last;
        storage->GetValue(storage->Count() - 1, last);
        // The last value is taken to hold until the end of the range: a last sample at 10:40 with
        // an end at 11:00 gets a second point at 11:00. The point goes into the storage too, so it
        // is among the data SaveToFile passes on.
        if (FEnd > last.Time) {
            last.Time = FEnd;
            storage->AddValue(last);
        }
        const DBDateUtils::TTagInfo& info = storage->TagInfo();
        const float span = static_cast<float>(info.Max - info.Min);
        for (const DBDateUtils::TArchiveValue& v : storage->Values()) {
            double y = v.Value;
            // Puts each value on a scale made from its tag's own limits: with limits 20 and 220,
            // 70 becomes (70 - 20) * 100 / 200 = 25. Equal limits would divide by zero, so such a
            // tag keeps its raw values.
            if (FParams.NormalizationY && span != 0)
                y = (v.Value - info.Min) * 100 / span;
            series.AddXY(v.Time, y);
        }
    }
    chart.EndUpdate();
    ShowView(total > 0 ? TView::Chart : TView::NoData);
    UpdatePages();
}

// Null when no row is current, as the index is then -1, and for rows from kSeries on; callers must
// check.
Chart::TLineSeries* TTrendViewForm::SelectedSeries()
{
    const int row = FTagList->indexOfTopLevelItem(FTagList->currentItem());
    return row >= 0 && row < kSeries ? &FChart->Chart().Series(row) : nullptr;
}

void TTrendViewForm::SelectRow()
{
    Chart::TLineSeries* s = SelectedSeries();
    if (!s)
        return;
    FStepDown->setChecked(s->Stairs && !s->InvertedStairs);
    FStepUp->setChecked(s->Stairs && s->InvertedStairs);
    FDirect->setChecked(!s->Stairs);
    FPoints->setChecked(s->Pointer.Visible);
    FMarks->setChecked(s->Marks.Visible);
    // A colour that is not in the box gives -1 from findData and shows the first entry; the series
    // keeps its colour, because the box's handler listens to activated, which only a user's choice
    // emits.
    FColour->setCurrentIndex(std::max(0, FColour->findData(s->SeriesColor)));
    FWidth->setValue(std::clamp(s->LinePen.Width, 1, 5));
}

// Zooms the time axis around its centre and leaves the left axis alone. While the axis is
// automatic, the requested range stands in for its limits. Factor 1.2 turns 12 hours into 10 and
// factor 0.8 turns them into 15; an empty or backwards range gives no positive half and is
// ignored.
void TTrendViewForm::ZoomBy(double factor)
{
    Chart::TChart& chart = FChart->Chart();
    const double min = chart.BottomAxis.Automatic ? FStart : chart.BottomAxis.Minimum;
    const double max = chart.BottomAxis.Automatic ? FEnd : chart.BottomAxis.Maximum;
    const double centre = (min + max) / 2, half = (max - min) / 2 / factor;
    if (half <= 0)
        return;
    chart.BottomAxis.SetMinMax(centre - half, centre + half);
    chart.Changed();
    FZoomed = true;
    FUndoZoom->setEnabled(true);
}

bool TTrendViewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FChart)
        return QWidget::eventFilter(watched, event);
    // Only mouse events are looked at as such; every other event passes untouched.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            FDragFrom = mouse->position().toPoint();
            FBand->setGeometry(QRect(FDragFrom, QSize()));
            FBand->show();
        }
        break;
    case QEvent::MouseMove:
        if (FBand->isVisible())
            FBand->setGeometry(QRect(FDragFrom, mouse->position().toPoint()).normalized());
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton && FBand->isVisible()) {
            FBand->hide();
            const QPoint to = mouse->position().toPoint();
            // Only a rectangle drawn towards the bottom right zooms.
            if (to.x() > FDragFrom.x() && to.y() > FDragFrom.y())
                ZoomToRect(QRect(FDragFrom, to));
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The value at a pixel of an axis as the chart last drew it.
double ValueAt(const Chart::TChartAxis& axis, int pixel)
{
    // Straight interpolation between the pixels of both ends. On a left axis with 0 at pixel 450
    // and 100 at pixel 50, pixel 150 gives 0 + (150 - 450) * 100 / (50 - 450) = 75, so an axis
    // whose pixels run backwards needs no special case.
    const int p0 = axis.CalcPosValue(axis.RangeMin()), p1 = axis.CalcPosValue(axis.RangeMax());
    if (p0 == p1)
        return axis.RangeMin();
    return axis.RangeMin() + (pixel - p0) * (axis.RangeMax() - axis.RangeMin()) / (p1 - p0);
}

}  // namespace

bool TTrendViewForm::ZoomToRect(const QRect& rect)
{
    constexpr int kLeast = 3;  // a click or a wobble is no zoom
    if (rect.width() < kLeast || rect.height() < kLeast)
        return false;
    Chart::TChart& chart = FChart->Chart();
    // The axes' pixels are those of the last drawing at the control's size.
    FChart->Picture();
    const double x0 = ValueAt(chart.BottomAxis, rect.left()), x1 = ValueAt(chart.BottomAxis, rect.right());
    const double y0 = ValueAt(chart.LeftAxis, rect.top()), y1 = ValueAt(chart.LeftAxis, rect.bottom());
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) || x0 == x1 || y0 == y1)
        return false;
    // Saved only for the first of several nested zooms, so UndoZoom returns to the axis from
    // before all of them.
    if (!FSavedLeft.Saved)
        FSavedLeft = {true, chart.LeftAxis.Automatic, chart.LeftAxis.Minimum, chart.LeftAxis.Maximum};
    chart.BottomAxis.SetMinMax(std::min(x0, x1), std::max(x0, x1));
    chart.LeftAxis.SetMinMax(std::min(y0, y1), std::max(y0, y1));
    chart.Changed();
    FZoomed = true;
    FUndoZoom->setEnabled(true);
    return true;
}

// Puts back the left axis saved by ZoomToRect, if any, and lets the bottom axis fit the data
// again. It also resets FPage, as a page is itself shown by limits on the bottom axis.
void TTrendViewForm::UndoZoom()
{
    Chart::TChart& chart = FChart->Chart();
    if (FSavedLeft.Saved) {
        chart.LeftAxis.Automatic = FSavedLeft.Automatic;
        chart.LeftAxis.Minimum = FSavedLeft.Minimum;
        chart.LeftAxis.Maximum = FSavedLeft.Maximum;
        FSavedLeft.Saved = false;
    }
    chart.BottomAxis.Automatic = true;
    chart.Changed();
    FZoomed = false;
    FUndoZoom->setEnabled(false);
    FPage = 0;
}

// Rounds up: 95 points at 30 per page give 124 / 30 = 4 pages. No points still count as one page,
// and a page size of 0 or less puts everything on one.
int PageCount(int points, int perPage)
{
    return perPage <= 0 ? 1 : std::max(1, (points + perPage - 1) / perPage);
}

// The series with the most points sets the number of pages. FPage is clamped because new data or a
// larger page size may leave fewer pages than before.
void TTrendViewForm::UpdatePages()
{
    int most = 0;
    for (int i = 0; i < kSeries; ++i)
        most = std::max(most, FChart->Chart().Series(i).Count());
    const int perPage = FMaxPointsPerPage;
    const int pages = PageCount(most, perPage);
    FPage = std::clamp(FPage, 0, pages - 1);
    const bool one = pages == 1;
    FPages[0]->setEnabled(!one && FPage > 0);
    FPages[1]->setEnabled(!one && FPage > 0);
    FPages[2]->setEnabled(!one && FPage < pages - 1);
    FPages[3]->setEnabled(!one && FPage < pages - 1);
    ApplyPaging();
}

// Sets the time limits of page FPage from the points of the longest series; shorter series are cut
// at the same times, whatever number of their points falls inside. Without paging the axis becomes
// automatic again unless a zoom is active.
void TTrendViewForm::ApplyPaging()
{
    Chart::TChart& chart = FChart->Chart();
    const int perPage = FMaxPointsPerPage;
    int longest = -1;
    for (int i = 0; i < kSeries; ++i)
        if (longest < 0 || chart.Series(i).Count() > chart.Series(longest).Count())
            longest = i;
    if (perPage <= 0 || longest < 0 || chart.Series(longest).Count() <= perPage) {
        if (!FZoomed)
            chart.BottomAxis.Automatic = true;
        chart.Changed();
        return;
    }
    const Chart::TLineSeries& s = chart.Series(longest);
    // With 95 points, 30 per page and FPage 3, first is 90 and last is min(94, 119) = 94. first
    // stays inside the series because UpdatePages clamps FPage against the same longest count.
    const int first = FPage * perPage;
    const int last = std::min(s.Count() - 1, first + perPage - 1);
    // Points with one common time would give an axis of no length, so it gets one second, 1/86400
    // of a day.
    chart.BottomAxis.SetMinMax(s.X(first), s.X(last) > s.X(first) ? s.X(last) : s.X(first) + 1.0 / 86400);
    chart.Changed();
}

void TTrendViewForm::GoToPage(int button)
{
    UndoZoom();
    int most = 0;
    for (int i = 0; i < kSeries; ++i)
        most = std::max(most, FChart->Chart().Series(i).Count());
    const int pages = PageCount(most, FMaxPointsPerPage);
    switch (button) {
    case 0:
        FPage = 0;
        break;
    case 1:
        FPage = std::max(0, FPage - 1);
        break;
    case 2:
        FPage = std::min(pages - 1, FPage + 1);
        break;
    default:
        FPage = pages - 1;
        break;
    }
    UpdatePages();
}

// The extension, in any letter case, decides the format: three picture types, and the storages'
// own file for everything else, including a name without extension. For that file the lambda
// reports a tag as wanted only while its row is checked.
bool TTrendViewForm::SaveToFile(const std::string& fileName)
{
    const std::string ext = StrUtils::LowerCase(std::filesystem::path(fileName).extension().string());
    const QSize size = FChart->size().isEmpty() ? QSize(800, 500) : FChart->size();
    if (ext == ".bmp")
        return FChart->Chart().SaveToBitmapFile(fileName, size.width(), size.height());
    if (ext == ".wmf")
        return FChart->Chart().SaveToMetafile(fileName, size.width(), size.height());
    if (ext == ".emf")
        return FChart->Chart().SaveToMetafileEnh(fileName, size.width(), size.height());
    return DBDateUtils::SaveStoragesToFile(fileName, FStorages, [this](int i) {
        const QTreeWidgetItem* row = FTagList->topLevelItem(i);
        return row && row->checkState(0) == Qt::Checked;
    });
}

void TTrendViewForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!FFirstShow)
        return;
    // Cleared before the request is queued, so showing the window again does not fetch a second
    // time.
    FFirstShow = false;
    // The first request runs once the window is on screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Request();
            // The range text is put back because Request leaves its own progress messages in the
            // strip.
            ShowStrip("Диапазон выборки " + Lib_Init::DateRangeToText({FStart, FEnd}), Canvas::clBlack);
        },
        Qt::QueuedConnection);
}

// Returns kOk however the window is closed; kCancelled means that it was not shown at all.
int32_t ShowTrendViewForm(QWidget* owner, const std::string& paramText)
{
    if (!HostUi::Ui().MayShowWindows())
        return ExtFrame::kCancelled;
    TTrendViewForm window(owner, paramText);
    HostUi::Ui().RunDialog(window);
    return ExtFrame::kOk;
}

}  // namespace GraphViewWindow
