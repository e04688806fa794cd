#pragma once
// The alarm manager's properties dialog "Свойства менеджера ошибок...": what it shows and
// evaluates, its colours per priority, sound and history options, and the button that
// opens the alarm definitions editor. It works on a complete copy of the settings and
// hands it back only on "Да".
#include <QDialog>

#include "platform/canvas/Canvas.h"
#include "scheme/tables/AlarmSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace PKVGreedDlg {
class TColorBox;
}

namespace PAlarmsFrame {

class TAlarmsPropertiesDialog : public QDialog {
public:
    TAlarmsPropertiesDialog(QWidget* owner, const AlarmSettings::TAlarmManagerSettings& settings);

    void OnSetColorValues(int priority);
    void OnChangeColor();
    void OnSelectFont();
    void OnChangeAlarmsData();
    void OnOkButton();

    AlarmSettings::TAlarmManagerSettings& Copy() { return FCopy; }
    int CurrentPriority() const { return FPriority; }

    QTabWidget* Pages;
    QCheckBox* ShowAlarms;
    QCheckBox* ShowWarnings;
    QCheckBox* Priority[10];
    QComboBox* SortOrder;
    QCheckBox* ControlPanel;
    QCheckBox* HeaderPanel;
    QCheckBox* HelpPanel;
    QCheckBox* ColumnShown[4];
    QSpinBox* ColumnWidth[4];
    QCheckBox* ShowMilliseconds;
    QPushButton* FontButton;
    QLabel* FontSample;
    QCheckBox* GridLines;
    QCheckBox* HistoryPage;
    QCheckBox* WholeWindow;
    QSpinBox* HistoryDepth;
    QCheckBox* CaptionPanel;
    PKVGreedDlg::TColorBox* ActiveListColor;
    PKVGreedDlg::TColorBox* HistoryListColor;
    PKVGreedDlg::TColorBox* ControlPanelColor;
    QPushButton* PriorityButton[10];
    PKVGreedDlg::TColorBox* AlarmText;
    PKVGreedDlg::TColorBox* AlarmBack;
    PKVGreedDlg::TColorBox* WarningText;
    PKVGreedDlg::TColorBox* WarningBack;
    QLabel* AlarmSample;
    QLabel* WarningSample;
    QCheckBox* NoColorDesign;
    QCheckBox* SoundsEnabled;
    QSpinBox* SoundThreshold;
    QCheckBox* UseDefaultSound;
    QCheckBox* UseDefaultHelp;
    QLineEdit* HistoryFileName;
    QCheckBox* KeepHistory;
    QPushButton* ChangeDataButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

private:
    void BuildControls();
    // The pages "Состав", "Цвета", "Сервис" and "Данные".
    void BuildContentPage();
    void BuildColoursPage();
    void BuildServicePage();
    void BuildDataPage();
    void LoadControls();
    void ShowSamples();

    AlarmSettings::TAlarmManagerSettings FCopy;
    Canvas::TFont FSampleFont;
    int FPriority = 0;
    bool FLoading = false;
};

// Runs the dialog modally on a copy; on "Да" the copy replaces the settings.
bool ShowAlarmsProperties(QWidget* owner, AlarmSettings::TAlarmManagerSettings& settings);

}  // namespace PAlarmsFrame
