#pragma once
// The design-time dialog of the live trend (service 1's settings): every setting of the
// chart on tab pages beside a preview chart that redraws at each change, tags picked from
// the tag directory as series, and on OK the new parameter text: the window caption
// section followed by the chart's text. Nothing reaches the host before OK.
//
// GUI thread only; modal.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "trends/chart/OKVChart.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QWidget;
class QLabel;

namespace ChartSettingsForm {

// The legend position list's items and the stored positions (items 5 and 6 map crosswise).
// The help labels InfoLabel_0 (the header) to InfoLabel_10: the text of one, its line
// breaks as "\n"; empty for another number.
constexpr int kHelpLabels = 11;
QString HelpText(int index);

int LegendItemOfPosition(int position);
int LegendPositionOfItem(int item);

class TKVChartSettings : public QDialog {
public:
    explicit TKVChartSettings(QWidget* owner);
    ~TKVChartSettings() override;

    bool LoadSettings(const std::string& text);
    std::string BuildText() const;
    PKVChart::TKVChartProperty& Property() { return *FDraw->GetProperty(); }
    OKVChart::TKVChartDraw& Preview() { return *FDraw; }

    // The series page's actions (the add button opens the tag directory's picker).
    void AddSeries();
    void DeleteSeries();

    // Controls the tests drive.
    QTabWidget* Pages() const { return FPages; }
    QComboBox* FillModeBox() const { return FFillMode; }
    QCheckBox* GradientBkGndBox() const { return FGradientBkGnd; }
    QComboBox* ShowLastSecBox() const { return FShowLastSec; }
    QComboBox* LegendPositionBox() const { return FLegendPosition; }
    QComboBox* YScaleModeBox() const { return FYScaleMode; }
    QSpinBox* YLimitBox() const { return FYLimit; }
    QLineEdit* FormCaptionEdit() const { return FFormCaption; }
    QLineEdit* ChartCaptionEdit() const { return FChartCaption; }
    QListWidget* SeriesList() const { return FSeriesList; }
    QLineEdit* SeriesNameEdit() const { return FSeriesName; }
    QLineEdit* SeriesIdEdit() const { return FSeriesId; }
    QLineEdit* SeriesCaptionEdit() const { return FSeriesCaption; }
    QCheckBox* SeriesEnableBox() const { return FSeriesEnable; }
    QSpinBox* FrequencyXEdit() const { return FFrequencyX; }
    QCheckBox* GridBox() const { return FGrid; }
    // The second background colour's panel and button.
    QWidget* BkGndSecondColour() const { return FBkGndSecondRow; }
    QComboBox* GradDirectionBox() const { return FGradDirection; }
    QComboBox* ChartFillModeBox() const { return FChartFillMode; }
    QCheckBox* GradientChartBox() const { return FGradientChart; }
    QPushButton* ChartColourButton(int i) const { return i == 0 ? FChartFirstButton : FChartSecondButton; }
    QComboBox* ChartGradDirectionBox() const { return FChartGradDirection; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Build();
    // One function a page; the "График" pages go on the chart's own tab widget.
    void BuildBackgroundPage();
    void BuildAxesPage();
    void BuildScalePage();
    void BuildPlotFillPage(QTabWidget* chart);
    void BuildCaptionsPage(QTabWidget* chart);
    void BuildTimerPage(QTabWidget* chart);
    void BuildLegendPage(QTabWidget* chart);
    void BuildExtraPage();
    void BuildSeriesPage();
    // A handler that passes over the changes FillControls makes.
    template <class F>
    auto Guard(F f)
    {
        return [this, f](auto... args) {
            if (!FFilling)
                f(args...);
        };
    }
    void FillControls();
    // The second colour and the direction of the window background follow its gradient box.
    void EnableBackgroundGradient(bool gradient);
    // The plot fill's controls: none in the transparent mode; the second colour and the
    // direction only with the gradient.
    void EnablePlotFill(bool transparent, bool gradient);
    void ShowSeries();
    void AddPreviewData(KV_Series::TKVSeries* series);
    KV_Series::TKVSeries* SelectedSeries() const;
    // A colour swatch with a "..." button that opens the colour dialog on get(); set takes
    // the chosen colour (also a cancelled dialog's start colour when takeOnCancel).
    QWidget* ColourRow(std::function<Canvas::TColor()> get, std::function<void(Canvas::TColor)> set,
                       bool takeOnCancel = false);

    std::unique_ptr<OKVChart::TKVChartDraw> FDraw;
    bool FFilling = false;

    QTabWidget* FPages = nullptr;
    QComboBox* FFillMode = nullptr;
    QCheckBox* FGradientBkGnd = nullptr;
    QComboBox* FGradDirection = nullptr;
    QWidget* FFillPanel = nullptr;
    QWidget* FTilePanel = nullptr;
    QLabel* FTileImage = nullptr;
    QCheckBox* FAxis[4] = {};
    QSpinBox* FAxisWidth = nullptr;
    QCheckBox* FGrid = nullptr;
    QCheckBox* FSubGrid = nullptr;
    QSpinBox* FFrequencyX = nullptr;
    QSpinBox* FFrequencyY = nullptr;
    QCheckBox* FRanks[4] = {};
    QLabel* FRanksFont = nullptr;
    QComboBox* FShowLastSec = nullptr;
    QSpinBox* FXDigits = nullptr;
    QSpinBox* FYDigits = nullptr;
    QComboBox* FYScaleMode = nullptr;
    QComboBox* FXValueType = nullptr;
    QCheckBox* FInvertedX = nullptr;
    QSpinBox* FYLimit = nullptr;
    QComboBox* FChartFillMode = nullptr;
    QCheckBox* FGradientChart = nullptr;
    QComboBox* FChartGradDirection = nullptr;
    QWidget* FBkGndSecondRow = nullptr;
    QPushButton* FChartFirstButton = nullptr;
    QPushButton* FChartSecondButton = nullptr;
    QLineEdit* FFormCaption = nullptr;
    QLineEdit* FChartCaption = nullptr;
    QLabel* FChartCaptionFont = nullptr;
    QSpinBox* FTimerFreq = nullptr;
    QCheckBox* FActiveTimer = nullptr;
    QCheckBox* FActiveLegend = nullptr;
    QComboBox* FLegendPosition = nullptr;
    QSpinBox* FLegendFrameWidth = nullptr;
    QLabel* FLegendFont = nullptr;
    QCheckBox* FCrossEnable = nullptr;
    QSpinBox* FCrossWidth = nullptr;
    QSpinBox* FBorders[4] = {};
    QListWidget* FSeriesList = nullptr;
    QLineEdit* FSeriesName = nullptr;
    QLineEdit* FSeriesId = nullptr;
    QLineEdit* FSeriesCaption = nullptr;
    QSpinBox* FSeriesWidth = nullptr;
    QCheckBox* FSeriesEnable = nullptr;
    // Colours shown by the colour panels, refreshed by FillControls.
    std::vector<std::function<void()>> FPanelRefresh;
};

// Service 1's settings: 0 with the new text on OK, the cancel code otherwise (also
// without a display).
int32_t ShowChartSettings(QWidget* owner, std::string& paramText);

}  // namespace ChartSettingsForm
