/*
 * Runs a live trend window: a chart above, and below it the controls for the time span, line look,
 * grid and tag list. The constructor loads the settings text, ties each series to a tag id, adds
 * the stored history and registers the tags under a window handle; later values arrive there as
 * messages and are appended to the series with that id. Controls write straight to the chart's
 * property or the selected series, and FFilling marks the stretches where code sets a control, so
 * handlers that test it do not take this for a user's edit. Teardown has to unregister the tags
 * while the handle and the series still exist.
 */
#include "trends/live/KVChartScanerForm.h"
#include "core/HostUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/extframe/ExtFrame.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/text/Cp1251.h"

namespace KVChartScanerForm {

namespace {

// Zero-based, so it must keep matching the place of "Цвет" in the header labels that BuildTagList
// sets.
constexpr int kColourColumn = 3;

// The colour selector's list: the sixteen standard colours.
const std::pair<Canvas::TColor, const char*> kStandardColours[] = {
    {Canvas::clBlack, "Чёрный"},      {Canvas::clMaroon, "Бордовый"},  {Canvas::clGreen, "Зелёный"},
    {Canvas::clOlive, "Оливковый"},   {Canvas::clNavy, "Тёмно-синий"}, {Canvas::clPurple, "Пурпурный"},
    {Canvas::clTeal, "Сине-зелёный"}, {Canvas::clGray, "Серый"},       {Canvas::clSilver, "Серебристый"},
    {Canvas::clRed, "Красный"},       {Canvas::clLime, "Салатовый"},   {Canvas::clYellow, "Жёлтый"},
    {Canvas::clBlue, "Синий"},        {Canvas::clFuchsia, "Фуксия"},   {Canvas::clAqua, "Голубой"},
    {Canvas::clWhite, "Белый"},
};

QIcon Swatch(Canvas::TColor c)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Canvas::ToQColor(c));
    return QIcon(pixmap);
}

// The "Цвет" cell: the series' colour inset by 2 pixels on the list's background.
class TColourCell : public QStyledItemDelegate {
public:
    // The lookup runs at each paint instead of storing a pointer per row, so a changed colour
    // shows at the next repaint and a removed series leaves no dangling pointer.
    TColourCell(QObject* parent, std::function<const KV_Series::TKVSeries*(const QModelIndex&)> series)
        : QStyledItemDelegate(parent), FSeries(std::move(series))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class goes first: it draws the cell's background and selection, which would
        // otherwise cover the swatch. A row without a series keeps just that background.
        QStyledItemDelegate::paint(painter, option, index);
        if (const KV_Series::TKVSeries* s = FSeries(index))
            painter->fillRect(option.rect.adjusted(2, 2, -2, -2), Canvas::ToQColor(s->Color));
    }

private:
    std::function<const KV_Series::TKVSeries*(const QModelIndex&)> FSeries;
};

// A click on a checkable button flips its state before the clicked signal arrives, so the handlers
// set the checked states again themselves.
QPushButton* ToolButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setToolTip(hint);
    b->setFixedSize(36, 26);
    return b;
}

}  // namespace

// The order of steps matters. The handle must exist before RegisterTags passes it on, the controls
// before LoadSettings fills them, and the series need their ids from BindSeries before a live
// value can find them. The timer starts last, so the first status refresh comes a second later
// with everything in place.
TKVChartScaner::TKVChartScaner(QWidget* owner, const std::string& paramText, KV_Series::TClock clock) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(755, 577);
    // Its owner's child, yet centred on the screen.
    OwnerWindow::CentreOnScreen(this);
    // For kValueMessage the LPARAM carries the address of one tag value entry. It is read within
    // the handler and the pointer is not kept. Other messages, and a zero address, are ignored.
    FHandle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM, Win::LPARAM l) -> Win::LRESULT {
        if (msg == kValueMessage && l != 0)
            ValueChanged(*reinterpret_cast<const CoreRecords::TTagValueEntry*>(l));
        return 0;
    });
    FChartPanel = new QWidget(this);
    FChartPanel->setGeometry(0, 0, 755, 361);
    FDraw = std::make_unique<OKVChart::TKVChartDraw>(755, 361, true, FChartPanel, std::move(clock));
    auto* chartLayout = new QVBoxLayout(FChartPanel);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(FDraw->Chart());
    BuildControls();

    LoadSettings(paramText);
    // Set before LoadHistory, so the history length is already in force when the first point is
    // added.
    Property().Series().SetHistorySeconds(kHistorySeconds);
    BindSeries();
    LoadHistory();
    RegisterTags();
    QFont bold = font();
    bold.setBold(true);
    FStatus[0]->setFont(bold);
    FStatus[1]->setFont(bold);
    FTimer->start();
}

// UnregisterTags reads the series names out of FDraw and passes FHandle, so both must outlive it.
// The timer stops first because RefreshStatus also reads the series.
TKVChartScaner::~TKVChartScaner()
{
    FTimer->stop();
    UnregisterTags();
    Win::DestroyWindowHandle(FHandle);
    FDraw.reset();
}

void TKVChartScaner::BuildControls()
{
    BuildDisplayGroup();
    BuildLineGroup();
    BuildGridGroup();
    BuildTagList();

    auto* status = new QStatusBar(this);
    status->setGeometry(0, 555, 755, 22);
    status->setSizeGripEnabled(false);
    FStatus[0] = new QLabel("Данные об этом теге отсутствуют в буфере", status);
    FStatus[1] = new QLabel("0", status);
    FStatus[0]->setAlignment(Qt::AlignCenter);
    FStatus[1]->setAlignment(Qt::AlignCenter);
    FStatus[0]->setFixedWidth(650);
    FStatus[1]->setFixedWidth(50);
    status->addWidget(FStatus[0]);
    status->addWidget(FStatus[1]);

    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { RefreshStatus(); });
}

// Four time span buttons and three point joining buttons, each set behaving like radio buttons
// through its click handlers.
void TKVChartScaner::BuildDisplayGroup()
{
    auto* display = new QGroupBox("Параметры отображения", this);
    display->setGeometry(4, 363, 196, 80);
    auto* windows = new QButtonGroup(this);
    const char* seconds[] = {"30", "60", "120", "240"};
    for (int i = 0; i < 4; ++i) {
        // Buttons are 36 wide at a step of 38, so they start at 8, 46, 84 and 122 and the last
        // ends at 158, just before the unit label at 162.
        FWindowButtons[i] = ToolButton(seconds[i], {}, display);
        FWindowButtons[i]->move(8 + i * 38, 18);
        windows->addButton(FWindowButtons[i], i);
        connect(FWindowButtons[i], &QPushButton::clicked, this, [this, i] {
            static const int32_t values[] = {30, 60, 120, 240};
            // Checks the clicked button and clears the rest. A click on the button already down
            // would release it, and this loop presses it again. setChecked does not emit clicked,
            // so the handler does not call itself.
            for (int k = 0; k < 4; ++k)
                FWindowButtons[k]->setChecked(k == i);
            Property().SetShowLastSec(values[i]);
        });
    }
    // Not exclusive, because a stored span need not be one of the four: with 90 seconds
    // FillControls leaves all the buttons up, and an exclusive group would refuse to release its
    // checked button.
    windows->setExclusive(false);
    auto* unit = new QLabel("сек.", display);
    unit->move(162, 23);
    FStepDown = ToolButton("▁▔", "Выравнивание графика снизу", display);
    FStepUp = ToolButton("▔▁", "Выравнивание графика сверху", display);
    FNoStep = ToolButton("╱", "Прямое соединение точек", display);
    FStepDown->move(8, 48);
    FStepUp->move(46, 48);
    FNoStep->move(84, 48);
    // Styles: 0 joins points directly, 1 is the lower step, 2 the upper. The lambda is local, so
    // the connections below capture it by value.
    auto join = [this](uint8_t style) {
        FStepDown->setChecked(style == 1);
        FStepUp->setChecked(style == 2);
        FNoStep->setChecked(style == 0);
        Property().SetChartDrawStyle(style);
    };
    connect(FStepDown, &QPushButton::clicked, this, [join] { join(1); });
    connect(FStepUp, &QPushButton::clicked, this, [join] { join(2); });
    connect(FNoStep, &QPushButton::clicked, this, [join] { join(0); });
}

void TKVChartScaner::BuildLineGroup()
{
    auto* line = new QGroupBox("Параметры линии", this);
    line->setGeometry(204, 363, 200, 80);
    (new QLabel("Цвет линии:", line))->move(8, 23);
    FColorBox = new QComboBox(line);
    FColorBox->setGeometry(88, 19, 106, 24);
    for (const auto& [colour, name] : kStandardColours)
        FColorBox->addItem(Swatch(colour), QString::fromUtf8(name), colour);
    (new QLabel("Толщина линии:", line))->move(8, 53);
    FWidthBox = new QSpinBox(line);
    FWidthBox->setGeometry(114, 49, 80, 24);
    // The limits are those of uint16_t, so the cast in SeriesLookChanged loses nothing. The grid
    // boxes use the same range for the same reason.
    FWidthBox->setRange(0, 65535);
    // Connected after the colours are added: the first item added to an empty combo box becomes
    // current and emits this signal, and the handler needs FTagList, which BuildTagList creates
    // later.
    connect(FColorBox, &QComboBox::currentIndexChanged, this, [this] { SeriesLookChanged(); });
    connect(FWidthBox, &QSpinBox::valueChanged, this, [this] { SeriesLookChanged(); });
}

void TKVChartScaner::BuildGridGroup()
{
    auto* grid = new QGroupBox("Параметры сетки", this);
    grid->setGeometry(408, 363, 272, 80);
    (new QLabel("По оси Х:", grid))->move(8, 20);
    (new QLabel("По оси Y:", grid))->move(8, 42);
    FXGrid = new QSpinBox(grid);
    FYGrid = new QSpinBox(grid);
    FXGrid->setGeometry(66, 16, 56, 21);
    FYGrid->setGeometry(66, 38, 56, 21);
    FXGrid->setRange(0, 65535);
    FYGrid->setRange(0, 65535);
    connect(FXGrid, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling)
            Property().SetFrequencyXAxis(static_cast<uint16_t>(v));
    });
    connect(FYGrid, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling)
            Property().SetFrequencyYAxis(static_cast<uint16_t>(v));
    });
    FMainGrid = new QCheckBox("Основная сетка", grid);
    FSubGrid = new QCheckBox("Вспом. сетка", grid);
    FStopDrawing = new QCheckBox("Остановить отрисовку", grid);
    // The third box under the edits: beside them it would be cut.
    FMainGrid->setGeometry(128, 16, 140, 21);
    FSubGrid->setGeometry(128, 38, 140, 21);
    FStopDrawing->setGeometry(8, 59, 200, 20);
    connect(FMainGrid, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling)
            Property().SetDrawGrid(on);
    });
    connect(FSubGrid, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling)
            Property().SetDrawSubGrid(on);
    });
    // Needs no FFilling test, as FillControls does not touch this box.
    connect(FStopDrawing, &QCheckBox::toggled, this, [this](bool on) { Property().StopDrawing = on; });
}

void TKVChartScaner::BuildTagList()
{
    auto* exit = new QPushButton("Выход", this);
    exit->setGeometry(686, 371, 64, 64);
    connect(exit, &QPushButton::clicked, this, [this] { reject(); });

    FTagList = new QTreeWidget(this);
    FTagList->setGeometry(0, 444, 755, 111);
    FTagList->setColumnCount(4);
    FTagList->setHeaderLabels({"", "Тег", "Описание", "Цвет"});
    FTagList->setColumnWidth(0, 20);
    FTagList->setColumnWidth(1, 100);
    FTagList->setColumnWidth(2, 533);
    FTagList->setColumnWidth(3, 98);
    FTagList->setRootIsDecorated(false);
    FTagList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTagList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTagList->setStyleSheet("QTreeWidget { background: #FFFBF0; }");
    // The view does not take ownership of a delegate, so the list is given as its parent. The list
    // is flat, hence the index row is also the top-level item number. Column 1 holds the series
    // name and serves as the lookup key.
    FTagList->setItemDelegateForColumn(
        kColourColumn, new TColourCell(FTagList, [this](const QModelIndex& index) -> const KV_Series::TKVSeries* {
            const QTreeWidgetItem* item = FTagList->topLevelItem(index.row());
            return item ? Property().Series().FindByName(item->text(1).toStdString()) : nullptr;
        }));
    connect(FTagList, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    // This signal also fires when code changes an item's text or check state, so both tests are
    // needed: column 0 is the check box, and FFilling rules out the rows being built.
    connect(FTagList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!FFilling && column == 0)
            RowChecked(item);
    });
}

// The controls are filled whether or not the chart accepts the text, so they show what the
// property really holds. The result tells the caller about the chart's text alone; a missing
// caption falls back to the default.
bool TKVChartScaner::LoadSettings(const std::string& text)
{
    setWindowTitle(QString::fromStdString(Lib_Init::ReadParamString(text, "Window Settings", "Caption", "График...")));
    const bool loaded = Property().SetSettingsText(text);
    FillControls();
    return loaded;
}

// Copies the property into the controls. FFilling is needed for the grid boxes and the row check
// marks, whose handlers would write back; the push buttons react to clicked, which setChecked does
// not emit.
void TKVChartScaner::FillControls()
{
    FFilling = true;
    const PKVChart::TKVChartProperty& p = Property();
    static const int32_t values[] = {30, 60, 120, 240};
    for (int i = 0; i < 4; ++i)
        FWindowButtons[i]->setChecked(p.FShowLastSec == values[i]);
    FNoStep->setChecked(p.FChartDrawStyle == 0);
    FStepDown->setChecked(p.FChartDrawStyle == 1);
    FStepUp->setChecked(p.FChartDrawStyle == 2);
    FTagList->clear();
    const KV_Series::TKVSeriesManager& m = p.Series();
    for (int32_t i = 0; i < m.Count(); ++i) {
        const KV_Series::TKVSeries* s = m.GetSeries(i);
        auto* item = new QTreeWidgetItem(FTagList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, s->Enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromStdString(s->Name));
        item->setText(2, QString::fromStdString(s->Caption));
    }
    FXGrid->setValue(p.FFrequencyXAxis);
    FYGrid->setValue(p.FFrequencyYAxis);
    FMainGrid->setChecked(p.FDrawGrid);
    FSubGrid->setChecked(p.FDrawSubGrid);
    FFilling = false;
    // Selected after the flag is cleared, so that SelectionChanged loads the first series' colour
    // and width. With no rows there is no current item and that call returns at once.
    if (FTagList->topLevelItemCount() > 0)
        FTagList->setCurrentItem(FTagList->topLevelItem(0));
    SelectionChanged();
}

// Gives each series its tag id, looked up by the name in code page 1251. A series whose lookup
// gives zero or less is removed. Rows were filled earlier, so a row can be left without a series;
// lookups by row therefore handle nullptr.
void TKVChartScaner::BindSeries()
{
    KV_Series::TKVSeriesManager& m = Property().Series();
    for (int32_t i = 0; i < m.Count();) {
        KV_Series::TKVSeries* s = m.GetSeries(i);
        const std::string name = Cp1251::FromUtf8(s->Name);
        const int32_t id = CNGetVariableInternalId(name.c_str(), 0, 0);
        if (id > 0) {
            s->Id = id;
            ++i;
        } else {
            m.RemoveSeries(s);  // the next series takes its place in the walk
        }
    }
}

// Adds the stored values of each tag to its series. The buffer is an int32 count followed by the
// entries without a gap. A tag with no data, or whose read fails, is passed over and the others
// still load.
void TKVChartScaner::LoadHistory()
{
    KV_Series::TKVSeriesManager& m = Property().Series();
    for (const std::string& name : m.GetNames()) {
        const std::string cp = Cp1251::FromUtf8(name);
        const int32_t id = CNGetVariableInternalId(cp.c_str(), 0, 0);
        const int32_t size = CNGetStoredValueDataSize(id);
        // Four bytes or fewer can hold at most the count and no entry; this also stops a negative
        // size from reaching the vector.
        if (size <= static_cast<int32_t>(sizeof(int32_t)))
            continue;
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        if (CNGetStoredValueData(id, buffer.data(), size) != 0)
            continue;
        KV_Series::TKVSeries* s = m.FindByName(name);
        if (!s)
            continue;
        int32_t count = 0;
        std::memcpy(&count, buffer.data(), sizeof count);
        // The count is the connector's word: no entry beyond the buffer is read.
        const int32_t fits = (size - 4) / static_cast<int32_t>(sizeof(CoreRecords::TStoredValue));
        const int32_t n = std::clamp(count, 0, fits);
        for (int32_t i = 0; i < n; ++i) {
            CoreRecords::TStoredValue entry;
            // Copied out rather than read through a cast pointer, since an entry at offset 4 need
            // not be aligned for its type.
            std::memcpy(&entry, buffer.data() + 4 + i * sizeof entry, sizeof entry);
            const DateTime::TDateTime time = DateTime::TimeStampToDateTime({entry.Time, entry.Date});
            m.AddPoint(s, time, entry.Value);
        }
    }
}

std::vector<int32_t> TKVChartScaner::GroupBlock() const
{
    const KV_Series::TKVSeriesManager& m = Property().Series();
    // The braces make one element holding the count; parentheses would make that many zeros. Three
    // tags give four numbers: 3, then the three ids.
    std::vector<int32_t> block{m.Count()};
    for (const std::string& name : m.GetNames()) {
        const std::string cp = Cp1251::FromUtf8(name);
        block.push_back(CNGetVariableInternalId(cp.c_str(), 0, 1));
    }
    return block;
}

void TKVChartScaner::RegisterTags()
{
    if (Property().Series().Count() == 0)
        return;
    const std::vector<int32_t> block = GroupBlock();
    CNRegisterGroupOfVariables(FHandle, block.data(), 1);
    FRegistered = true;
}

// The block is built again from the current series, so the set of series must stay the same
// between registering and this call. Clearing the flag makes a second call do nothing.
void TKVChartScaner::UnregisterTags()
{
    if (!FRegistered || Property().Series().Count() == 0)
        return;
    const std::vector<int32_t> block = GroupBlock();
    CNUnregisterGroupOfVariables(FHandle, block.data());
    FRegistered = false;
}

// Relies on the ids BindSeries stored. A value for an id no series has is dropped.
void TKVChartScaner::ValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    KV_Series::TKVSeriesManager& m = Property().Series();
    KV_Series::TKVSeries* s = m.FindById(entry.Id);
    if (!s)
        return;
    m.AddPoint(s, DateTime::TimeStampToDateTime({entry.Time, entry.Date}), entry.Value);
}

void TKVChartScaner::RefreshStatus()
{
    const KV_Series::TKVSeriesManager& m = Property().Series();
    if (m.Count() == 0) {
        FStatus[0]->setText("Данные отсутстуют");
        return;
    }
    const KV_Series::TBounds b = m.GetBounds();
    FStatus[0]->setText(QString::fromStdString("Данные загружены за период с " + DateTime::DateTimeToStr(b.MinTime) +
                                               " по " + DateTime::DateTimeToStr(b.MaxTime)));
    FStatus[1]->setText(QString::number(m.PointCount()));
}

QString TKVChartScaner::StatusText(int panel) const
{
    return FStatus[panel]->text();
}

KV_Series::TKVSeries* TKVChartScaner::SelectedSeries() const
{
    const QTreeWidgetItem* item = FTagList->currentItem();
    return item ? Property().Series().FindByName(item->text(1).toStdString()) : nullptr;
}

// Selects the colour's item, first appending one if the list lacks it. The sixteen standard
// colours take indexes 0 to 15, so the first other colour gets 16 and is found there next time.
// Changing the index fires SeriesLookChanged, so the caller must have FFilling set.
void TKVChartScaner::SetColorBox(Canvas::TColor colour)
{
    int index = FColorBox->findData(colour);
    if (index < 0) {
        FColorBox->addItem(Swatch(colour), "Другой", colour);
        index = FColorBox->count() - 1;
    }
    FColorBox->setCurrentIndex(index);
}

void TKVChartScaner::SelectionChanged()
{
    const KV_Series::TKVSeries* s = SelectedSeries();
    if (!s)
        return;
    // Without the flag, setting the colour box would run SeriesLookChanged while the width box
    // still shows the previous series' width, and that width would be written to this series.
    FFilling = true;
    SetColorBox(s->Color);
    FWidthBox->setValue(s->Width);
    FFilling = false;
}

void TKVChartScaner::RowChecked(QTreeWidgetItem* item)
{
    // Ticking a box need not make its row current, and SelectedSeries goes by the current row, so
    // this comes first.
    FTagList->setCurrentItem(item);
    if (KV_Series::TKVSeries* s = SelectedSeries())
        s->SetEnabled(item->checkState(0) == Qt::Checked);
    SelectionChanged();
}

// Writes colour and width together, whichever of the two boxes changed, so both must already show
// the selected series.
void TKVChartScaner::SeriesLookChanged()
{
    if (FFilling)
        return;
    KV_Series::TKVSeries* s = SelectedSeries();
    if (!s)
        return;
    s->SetColor(FColorBox->currentData().toInt());
    s->SetWidth(static_cast<uint16_t>(FWidthBox->value()));
    // The colour lives in the series and not in the list's item, so the list does not notice the
    // change and has to be told to repaint.
    FTagList->viewport()->update();
}

// Where windows may not be shown it returns the cancel code before anything is built or
// registered. Otherwise the result is OK however the window was closed, even though the exit
// button calls reject. The window is a local object, so its tags are unregistered before the
// caller goes on.
int32_t ShowChartScaner(QWidget* owner, const std::string& paramText)
{
    if (!HostUi::Ui().MayShowWindows())
        return ExtFrame::kCancelled;
    TKVChartScaner window(owner, paramText);
    HostUi::Ui().RunDialog(window);
    return ExtFrame::kOk;
}

}  // namespace KVChartScanerForm
