#pragma once
// The trend chart element (type 27): up to eight tags as stairs lines over a sliding time
// window. When the scheme is shown each pen's stored history is loaded from the live-value
// connector and closed by the tag's current value; then every value notice and every poll
// adds a point at its arrival time, runs of equal values are thinned to their first and
// newest point and points older than the window go. With the time axis the chart shows the
// window before the newest point. The chart sits on a borderless child window of the panel (the form) with a
// hidden tool panel ("M", "3D", print, save, settings) and a pop-up menu. Its look and
// options are the chart property record (ChartProps), stored as the element's block.
//
// In a scheme editor the form stays hidden and the element draws a snapshot of it with a
// preview of random values.
//
// Threads: the GUI thread (value notices, polls, the panel's timer).
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CoreRecords.h"
#include "kit/chart/Chart.h"
#include "kit/chart/ChartPrint.h"
#include "platform/format/DateTime.h"
#include "scheme/frame/elements/WinElement.h"
#include "scheme/tables/ChartProps.h"

class QAction;
class QToolButton;

namespace OTrendManager {

constexpr int32_t kTypeCode = 27;
inline constexpr const char* kSaveTitle = "Сохранить данные как...";
inline constexpr const char* kSaveFilter =
    "Точечный рисунок (*.bmp)|*.bmp|Windows metafile (*.wmf)|*.wmf|Расширенный метафайл (*.emf)|*.emf";

// The chart's design values: eight stairs series without markers in the pens' colours,
// legend hidden, date-time bottom axis "dd.MM.yy  hh.mm.ss" stepping at least a second,
// left axis fixed 0..100, the default title, foot and axis titles.
void MakeDesignChart(Chart::TChart& chart);

struct TrendPoint {
    float Value = 0;
    DateTime::TDateTime Time = 0;
    float Age = 0;  // seconds before the newest point
};

// One pen's points, oldest first, at most one per second.
class TTrendDataList {
public:
    TTrendDataList(int32_t tagId, int32_t depth, const CoreRecords::TVariableInfo& info);

    // False for a time that is not a valid date-time; see the header comment for the rest.
    bool AddPoint(DateTime::TDateTime time, float value);
    void Clear() { FPoints.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FPoints.size()); }
    const TrendPoint& Point(int32_t i) const { return FPoints[static_cast<size_t>(i)]; }
    const std::vector<TrendPoint>& Points() const { return FPoints; }

    int32_t TagId;
    int32_t Depth;  // seconds
    CoreRecords::TVariableInfo Info;

private:
    std::vector<TrendPoint> FPoints;
};

// The element's window: the chart over its whole area, the tool panel on top of it.
class TTrendChartForm : public QWidget {
public:
    explicit TTrendChartForm(QWidget* parent);
    ~TTrendChartForm() override;

    Chart::TChartControl* GeneralChart() const { return FChart; }
    Chart::TChart& Chart() { return FChart->Chart(); }
    ChartProps::TChartProperties& Properties() { return FProperties; }
    QWidget* ToolsPanel() const { return FToolsPanel; }
    QToolButton* ShowMarksButton() const { return FShowMarks; }
    QToolButton* View3DButton() const { return FView3D; }
    QToolButton* PrintButton() const { return FPrint; }
    QToolButton* SaveDataButton() const { return FSaveData; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    QAction* ControlPanelMenuItem() const { return FControlPanelItem; }
    QAction* D3MenuItem() const { return FD3Item; }
    QAction* PrintMenuItem() const { return FPrintItem; }
    QAction* SaveAsMenuItem() const { return FSaveAsItem; }
    // The chart's own pop-up goes; the menu is prepared (and shown at pos when asked).
    // False when the pop-up is not allowed.
    bool PreparePopup();
    bool PopupEnabled() const { return FPopupEnabled; }
    void SetPopupEnabled(bool enabled) { FPopupEnabled = enabled; }

    // The handlers of the form.
    void GeneralChartGetAxisLabel(const Chart::TChartAxis& axis, std::string& text);
    void OnShowMarks();
    void On3DView();
    void OnShowControlPanel();
    void OnSelect3D();
    void OnSaveData();
    void OnPrintData();
    // Saves the chart as filter 1 (BMP), 2 (WMF) or 3 (EMF) with the extension changed.
    bool SaveChartAs(const std::string& fileName, int filterIndex);
    // Tool panel visibility and colour from the record.
    void ApplyToolsPanel();

    // A click on the chart's background (run mode).
    std::function<void()> OnBackgroundClick;
    // Where "Печать" prints; empty: the default printer.
    ChartPrint::TPrintTarget PrintTarget;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceToolsPanel();

    ChartProps::TChartProperties FProperties;
    Chart::TChartControl* FChart = nullptr;
    QWidget* FToolsPanel = nullptr;
    QToolButton* FShowMarks = nullptr;
    QToolButton* FView3D = nullptr;
    QToolButton* FPrint = nullptr;
    QToolButton* FSaveData = nullptr;
    QToolButton* FSetting = nullptr;
    QMenu* FPopupMenu = nullptr;
    QAction* FControlPanelItem = nullptr;
    QAction* FD3Item = nullptr;
    QAction* FPrintItem = nullptr;
    QAction* FSaveAsItem = nullptr;
    bool FPopupEnabled = true;
};

class TTrendChartElement : public WinElement::TWinElement {
public:
    TTrendChartElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TTrendChartElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                       const Element::TPoint& a, const Element::TPoint& b);

    bool SetSuspended(bool suspended) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    bool PollTags(bool force) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    TTrendChartForm* Form() const { return FForm; }
    ChartProps::TChartProperties& Properties() { return FForm->Properties(); }
    // The point list of pen 0..7; nullptr while the pen's tag is not bound.
    TTrendDataList* PointList(int32_t pen) const { return FLists[static_cast<size_t>(pen)].get(); }

    // The stored history of every bound pen (what showing the scheme does).
    void LoadHistory();
    // Pen's series from its point list, with the chart's repaints suspended; with the time
    // axis the axis then shows the depth before the newest point of the shown pens.
    void RebuildSeries(int32_t pen);
    // Random values in every series (the editor's picture).
    void DesignPreview();
    // The Y the series shows for a value of a pen (scaled to the left axis when asked).
    double SeriesY(int32_t pen, float value) const;

protected:
    // At run time the form takes the bounds as they are: given right to left, it gets no size.
    QRect ControlRect() const override;
    QImage CaptureControl() override;

private:
    void ApplyRecord();
    void PlaceTimeWindow();

    QPointer<TTrendChartForm> FForm;
    std::array<std::unique_ptr<TTrendDataList>, ChartProps::kPenCount> FLists;
};

}  // namespace OTrendManager
