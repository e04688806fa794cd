#pragma once
// The trend chart element's property dialog "Свойства элемента...": every field of the
// chart property record on its pages ("Общие", "Абсцисса", "Ордината", "3D",
// "Управление", "Графики"), the six fonts on their "Шрифт" buttons and the background
// picture. The dialog edits a copy of the record; the element's record changes only on
// "Да". Controls are named after the property they edit (BackWall_Pen_SmallDots_CheckBox),
// so tests find them by name.
#include <QDialog>

#include <array>
#include <functional>
#include <vector>

#include "kit/dialogs/DialogKit.h"
#include "scheme/tables/ChartProps.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace PTrendFrame {

struct TBuilder;

inline constexpr const char* kCaption = "Свойства элемента...";

class TTrendPropertyDialog : public QDialog {
public:
    explicit TTrendPropertyDialog(QWidget* owner);

    // Record into the controls (the dialog's own copy), the first pen shown.
    void LoadRecord(const ChartProps::TChartProperties& p);
    // The dialog into the record (on "Да").
    void StoreRecord(ChartProps::TChartProperties& p);

    void OnSelectSeries(int index);
    void OnUpdateSeries();
    void OnSelectTag();
    void OnOpenPicture();
    void OnClearPicture();

    const ChartProps::TChartProperties& Own() const { return FOwn; }
    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& image);

    QTabWidget* Pages = nullptr;
    QComboBox* SeriesComboBox = nullptr;
    QLineEdit* TagNameEdit = nullptr;
    QLabel* TagDescription = nullptr;
    QLabel* PictureView = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* HelpButton = nullptr;
    std::array<Canvas::TFont, ChartProps::kFontCount> Fonts;

private:
    friend struct TBuilder;
    void Build();
    // One function a page; the axis pages are made twice, for the bottom and the left axis.
    void BuildTitlesPage(TBuilder& b, QTabWidget* general);
    void BuildBorderPage(TBuilder& b, QTabWidget* general);
    void BuildBackgroundPage(TBuilder& b, QTabWidget* general);
    void BuildWallsPage(TBuilder& b, QTabWidget* general);
    void BuildFramePage(TBuilder& b, QTabWidget* general);
    void BuildAxisPages(TBuilder& b, int left);
    void BuildAxisScalePage(TBuilder& b, QTabWidget* axisTabs, int left);
    void Build3DPage(TBuilder& b);
    void BuildControlPage(TBuilder& b);
    void BuildSeriesPages();
    void BuildSeriesGeneralPage(TBuilder& pb, QTabWidget* tabs);
    void BuildSeriesLinePage(TBuilder& pb, QTabWidget* tabs);
    void BuildSeriesMarksPage(TBuilder& pb, QTabWidget* tabs);
    ChartProps::TChartPen& PenRec() { return FOwn.Rec.Pens[FPen < 0 ? 0 : FPen]; }

    ChartProps::TChartProperties FOwn;
    QImage FPicture;
    // Each control's load (record to control) and store (control to record).
    std::vector<std::function<void()>> FLoad;
    std::vector<std::function<void()>> FStore;
    std::vector<std::function<void()>> FPenLoad;
    std::vector<std::function<void()>> FPenStore;
    bool FPenSuspended = false;
    int FPen = -1;
};

// How the dialogs of the trend chart run: modally when windows may show and as cancelled
// otherwise.
using DialogKit::RunDialog;

// Runs the dialog on the record; on "Да" the record takes the dialog's values. Answers
// whether "Да" was chosen.
bool ShowChartProperties(QWidget* owner, ChartProps::TChartProperties& p);

}  // namespace PTrendFrame
