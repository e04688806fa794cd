#pragma once
// The archive trend window (Morlavin's service 0): the archived history of up to eight
// tags as line charts over a range picked from three presets or set freely, requested
// from the core's archive through the callback of this unit, drawn on the kit's chart
// control, with the tools of the selected series, zoom, paging, 3D, printing and saving.
//
// One window of this unit is open at a time: the archive callback hands values to it and
// refuses them when none is open. A request made while one runs (the window pumps its
// messages while values arrive) is refused. GUI thread only; modal.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "kit/chart/Chart.h"
#include "kit/chart/ChartPrint.h"
#include "platform/win/Window.h"
#include "trends/archive/DBDateUtils.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRubberBand;
class QSpinBox;
class QTreeWidget;
class QVBoxLayout;

namespace GraphViewWindow {

constexpr int kSeries = 8;
constexpr int kDefaultPointsPerPage = 40;
extern const char* const kDefaultCaption;
constexpr int32_t kDefaultColor = 16572602;

// The parameter text of service 0.
struct TTrendParams {
    std::string Caption;
    int32_t Color = kDefaultColor;
    int Range = 0;
    bool AutomaticY = false;
    bool NormalizationY = false;
    std::vector<std::string> Tags;
};
TTrendParams ReadParams(const std::string& text);
// The preset of a set and button: its length in days.
double PresetLength(int set, int button);

// What the viewers tell after saving the active series' data to a file: the information
// box when it was written, the error box (a full disk, most likely) when not.
void ReportSaved(Win::HWND owner, bool saved);

class TTrendViewForm : public QDialog {
public:
    TTrendViewForm(QWidget* owner, const std::string& paramText);
    ~TTrendViewForm() override;

    // The window's own handle, which its archive requests carry.
    Win::HWND Handle() const { return FHandle; }

    // The archive request for the current range; false when refused or failed.
    bool Request();
    // A value from the archive callback.
    void Receive(const DBDateUtils::TArchiveValue& value);
    void ApplyPreset(int button);
    // Sets a free range, as it stands (an end before its start too).
    void SetRange(DateTime::TDateTime start, DateTime::TDateTime end);
    // Text and picture files by the extension of fileName; false on a failed write.
    bool SaveToFile(const std::string& fileName);

    QPushButton* BackButton() const { return FBack; }

    // Where the print button prints; empty: the default printer.
    ChartPrint::TPrintTarget PrintTarget;

    Chart::TChartControl& ChartControl() { return *FChart; }
    QTreeWidget* TagList() const { return FTagList; }
    QComboBox* ColourPicker() const { return FColour; }
    QLabel* Strip() const { return FStrip; }
    QLabel* NoDataPanel() const { return FNoData; }
    // Stands in the chart's place while a request runs (and, in the window, until its first
    // request has ended), so that an empty chart is never shown as if it were the answer.
    QLabel* LoadingPanel() const { return FLoading; }
    QPushButton* PresetButton(int i) const { return FPresets[i]; }
    QLabel* UnitLabel() const { return FUnit; }
    QSpinBox* PointsPerPage() const { return FPointsPerPage; }
    QPushButton* PageButton(int i) const { return FPages[i]; }
    QPushButton* ScaleButton() const { return FScale; }
    QPushButton* UndoZoomButton() const { return FUndoZoom; }
    QPushButton* StepDownButton() const { return FStepDown; }
    QPushButton* StepUpButton() const { return FStepUp; }
    QPushButton* DirectButton() const { return FDirect; }
    DBDateUtils::TTagValueStorage* Storage(int row) const { return FStorages[row].get(); }
    const DBDateUtils::TRequestParamsHolder& Holder() const { return FHolder; }
    DateTime::TDateTime RangeStart() const { return FStart; }
    DateTime::TDateTime RangeEnd() const { return FEnd; }
    bool RequestRunning() const { return FGuard.Running(); }
    float AxisMinimum() const { return FAxisMin; }
    float AxisMaximum() const { return FAxisMax; }
    void ZoomBy(double factor);
    // The zoom drawn with the mouse: the chart's rectangle (window pixels, drawn towards the
    // bottom right) becomes the range of both axes; false when it is too small to mean one.
    bool ZoomToRect(const QRect& rect);
    void UndoZoom();
    void GoToPage(int button);

protected:
    // The frame form of the archive viewer (ArcTrendViewer): a child widget with a "Выбор"
    // button whose back and close go to its notifications; it requests when asked, not on
    // showing, and is not the unit's open window.
    struct TAsFrame {};
    TTrendViewForm(QWidget* parent, const std::string& paramText, TAsFrame);
    // The archive request itself: through the callback of this unit to the open window.
    virtual bool ArchiveRequest(const DBDateUtils::TIdArray& ids);
    // A fresh tag list with a fixed value axis over the range, then requested.
    bool LoadAndRequest(const std::vector<DBDateUtils::TTagInfo>& tags, DateTime::TDateTime start,
                        DateTime::TDateTime end);
    std::function<void()> FOnBack, FOnClose;

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    // The tag list with the range buttons, the tool rows, the chart with the status strip,
    // and the tools' handlers.
    void BuildTagRow(QVBoxLayout* layout);
    void BuildTools(QVBoxLayout* layout);
    void BuildChartArea(QVBoxLayout* layout);
    void ConnectTools();
    void LoadTags();
    void ShowResult();
    void SelectRow();
    Chart::TLineSeries* SelectedSeries();
    void UpdatePages();
    void ApplyPaging();
    void ShowStrip(const std::string& text, Canvas::TColor colour);
    // Which of the chart, the no-data text and the loading text fills the chart's place.
    enum class TView { Chart, NoData, Loading };
    void ShowView(TView view);

    TTrendParams FParams;
    DateTime::TDateTime FStart, FEnd;
    float FAxisMin = 0, FAxisMax = 0;
    DBDateUtils::TRequestParamsHolder FHolder;
    std::array<std::unique_ptr<DBDateUtils::TTagValueStorage>, kSeries> FStorages;
    DBDateUtils::TRequestGuard FGuard;
    bool FFirstShow = true;
    int FPage = 0;
    // Points per page: 0 (all) while "S" is down, kDefaultPointsPerPage when it is
    // released, the spin edit's value when that changes.
    int FMaxPointsPerPage = 0;
    bool FZoomed = false;
    // The value axis as it was before a zoom drawn with the mouse, restored by undo.
    struct TSavedAxis {
        bool Saved = false, Automatic = true;
        double Minimum = 0, Maximum = 0;
    } FSavedLeft;
    QRubberBand* FBand = nullptr;
    QPoint FDragFrom;

    Chart::TChartControl* FChart = nullptr;
    QTreeWidget* FTagList = nullptr;
    QLabel* FUnit = nullptr;
    QPushButton* FPresets[3] = {};
    QLabel* FStrip = nullptr;
    QLabel* FNoData = nullptr;
    QLabel* FLoading = nullptr;
    TView FView = TView::Chart;
    QComboBox* FColour = nullptr;
    QPushButton* FStepDown = nullptr;
    QPushButton* FStepUp = nullptr;
    QPushButton* FDirect = nullptr;
    QPushButton* FPoints = nullptr;
    QPushButton* FMarks = nullptr;
    QPushButton* FScale = nullptr;
    QPushButton* F3D = nullptr;
    QSpinBox* FDepth = nullptr;
    QSpinBox* FWidth = nullptr;
    QSpinBox* FPointsPerPage = nullptr;
    QPushButton* FPages[4] = {};
    QPushButton* FUndoZoom = nullptr;
    QPushButton* FBack = nullptr;
    Win::HWND FHandle = 0;
};

// The archive callback of this unit: false when no trend window is open.
uint8_t TrendFormArchiveCallback(DBDateUtils::TArchiveValue value);
// Service 0's run: the window, modal, freed before the call returns (the cancel code
// without a display).
int32_t ShowTrendViewForm(QWidget* owner, const std::string& paramText);

}  // namespace GraphViewWindow
