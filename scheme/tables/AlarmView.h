#pragma once
// The window that an alarm manager embeds in its scheme: a borderless child of the scheme
// panel on the element's rectangle. It owns the manager's state (settings, active and
// history lists, sound queue), shows the active alarms coloured by priority and kind and
// the history, the help page of the selected alarm, plays the queued sounds on its
// one-second tick, lets the operator filter and sort, and saves the lists as text.
//
// Rows carry the index of their alarm in its list, so the colours, the value and the help
// page always follow the alarm a row shows, whatever the filter. GUI thread only.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "scheme/tables/AlarmLists.h"
#include "scheme/tables/AlarmSound.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;

namespace AlarmView {

// Active columns and history columns.
enum TActiveColumn { colPriority, colDate, colTime, colGroup, colMessage, colValue, kActiveColumns };
enum THistoryColumn { hcPriority, hcStart, hcEnd, hcGroup, hcMessage, kHistoryColumns };

constexpr int32_t kSelectedBack = 0x800000;  // navy
constexpr int32_t kHistoryEvenBack = 0xC0DCC0;

// Colours of a row of the active list: background and text.
struct TRowColors {
    int32_t Back;
    int32_t Text;
};
TRowColors ActiveRowColors(const AlarmSettings::TSettingsRecord& s, const AlarmLists::TActiveAlarm& a,
                           int32_t fontColor, bool selected);

class TAlarmViewDialog : public QWidget {
public:
    // clock: what the alarms' times are read from; it outlives the view.
    explicit TAlarmViewDialog(QWidget* parent, const LocalClock::TClock& clock = LocalClock::SystemClock());
    ~TAlarmViewDialog() override;

    AlarmLists::TAlarmState& State() { return FState; }
    AlarmSettings::TAlarmManagerSettings& Settings() { return FState.Settings; }

    void ApplySettings();
    void FillActiveView();
    void FillHistoryView();
    // Shows the help page of the selected alarm (only while the help panel is visible).
    void AlarmsListViewSelectItem();
    void UpdateButtons();
    // The one-second tick: refills dirty views, then the sound tick.
    void OnTimer();
    void OnAlarmTimerTick();
    void ResortDataType(int mode);
    void OnAlarmHeaderClick(int section);
    // A click on a history header section: "Начало" orders by the start, "Окончание" by
    // the end, the others as the active header; then the history list's first row is selected.
    void HistoryHeaderControlSectionClick(int section);
    // Column fitting, and the help panel at half the active page.
    void OnResizeFrame();
    // The message columns take what the other columns leave of the lists' width.
    void FitColumns();
    void OnSaveData();
    void SetTimerEnabled(bool on);
    // Design mode: two sample alarms in place of live data, the first row selected.
    void ShowSampleAlarms();
    // The view as a picture of its size.
    Bitmap::TBitmap Picture();

    // Whether an alarm passes the filter check boxes.
    bool Passes(const AlarmLists::TActiveAlarm& a) const;
    // The alarm a row of the active view shows; nullptr beyond the list.
    const AlarmLists::TActiveAlarm* RowAlarm(int row) const;
    const AlarmSound::TSoundPlayer& Player() const { return *FPlayer; }
    bool SoundBusy() const { return FSoundBusy; }
    // Text of the help page's address (empty: none).
    const std::string& HelpAddress() const { return FHelpAddress; }
    QTimer* Timer() const { return FTimer; }

    // Called when the view's own background is clicked (the element passes it on).
    std::function<void()> OnBackgroundClick;

    QFrame* CaptionPanel;
    QFrame* AlarmsSettingPanel;
    QCheckBox* ShowAlarmsCheckBox;
    QCheckBox* ShowWarningsCheckBox;
    QCheckBox* PriorityCheckBox[10];
    QComboBox* SortByComboBox;
    QPushButton* PrintButton;
    QPushButton* SaveDataButton;
    QTabWidget* PageControl;
    QWidget* AlarmsTabSheet;
    QWidget* HistoryTabSheet;
    QTreeWidget* AlarmsListView;
    QTreeWidget* HistoryListView;
    QSplitter* Splitter;
    QWidget* HelpRMPanel;
    QTextBrowser* WebBrowser;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void BuildControls();
    void Navigate(const std::string& path);

    AlarmLists::TAlarmState FState;
    std::unique_ptr<AlarmSound::TSoundPlayer> FPlayer;
    bool FSoundBusy = false;
    std::string FHelpAddress;
    QTimer* FTimer;
};

}  // namespace AlarmView
