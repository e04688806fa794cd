#include "scheme/tables/OTrendManager.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/CNApi.h"
#include "core/VLApi.h"
#include "kit/base/DateBits.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/tables/PTrendFrame.h"

namespace OTrendManager {

namespace {

constexpr double kSecond = 1.0 / 86400.0;
// The largest stored history taken from the connector (the count and 12-byte records).
constexpr int32_t kMaxHistoryBytes = 64 * 1024 * 1024;

int32_t gFormNumber = 0;

// Points share a key within the same whole second.
int64_t KeyOf(DateTime::TDateTime time)
{
    return static_cast<int64_t>(std::floor(time * 86400.0 + 1e-6));
}

}  // namespace

void MakeDesignChart(Chart::TChart& c)
{
    c.Legend.Visible = false;
    c.Title.Text = {"Заголовок"};
    c.Foot.Text = {"Колонтитул"};
    c.BottomAxis.Title.Caption = "Надпись на оси X";
    c.LeftAxis.Title.Caption = "Надпись на оси Y";
    c.BottomAxis.DateTimeFormat = "dd.MM.yy  hh.mm.ss";
    c.BottomAxis.Increment = kSecond;
    c.LeftAxis.SetMinMax(0, 100);
    static const Canvas::TColor kColours[ChartProps::kPenCount] = {Canvas::clRed,   Canvas::clGreen,  Canvas::clYellow,
                                                                   Canvas::clBlue,  Canvas::clPurple, 0x808040,
                                                                   Canvas::clOlive, Canvas::clLime};
    for (int32_t i = 0; i < ChartProps::kPenCount; ++i) {
        Chart::TLineSeries& s = c.AddSeries();
        s.Name = "Series" + std::to_string(i + 1);
        s.SeriesColor = kColours[i];
        s.Stairs = true;
        s.Pointer.Visible = false;
        s.Marks.Visible = false;
        s.ShowInLegend = false;
        s.XDateTime = true;
    }
}

// ---- point list ----------------------------------------------------------------------------

TTrendDataList::TTrendDataList(int32_t tagId, int32_t depth, const CoreRecords::TVariableInfo& info)
    : TagId(tagId), Depth(depth), Info(info)
{
}

bool TTrendDataList::AddPoint(DateTime::TDateTime time, float value)
{
    if (!DateBits::IsValidDateTime(time))
        return false;
    const int64_t key = KeyOf(time);
    auto at = std::lower_bound(FPoints.begin(), FPoints.end(), key,
                               [](const TrendPoint& p, int64_t k) { return KeyOf(p.Time) < k; });
    if (at != FPoints.end() && KeyOf(at->Time) == key)
        at = FPoints.erase(at);
    FPoints.insert(at, TrendPoint{value, time, 0});
    const size_t n = FPoints.size();
    if (n >= 3 && FPoints[n - 1].Value == FPoints[n - 2].Value && FPoints[n - 2].Value == FPoints[n - 3].Value)
        FPoints.erase(FPoints.end() - 2);
    if (FPoints.size() >= 2) {
        const DateTime::TDateTime newest = FPoints.back().Time;
        for (TrendPoint& p : FPoints)
            p.Age = static_cast<float>(std::llround((newest - p.Time) * 86400000.0) / 1000.0);
        // Keep the last point that is at least the depth old, so the line starts at the
        // window's left edge.
        size_t drop = 0;
        while (FPoints.size() - drop >= 2 && FPoints[drop + 1].Age > static_cast<float>(Depth))
            ++drop;
        FPoints.erase(FPoints.begin(), FPoints.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    return true;
}

// ---- form ----------------------------------------------------------------------------------

TTrendChartForm::TTrendChartForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString("TrendChartForm%1").arg(++gFormNumber));
    setAttribute(Qt::WA_OpaquePaintEvent);
    FChart = new Chart::TChartControl(this);
    FChart->setObjectName("GeneralChart");
    MakeDesignChart(FChart->Chart());
    FChart->Chart().OnGetAxisLabel = [this](const Chart::TChartAxis& axis, int32_t, int32_t, std::string& text) {
        GeneralChartGetAxisLabel(axis, text);
    };
    FChart->OnContextPopup = [this](const QPoint& pos) {
        if (PreparePopup())
            FPopupMenu->popup(FChart->mapToGlobal(pos));
    };
    FChart->OnMousePress = [this](const QPoint&) {
        if (OnBackgroundClick)
            OnBackgroundClick();
    };

    FToolsPanel = new QWidget(this);
    FToolsPanel->setObjectName("ToolsPanel");
    FToolsPanel->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(FToolsPanel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    auto button = [&](const char* name, const char* text, const char* hint, bool toggle) {
        auto* b = new QToolButton(FToolsPanel);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(text));
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        b->setCheckable(toggle);
        row->addWidget(b);
        return b;
    };
    FShowMarks = button("ShowMarksButton", "M", nullptr, true);
    FView3D = button("View3DButton", "3D", nullptr, true);
    FPrint = button("PrintButton", "Печать", nullptr, false);
    FSaveData = button("SaveDataButton", "Сохранить", nullptr, false);
    FSetting = button("SettingSpeedButton", "...", "Настройки элемента...", false);
    row->addStretch(1);
    QObject::connect(FShowMarks, &QToolButton::clicked, this, [this] { OnShowMarks(); });
    QObject::connect(FView3D, &QToolButton::clicked, this, [this] { On3DView(); });
    QObject::connect(FPrint, &QToolButton::clicked, this, [this] { OnPrintData(); });
    QObject::connect(FSaveData, &QToolButton::clicked, this, [this] { OnSaveData(); });
    FToolsPanel->hide();

    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName("PopupMenu");
    FControlPanelItem = FPopupMenu->addAction(QString::fromUtf8("Показать панель управления"));
    FControlPanelItem->setObjectName("ControlPanelMenuItem");
    FControlPanelItem->setCheckable(true);
    FPopupMenu->addSeparator();
    FD3Item = FPopupMenu->addAction(QString::fromUtf8("3D представление"));
    FD3Item->setObjectName("D3MenuItem");
    FD3Item->setCheckable(true);
    FPopupMenu->addSeparator();
    FPrintItem = FPopupMenu->addAction(QString::fromUtf8("Печать"));
    FPrintItem->setObjectName("PrintMenuItem");
    FSaveAsItem = FPopupMenu->addAction(QString::fromUtf8("Сохранить как..."));
    FSaveAsItem->setObjectName("SaveAsMenuItem");
    QObject::connect(FControlPanelItem, &QAction::triggered, this, [this] { OnShowControlPanel(); });
    QObject::connect(FD3Item, &QAction::triggered, this, [this] { OnSelect3D(); });
    QObject::connect(FPrintItem, &QAction::triggered, this, [this] { OnPrintData(); });
    QObject::connect(FSaveAsItem, &QAction::triggered, this, [this] { OnSaveData(); });

    ChartProps::InitChartProperties(&FChart->Chart(), FProperties);
    FProperties.Rec.ControlPanelShown = FToolsPanel->isHidden() ? 0 : 1;
}

TTrendChartForm::~TTrendChartForm() = default;

void TTrendChartForm::resizeEvent(QResizeEvent*)
{
    FChart->setGeometry(0, 0, width(), height());
    PlaceToolsPanel();
}

void TTrendChartForm::PlaceToolsPanel()
{
    FToolsPanel->setGeometry(0, 0, width(), FToolsPanel->sizeHint().height());
    FToolsPanel->raise();
}

void TTrendChartForm::ApplyToolsPanel()
{
    QPalette palette = FToolsPanel->palette();
    palette.setColor(QPalette::Window, Canvas::ToQColor(FProperties.Rec.ControlPanelColor));
    FToolsPanel->setPalette(palette);
    FToolsPanel->setVisible(FProperties.Rec.ControlPanelShown != 0);
    PlaceToolsPanel();
}

bool TTrendChartForm::PreparePopup()
{
    if (!FPopupEnabled)
        return false;
    FControlPanelItem->setChecked(!FToolsPanel->isHidden());
    FControlPanelItem->setEnabled(FProperties.Rec.PanelSwitchable != 0);
    FD3Item->setChecked(Chart().View3D);
    return true;
}

void TTrendChartForm::GeneralChartGetAxisLabel(const Chart::TChartAxis& axis, std::string& text)
{
    const ChartProps::TChartRecord& r = FProperties.Rec;
    if (!axis.Horizontal()) {
        if (r.LeftDivider == 0)
            return;
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9')
                digits += c;
        if (digits.empty())
            return;
        const double value = std::strtod(digits.c_str(), nullptr) / r.LeftDivider;
        text = NumFmt::FloatToStrF(value, NumFmt::TFloatFormat::General, 8, 0);
        return;
    }
    if (r.TimeAxis && !r.SingleLineLabels) {
        const size_t blank = text.find(' ');
        if (blank != std::string::npos)
            text.erase(0, blank + 1);
    }
}

void TTrendChartForm::OnShowMarks()
{
    Chart::TChart& c = Chart();
    for (int32_t i = 0; i < c.SeriesCount(); ++i)
        c.Series(i).Marks.Visible = FShowMarks->isChecked();
    c.Changed();
}

void TTrendChartForm::On3DView()
{
    Chart().View3D = FView3D->isChecked();
    Chart().Changed();
}

void TTrendChartForm::OnShowControlPanel()
{
    FToolsPanel->setVisible(FToolsPanel->isHidden());
    PlaceToolsPanel();
}

void TTrendChartForm::OnSelect3D()
{
    FView3D->setChecked(!FView3D->isChecked());
    On3DView();
}

bool TTrendChartForm::SaveChartAs(const std::string& fileName, int filterIndex)
{
    static const char* const kExtensions[] = {".bmp", ".wmf", ".emf"};
    if (filterIndex < 1 || filterIndex > 3 || fileName.empty())
        return false;
    const std::string path = std::filesystem::path(fileName).replace_extension(kExtensions[filterIndex - 1]).string();
    Chart::TChart& c = Chart();
    const int32_t w = std::max(FChart->width(), 1), h = std::max(FChart->height(), 1);
    switch (filterIndex) {
    case 1:
        return c.SaveToBitmapFile(path, w, h);
    case 2:
        return c.SaveToMetafile(path, w, h);
    default:
        return c.SaveToMetafileEnh(path, w, h);
    }
}

void TTrendChartForm::OnSaveData()
{
    const QStringList filters{QString::fromUtf8("Точечный рисунок (*.bmp)"), "Windows metafile (*.wmf)",
                              QString::fromUtf8("Расширенный метафайл (*.emf)")};
    DialogKit::TFilePick pick;
    pick.Title = QString::fromUtf8(kSaveTitle);
    pick.Filter = filters.join(";;");
    pick.Save = true;
    pick.QtDialog = true;
    QString filter;
    const std::string file = DialogKit::PickFile(this, pick, &filter);
    if (file.empty())
        return;
    SaveChartAs(file, static_cast<int>(filters.indexOf(filter)) + 1);
}

void TTrendChartForm::OnPrintData()
{
    ChartPrint::PrintChart(Chart(), size(), PrintTarget);  // the chart fills the form
}

// ---- element -------------------------------------------------------------------------------

TTrendChartElement::TTrendChartElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TWinElement(owner, info)
{
    FForm = new TTrendChartForm(owner);
    AttachControl(FForm, false);
    if (Design())
        return;
    // A click on the chart is the panel's click at the element's corner.
    FForm->OnBackgroundClick = [this] { ClickOwnerAtCorner(); };
}

TTrendChartElement::TTrendChartElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                                       const Element::TPoint& a, const Element::TPoint& b)
    : TWinElement(owner, info, r, a, b)
{
    FForm = new TTrendChartForm(owner);
    FForm->setWindowTitle("Chart");
    AttachControl(FForm, true);
    DesignPreview();
}

void TTrendChartElement::ApplyRecord()
{
    ChartProps::ApplyChartProperties(FForm->Chart(), Properties());
    ReleaseSnapshot();
    FForm->ApplyToolsPanel();
    FForm->SetPopupEnabled(Properties().Rec.PopupAllowed != 0);
}

bool TTrendChartElement::SetSuspended(bool suspended)
{
    const bool result = TElement::SetSuspended(suspended);
    if (!suspended) {
        LoadHistory();
        // The current values close the history at once, as the panel's first poll would a
        // second later: a tag that has not changed for a while is drawn up to now, not
        // left blank (a render without ticks shows the chart as the window does).
        PollTags(false);
    }
    return result;
}

void TTrendChartElement::LoadHistory()
{
    for (int32_t i = 0; i < ChartProps::kPenCount; ++i) {
        TTrendDataList* list = FLists[static_cast<size_t>(i)].get();
        const int32_t id = Properties().Rec.Pens[i].TagId;
        if (!list || id < 0)
            continue;
        const int32_t size = CNGetStoredValueDataSize(id);
        if (size < static_cast<int32_t>(sizeof(int32_t)) || size > kMaxHistoryBytes)
            continue;
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        if (CNGetStoredValueData(id, buffer.data(), size) != 0)
            break;
        int32_t n = 0;
        std::memcpy(&n, buffer.data(), sizeof n);
        // The count is believed only as far as the buffer holds records.
        const int64_t room = (static_cast<int64_t>(size) - 4) / static_cast<int64_t>(sizeof(CoreRecords::TStoredValue));
        n = static_cast<int32_t>(std::clamp<int64_t>(n, 0, room));
        list->Clear();
        for (int32_t k = 0; k < n; ++k) {
            CoreRecords::TStoredValue v;
            std::memcpy(&v, buffer.data() + 4 + static_cast<size_t>(k) * sizeof v, sizeof v);
            const DateTime::TTimeStamp stamp{v.Time, v.Date};
            if (DateBits::IsValidTimeStamp(stamp))
                list->AddPoint(DateTime::TimeStampToDateTime(stamp), v.Value);
        }
        // Drawn at once rather than with the next live point: a tag that does not change
        // sends none, and its history would never show.
        RebuildSeries(i);
    }
}

double TTrendChartElement::SeriesY(int32_t pen, float value) const
{
    const ChartProps::TChartRecord& r = FForm->Properties().Rec;
    const TTrendDataList* list = FLists[static_cast<size_t>(pen)].get();
    if (!r.ScaleToRange || !list)
        return value;
    const double lo = list->Info.Min, hi = list->Info.Max;
    // A tag without a usable range (equal or reversed bounds) lies on the axis's minimum.
    const double e = hi - lo > 0 ? (value - lo) / (hi - lo) : 0.0;
    return r.LeftMinimum + (static_cast<double>(r.LeftMaximum) - r.LeftMinimum) * e;
}

void TTrendChartElement::RebuildSeries(int32_t pen)
{
    const TTrendDataList* list = FLists[static_cast<size_t>(pen)].get();
    Chart::TChart& c = FForm->Chart();
    if (!list || pen >= c.SeriesCount())
        return;
    const bool timeAxis = Properties().Rec.TimeAxis != 0;
    Chart::TLineSeries& series = c.Series(pen);
    c.BeginUpdate();
    series.Clear();
    for (const TrendPoint& p : list->Points())
        series.AddXY(timeAxis ? p.Time : p.Age, SeriesY(pen, p.Value));
    if (timeAxis)
        PlaceTimeWindow();
    c.EndUpdate();
}

void TTrendChartElement::PlaceTimeWindow()
{
    // The time axis shows the window, the depth before the newest point of any shown pen,
    // as the ages do without it. Left automatic it would reach back to the point a flat pen
    // keeps from its last change, however old, and squeeze the other pens to the right.
    const int32_t depth = Properties().Rec.Interval;
    if (depth <= 0)
        return;
    bool any = false;
    DateTime::TDateTime newest = 0;
    for (int32_t i = 0; i < ChartProps::kPenCount; ++i) {
        const TTrendDataList* list = FLists[static_cast<size_t>(i)].get();
        if (!list || list->Count() == 0 || !Properties().Rec.Pens[i].Active)
            continue;
        newest = any ? std::max(newest, list->Points().back().Time) : list->Points().back().Time;
        any = true;
    }
    if (any)
        FForm->Chart().BottomAxis.SetMinMax(newest - depth * kSecond, newest);
}

bool TTrendChartElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    ChartProps::TChartRecord& r = Properties().Rec;
    int32_t pen = -1;
    for (int32_t i = 0; i < ChartProps::kPenCount && pen < 0; ++i)
        if (r.Pens[i].TagId == entry.Id)
            pen = i;
    if (pen < 0 || !r.Pens[pen].Active || !FLists[static_cast<size_t>(pen)])
        return true;
    // The point takes its time of arrival, not the notice's stamp.
    FLists[static_cast<size_t>(pen)]->AddPoint(Clock().LocalTime(), entry.Value);
    RebuildSeries(pen);
    FForm->update();
    return true;
}

bool TTrendChartElement::PollTags(bool force)
{
    if (Suspended())
        return false;
    for (int32_t i = 0; i < FTags.GetCount(); ++i) {
        VarBase::TVarEntry* tag = FTags.Item(i);
        if (tag->Id < 0)
            continue;
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (CNGetVariableValue(tag->Id, &value, &stamp) != 0)
            return false;
        if (!force) {
            const DateTime::TTimeStamp now = NowStamp();
            TagValueChanged(CoreRecords::TTagValueEntry{tag->Id, value, tag->Value, now.Time, now.Date});
        }
    }
    return true;
}

void TTrendChartElement::DesignPreview()
{
    Chart::TChart& c = FForm->Chart();
    const ChartProps::TChartRecord& r = Properties().Rec;
    // Seeded afresh for every preview: the values only suggest a live chart.
    std::mt19937 random(std::random_device{}());
    const int32_t depth = r.Interval;
    const int32_t step = std::max(depth / 20, 1);
    // The left axis's range as read from the record, held to what a preview needs (a
    // damaged record may hold any float there).
    const double range = static_cast<double>(c.LeftAxis.Maximum) - c.LeftAxis.Minimum;
    const int64_t span = std::isfinite(range) ? std::llround(std::clamp(range, 0.0, 1e9)) : 0;
    const DateTime::TDateTime now = Clock().LocalTime();
    const bool times = c.BottomAxis.Automatic;
    c.BeginUpdate();
    for (int32_t i = 0; i < c.SeriesCount(); ++i) {
        Chart::TLineSeries& s = c.Series(i);
        s.Clear();
        for (int64_t t = 0; t <= depth; t += step) {
            const double y = span > 0 ? static_cast<double>(random() % static_cast<uint64_t>(span)) : 0;
            s.AddXY(times ? now + t * kSecond : static_cast<double>(t), y);
        }
    }
    c.EndUpdate();
    ReleaseSnapshot();
}

QRect TTrendChartElement::ControlRect() const
{
    if (Design())
        return TWinElement::ControlRect();
    const Element::TRect& b = FBounds;
    return QRect(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
}

QImage TTrendChartElement::CaptureControl()
{
    // Bounds from a damaged file draw nothing rather than ask for a huge picture.
    if (FForm->width() > 16384 || FForm->height() > 16384)
        return QImage();
    return GraphMat::CaptureWindow(FForm)->Image();
}

bool TTrendChartElement::EditProperties(QWidget* owner)
{
    if (!PTrendFrame::ShowChartProperties(owner, Properties()))
        return false;
    ApplyRecord();
    DesignPreview();
    return true;
}

bool TTrendChartElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return ChartProps::WriteChartProperties(stream, Properties());
}

bool TTrendChartElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    // A chart block that cannot be read leaves the chart at its design values. The answer
    // still says so: the scheme reader cannot find the next element after a broken block.
    const bool read = ChartProps::ReadChartProperties(stream, Properties());
    if (read)
        ApplyRecord();
    Recalculate();
    if (Design()) {
        DesignPreview();
        return read;
    }
    FTags.SetMaxCount(10);
    ChartProps::TChartRecord& r = Properties().Rec;
    for (int32_t i = 0; i < ChartProps::kPenCount; ++i) {
        FLists[static_cast<size_t>(i)].reset();
        const std::string name = ChartProps::TextOf(r.Pens[i].TagName);
        CoreRecords::TVariableInfo info{};
        if (name.empty() || VLGetVariableInfoByName(Cp1251::FromUtf8(name).c_str(), nullptr, &info) != 0)
            continue;
        r.Pens[i].TagId = FTags.AddByName(name);
        FLists[static_cast<size_t>(i)] = std::make_unique<TTrendDataList>(r.Pens[i].TagId, r.Interval, info);
    }
    return read;
}

}  // namespace OTrendManager
