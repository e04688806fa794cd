#include "scheme/tables/PAlarmsFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/FontPick.h"
#include "platform/text/StrUtils.h"
#include "scheme/tables/AlarmsDataEditor.h"
#include "scheme/tables/PKVGreedDlg.h"

namespace PAlarmsFrame {

namespace {

QString Tr(const char* text)
{
    return QString::fromStdString(HBremsolt::TranslateText(text));
}

QString Css(int32_t c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

void PaintSample(QLabel* label, int32_t back, int32_t text)
{
    label->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2; border: 1px solid gray").arg(Css(back), Css(text)));
}

}  // namespace

TAlarmsPropertiesDialog::TAlarmsPropertiesDialog(QWidget* owner, const AlarmSettings::TAlarmManagerSettings& settings)
    : QDialog(owner), FCopy(settings)
{
    setWindowTitle(Tr("Свойства менеджера ошибок..."));
    BuildControls();
    LoadControls();
}

void TAlarmsPropertiesDialog::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    main->addWidget(Pages);

    BuildContentPage();
    BuildColoursPage();
    BuildServicePage();
    BuildDataPage();

    const AlarmsDataEditor::TAlarmButtons buttons = AlarmsDataEditor::MakeAlarmButtons(this, [this] { OnOkButton(); });
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;
    HelpButton = buttons.Help;
    main->addLayout(buttons.Layout);
}

void TAlarmsPropertiesDialog::BuildContentPage()
{
    auto* content = new QWidget(Pages);
    auto* contentLayout = new QVBoxLayout(content);
    auto* show = new QGroupBox(Tr(" Отображать "), content);
    auto* showGrid = new QGridLayout(show);
    ShowAlarms = new QCheckBox(Tr("Аварии"), show);
    ShowWarnings = new QCheckBox(Tr("Предупреждения"), show);
    showGrid->addWidget(ShowAlarms, 0, 0, 1, 3);
    showGrid->addWidget(ShowWarnings, 0, 3, 1, 4);
    for (int p = 0; p < 10; ++p) {
        Priority[p] = new QCheckBox(QString::number(p), show);
        showGrid->addWidget(Priority[p], 1, p);
    }
    showGrid->addWidget(new QLabel(Tr("Сортировать по:"), show), 2, 0, 1, 3);
    SortOrder = new QComboBox(show);
    SortOrder->addItems({Tr("По дате и времени"), Tr("По группам"), Tr("По приоритету"), Tr("По сообщению")});
    showGrid->addWidget(SortOrder, 2, 3, 1, 7);
    contentLayout->addWidget(show);

    auto* panels = new QGroupBox(Tr(" Панели и данные "), content);
    auto* panelsGrid = new QGridLayout(panels);
    ControlPanel = new QCheckBox(Tr("Панель управления"), panels);
    HeaderPanel = new QCheckBox(Tr("Панель заголовка"), panels);
    HelpPanel = new QCheckBox(Tr("Панель справки"), panels);
    panelsGrid->addWidget(ControlPanel, 0, 0);
    panelsGrid->addWidget(HeaderPanel, 1, 0);
    panelsGrid->addWidget(HelpPanel, 2, 0);
    const char* columns[] = {"Дата", "Время", "Группа", "Значение"};
    for (int c = 0; c < 4; ++c) {
        ColumnShown[c] = new QCheckBox(Tr(columns[c]), panels);
        ColumnWidth[c] = new QSpinBox(panels);
        ColumnWidth[c]->setRange(0, 1000);
        panelsGrid->addWidget(ColumnShown[c], c, 1);
        panelsGrid->addWidget(ColumnWidth[c], c, 2);
    }
    ShowMilliseconds = new QCheckBox(Tr("Отображать милисекунды"), panels);
    panelsGrid->addWidget(ShowMilliseconds, 3, 0);
    FontButton = new QPushButton(Tr("Шрифт..."), panels);
    FontSample = new QLabel(panels);
    FontSample->setFrameShape(QFrame::Panel);
    panelsGrid->addWidget(FontButton, 4, 0);
    panelsGrid->addWidget(FontSample, 4, 1, 1, 2);
    GridLines = new QCheckBox(Tr("Отображать сетку"), panels);
    HistoryPage = new QCheckBox(Tr("Отображать history-список"), panels);
    WholeWindow = new QCheckBox(Tr("Использовать всю область окна"), panels);
    CaptionPanel = new QCheckBox(Tr("Отображать заголовок"), panels);
    panelsGrid->addWidget(GridLines, 5, 0);
    panelsGrid->addWidget(HistoryPage, 5, 1, 1, 2);
    panelsGrid->addWidget(WholeWindow, 6, 0);
    panelsGrid->addWidget(CaptionPanel, 6, 1, 1, 2);
    panelsGrid->addWidget(new QLabel(Tr("Количество элементов в history:"), panels), 7, 0);
    HistoryDepth = new QSpinBox(panels);
    HistoryDepth->setRange(0, AlarmSettings::kMaxHistoryDepth);
    panelsGrid->addWidget(HistoryDepth, 7, 1);
    contentLayout->addWidget(panels);
    Pages->addTab(content, Tr("Состав"));
    connect(FontButton, &QPushButton::clicked, this, [this] { OnSelectFont(); });
}

void TAlarmsPropertiesDialog::BuildColoursPage()
{
    auto* colours = new QTabWidget(Pages);
    auto* panelColours = new QWidget(colours);
    auto* panelForm = new QFormLayout(panelColours);
    ActiveListColor = new PKVGreedDlg::TColorBox(panelColours);
    HistoryListColor = new PKVGreedDlg::TColorBox(panelColours);
    ControlPanelColor = new PKVGreedDlg::TColorBox(panelColours);
    panelForm->addRow(Tr("Цвет панели аварий..."), ActiveListColor);
    panelForm->addRow(Tr("Цвет панели истории аварий..."), HistoryListColor);
    panelForm->addRow(Tr("Цвет панели управления..."), ControlPanelColor);
    colours->addTab(panelColours, Tr("Панели"));

    auto* dataColours = new QGroupBox(Tr(" Цвета активных аварий "), colours);
    auto* dataLayout = new QVBoxLayout(dataColours);
    dataLayout->addWidget(new QLabel(Tr("Выберите приоритет:"), dataColours));
    auto* buttons = new QHBoxLayout;
    for (int p = 0; p < 10; ++p) {
        PriorityButton[p] = new QPushButton(QString::number(p), dataColours);
        PriorityButton[p]->setCheckable(true);
        PriorityButton[p]->setAutoExclusive(true);
        PriorityButton[p]->setMaximumWidth(28);
        buttons->addWidget(PriorityButton[p]);
        connect(PriorityButton[p], &QPushButton::clicked, this, [this, p] { OnSetColorValues(p); });
    }
    dataLayout->addLayout(buttons);
    auto* kinds = new QGridLayout;
    AlarmText = new PKVGreedDlg::TColorBox(dataColours);
    AlarmBack = new PKVGreedDlg::TColorBox(dataColours);
    WarningText = new PKVGreedDlg::TColorBox(dataColours);
    WarningBack = new PKVGreedDlg::TColorBox(dataColours);
    AlarmSample = new QLabel(Tr("Аварийный останов"), dataColours);
    WarningSample = new QLabel(Tr("Высокие обороты"), dataColours);
    kinds->addWidget(new QLabel(Tr("Аварии:"), dataColours), 0, 0);
    kinds->addWidget(new QLabel(Tr("Цвет текста..."), dataColours), 0, 1);
    kinds->addWidget(AlarmText, 0, 2);
    kinds->addWidget(new QLabel(Tr("Цвет фона..."), dataColours), 1, 1);
    kinds->addWidget(AlarmBack, 1, 2);
    kinds->addWidget(AlarmSample, 0, 3, 2, 1);
    kinds->addWidget(new QLabel(Tr("Предупреждения:"), dataColours), 2, 0);
    kinds->addWidget(new QLabel(Tr("Цвет текста..."), dataColours), 2, 1);
    kinds->addWidget(WarningText, 2, 2);
    kinds->addWidget(new QLabel(Tr("Цвет фона..."), dataColours), 3, 1);
    kinds->addWidget(WarningBack, 3, 2);
    kinds->addWidget(WarningSample, 2, 3, 2, 1);
    dataLayout->addLayout(kinds);
    NoColorDesign = new QCheckBox(Tr("Не использовать цветовое оформление"), dataColours);
    dataLayout->addWidget(NoColorDesign);
    dataLayout->addStretch();
    colours->addTab(dataColours, Tr("Данные"));
    for (PKVGreedDlg::TColorBox* box : {AlarmText, AlarmBack, WarningText, WarningBack})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { OnChangeColor(); });
    Pages->addTab(colours, Tr("Цвета"));
}

void TAlarmsPropertiesDialog::BuildServicePage()
{
    auto* service = new QGroupBox(Tr(" Звуковое сопровождение "), Pages);
    auto* serviceForm = new QFormLayout(service);
    SoundsEnabled = new QCheckBox(Tr("Звуковое сопровождение разрешено"), service);
    serviceForm->addRow(SoundsEnabled);
    SoundThreshold = new QSpinBox(service);
    SoundThreshold->setRange(0, 9);
    serviceForm->addRow(Tr("Звуковое сопровождение для приоритета >="), SoundThreshold);
    UseDefaultSound = new QCheckBox(Tr("Использовать звук по умолчанию"), service);
    UseDefaultHelp = new QCheckBox(Tr("Использовать справочник по умолчанию"), service);
    serviceForm->addRow(UseDefaultSound);
    serviceForm->addRow(UseDefaultHelp);
    HistoryFileName = new QLineEdit(service);
    HistoryFileName->setMaxLength(255);
    serviceForm->addRow(Tr("Имя файла LOG списка:"), HistoryFileName);
    KeepHistory = new QCheckBox(Tr("Сохранять данные в LOG списке"), service);
    serviceForm->addRow(KeepHistory);
    Pages->addTab(service, Tr("Сервис"));
}

void TAlarmsPropertiesDialog::BuildDataPage()
{
    auto* data = new QGroupBox(Tr(" Данные менеджера тревог "), Pages);
    auto* dataPage = new QVBoxLayout(data);
    ChangeDataButton = new QPushButton(Tr("Изменить..."), data);
    dataPage->addWidget(ChangeDataButton);
    dataPage->addStretch();
    Pages->addTab(data, Tr("Данные"));
    connect(ChangeDataButton, &QPushButton::clicked, this, [this] { OnChangeAlarmsData(); });
}

void TAlarmsPropertiesDialog::LoadControls()
{
    FLoading = true;
    const AlarmSettings::TSettingsRecord& s = FCopy.Record;
    ShowAlarms->setChecked(s.ShowAlarms);
    ShowWarnings->setChecked(s.ShowWarnings);
    for (int p = 0; p < 10; ++p)
        Priority[p]->setChecked((s.Priorities >> p) & 1);
    SortOrder->setCurrentIndex(s.SortOrder <= 3 ? s.SortOrder : 0);
    ControlPanel->setChecked(s.ControlPanel);
    HeaderPanel->setChecked(s.HeaderPanel);
    HelpPanel->setChecked(s.HelpPanel);
    const int32_t widths[] = {s.DateWidth, s.TimeWidth, s.GroupWidth, s.ValueWidth};
    for (int c = 0; c < 4; ++c) {
        ColumnShown[c]->setChecked((s.Columns >> c) & 1);
        ColumnWidth[c]->setValue(widths[c]);
    }
    ShowMilliseconds->setChecked(s.ShowMilliseconds);
    FSampleFont = FCopy.Font;
    FontSample->setText(QString::fromStdString(FSampleFont.Name));
    FontPick::ShowSample(FontSample, FSampleFont);
    GridLines->setChecked(s.GridLines);
    HistoryPage->setChecked(s.HistoryPage);
    WholeWindow->setChecked(s.WholeWindow);
    HistoryDepth->setValue(s.HistoryDepth);
    CaptionPanel->setChecked(s.CaptionPanel);
    ActiveListColor->SetSelectedColor(s.ActiveListColor);
    HistoryListColor->SetSelectedColor(s.HistoryListColor);
    ControlPanelColor->SetSelectedColor(s.ControlPanelColor);
    NoColorDesign->setChecked(s.NoColorDesign);
    SoundsEnabled->setChecked(s.SoundsEnabled);
    SoundThreshold->setValue(s.SoundThreshold);
    UseDefaultSound->setChecked(s.UseDefaultSound);
    UseDefaultHelp->setChecked(s.UseDefaultHelp);
    HistoryFileName->setText(QString::fromStdString(FCopy.HistoryFileName()));
    KeepHistory->setChecked(s.KeepHistory);
    FLoading = false;
    PriorityButton[0]->setChecked(true);
    OnSetColorValues(0);
}

void TAlarmsPropertiesDialog::ShowSamples()
{
    const AlarmSettings::TPriorityColors& c = FCopy.Record.Colors[FPriority];
    PaintSample(AlarmSample, c.AlarmBack, c.AlarmText);
    PaintSample(WarningSample, c.WarningBack, c.WarningText);
}

void TAlarmsPropertiesDialog::OnSetColorValues(int priority)
{
    if (priority < 0 || priority > 9)
        return;
    FPriority = priority;
    const AlarmSettings::TPriorityColors& c = FCopy.Record.Colors[priority];
    FLoading = true;
    AlarmText->SetSelectedColor(c.AlarmText);
    AlarmBack->SetSelectedColor(c.AlarmBack);
    WarningText->SetSelectedColor(c.WarningText);
    WarningBack->SetSelectedColor(c.WarningBack);
    FLoading = false;
    ShowSamples();
}

void TAlarmsPropertiesDialog::OnChangeColor()
{
    if (FLoading)
        return;
    AlarmSettings::TPriorityColors& c = FCopy.Record.Colors[FPriority];
    c.AlarmText = AlarmText->SelectedColor();
    c.AlarmBack = AlarmBack->SelectedColor();
    c.WarningText = WarningText->SelectedColor();
    c.WarningBack = WarningBack->SelectedColor();
    ShowSamples();
}

void TAlarmsPropertiesDialog::OnSelectFont()
{
    Canvas::TFont font = FSampleFont;
    if (!FontPick::PickFont(this, font))
        return;
    FSampleFont = font;
    FontSample->setText(QString::fromStdString(font.Name));
    FontPick::ShowSample(FontSample, font);
}

void TAlarmsPropertiesDialog::OnChangeAlarmsData()
{
    AlarmsDataEditor::ShowAlarmDataEditor(this, FCopy.Groups.get());
}

void TAlarmsPropertiesDialog::OnOkButton()
{
    AlarmSettings::TSettingsRecord& s = FCopy.Record;
    s.ShowAlarms = ShowAlarms->isChecked();
    s.ShowWarnings = ShowWarnings->isChecked();
    uint16_t set = 0;
    for (int p = 0; p < 10; ++p)
        if (Priority[p]->isChecked())
            set |= uint16_t(1u << p);
    s.Priorities = set;
    s.SortOrder = static_cast<uint8_t>(std::max(0, SortOrder->currentIndex()));
    s.ControlPanel = ControlPanel->isChecked();
    s.HeaderPanel = HeaderPanel->isChecked();
    s.HelpPanel = HelpPanel->isChecked();
    uint8_t bits = 0;
    for (int c = 0; c < 4; ++c)
        if (ColumnShown[c]->isChecked())
            bits |= uint8_t(1u << c);
    s.Columns = bits;
    s.DateWidth = ColumnWidth[0]->value();
    s.TimeWidth = ColumnWidth[1]->value();
    s.GroupWidth = ColumnWidth[2]->value();
    s.ValueWidth = ColumnWidth[3]->value();
    s.ShowMilliseconds = ShowMilliseconds->isChecked();
    FCopy.Font = FSampleFont;
    s.GridLines = GridLines->isChecked();
    s.HistoryPage = HistoryPage->isChecked();
    s.WholeWindow = WholeWindow->isChecked();
    s.HistoryDepth = HistoryDepth->value();
    s.CaptionPanel = CaptionPanel->isChecked();
    s.ActiveListColor = ActiveListColor->SelectedColor();
    s.HistoryListColor = HistoryListColor->SelectedColor();
    s.ControlPanelColor = ControlPanelColor->SelectedColor();
    s.NoColorDesign = NoColorDesign->isChecked();
    s.SoundsEnabled = SoundsEnabled->isChecked();
    s.SoundThreshold = SoundThreshold->value();
    s.UseDefaultSound = UseDefaultSound->isChecked();
    s.UseDefaultHelp = UseDefaultHelp->isChecked();
    FCopy.SetHistoryFileName(HistoryFileName->text().toStdString());
    s.KeepHistory = KeepHistory->isChecked();
    accept();
}

bool ShowAlarmsProperties(QWidget* owner, AlarmSettings::TAlarmManagerSettings& settings)
{
    TAlarmsPropertiesDialog dialog(owner, settings);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    settings = dialog.Copy();
    return true;
}

}  // namespace PAlarmsFrame
