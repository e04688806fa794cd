#pragma once
// The live trend window (Morlavin's service 1): the configured tags as series on the
// library's own chart, bound to the live values of the connector, with the history the
// connector keeps loaded when the window opens and every value change arriving as a
// window message (WM_USER + 200). The operator picks the visible window (30, 60, 120 or
// 240 s), the join style, the grid, each series' colour, width and visibility, and may
// freeze the picture. Settings changed here are not written back.
//
// GUI thread only; modal; freed when it closes.
#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>

#include "core/CoreRecords.h"
#include "platform/win/Window.h"
#include "trends/chart/OKVChart.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace KVChartScanerForm {

// WM_USER + 200: a value notice of the connector (lParam: TTagValueEntry).
constexpr Win::UINT kValueMessage = Win::WM_USER + 200;
constexpr int32_t kHistorySeconds = 240;

class TKVChartScaner : public QDialog {
public:
    TKVChartScaner(QWidget* owner, const std::string& paramText, KV_Series::TClock clock = {});
    ~TKVChartScaner() override;

    OKVChart::TKVChartDraw& ChartDraw() { return *FDraw; }
    PKVChart::TKVChartProperty& Property() const { return *FDraw->GetProperty(); }
    Win::HWND Handle() const { return FHandle; }

    bool LoadSettings(const std::string& text);
    // The connector's value notice; unknown ids change nothing.
    void ValueChanged(const CoreRecords::TTagValueEntry& entry);
    // What the one-second timer shows in the status bar.
    void RefreshStatus();

    // Controls, for the tests that drive the window.
    QPushButton* WindowButton(int index) const { return FWindowButtons[index]; }
    QPushButton* StepDownButton() const { return FStepDown; }
    QPushButton* StepUpButton() const { return FStepUp; }
    QPushButton* NoStepButton() const { return FNoStep; }
    QTreeWidget* TagList() const { return FTagList; }
    QComboBox* ColorBox() const { return FColorBox; }
    QSpinBox* WidthBox() const { return FWidthBox; }
    QSpinBox* XGridEdit() const { return FXGrid; }
    QSpinBox* YGridEdit() const { return FYGrid; }
    QCheckBox* MainGridBox() const { return FMainGrid; }
    QCheckBox* SubGridBox() const { return FSubGrid; }
    QCheckBox* StopDrawingBox() const { return FStopDrawing; }
    QString StatusText(int panel) const;

private:
    void BuildControls();
    // The groups under the chart ("Параметры отображения", "Параметры линии", "Параметры
    // сетки"), then the exit button beside them and the tag list below.
    void BuildDisplayGroup();
    void BuildLineGroup();
    void BuildGridGroup();
    void BuildTagList();
    void FillControls();
    void BindSeries();
    void LoadHistory();
    std::vector<int32_t> GroupBlock() const;
    void RegisterTags();
    void UnregisterTags();
    KV_Series::TKVSeries* SelectedSeries() const;
    void SelectionChanged();
    void RowChecked(QTreeWidgetItem* item);
    void SeriesLookChanged();
    void SetColorBox(Canvas::TColor colour);

    std::unique_ptr<OKVChart::TKVChartDraw> FDraw;
    Win::HWND FHandle = 0;
    bool FRegistered = false;
    bool FFilling = false;

    QPushButton* FWindowButtons[4] = {};
    QPushButton* FStepDown = nullptr;
    QPushButton* FStepUp = nullptr;
    QPushButton* FNoStep = nullptr;
    QComboBox* FColorBox = nullptr;
    QSpinBox* FWidthBox = nullptr;
    QSpinBox* FXGrid = nullptr;
    QSpinBox* FYGrid = nullptr;
    QCheckBox* FMainGrid = nullptr;
    QCheckBox* FSubGrid = nullptr;
    QCheckBox* FStopDrawing = nullptr;
    QTreeWidget* FTagList = nullptr;
    QLabel* FStatus[2] = {};
    QTimer* FTimer = nullptr;
    QWidget* FChartPanel = nullptr;
};

// Service 1's run: the window, modal, freed before the call returns. Without a display
// nothing is shown and the answer is the cancel code.
int32_t ShowChartScaner(QWidget* owner, const std::string& paramText);

}  // namespace KVChartScanerForm
