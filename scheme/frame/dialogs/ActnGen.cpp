#include "scheme/frame/dialogs/ActnGen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/EVTApi.h"
#include "core/GDBApi.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/PLINSApi.h"
#include "core/Project.h"
#include "core/VLApi.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/painters/GradientPaint.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "scheme/frame/actions/MenuClas.h"
#include "scheme/frame/actions/MenuData.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/YesNoDlg.h"

namespace ActnGen {

using ActnData::TActionRecord;
using ActnData::TNameBlock;
using ActnData::TServiceBlock;

const char* const kComponentWords[4] = {"VARVIEWER", "ARCVIEWER", "GDBSELECT", "ALARMMNG"};

namespace {

constexpr Canvas::TColor kHeaderColour = 0xE6DED9;
constexpr int kHeaderStyle = 2;
constexpr const char* kLibraryError = "Ошибка в вызове функции библиотеки расширений.";
// A library that claims more services than this is answering nonsense.
constexpr int32_t kMaxServices = 4096;

// Type list order of the dialog.
constexpr uint8_t kTypeOrder[] = {0, 1, 2, 3, 4, 5, 10, 9, 6, 7, 8};

enum TPanel { pnCode, pnCommand, pnEvent, pnScheme, pnComponent, pnProgram, pnService, pnMenu, pnQuestion };

int PanelOfType(uint8_t type)
{
    switch (type) {
    case ActnData::atMacroCode:
        return pnCode;
    case ActnData::atMacroCommand:
        return pnCommand;
    case ActnData::atRaiseEvent:
        return pnEvent;
    case ActnData::atShowScheme:
        return pnScheme;
    case ActnData::atShowComponent:
        return pnComponent;
    case ActnData::atRunProgram:
        return pnProgram;
    case ActnData::atExtensionService:
        return pnService;
    case ActnData::atPopupMenu:
        return pnMenu;
    default:
        return pnQuestion;
    }
}

const char* const kComponentNames[4] = {"Панель просмотра переменных", "Панель просмотра архива",
                                        "Диалог выбора мнемосхем", "Список активных тревог"};
const char* const kComponentDescriptions[4] = {
    "Компонент просмотра текущего значения всех тегов, используемых в проекте. Компонент занимает центральную "
    "панель и имеет свойство автоматического изменения размеров.",
    "Активизируется компонент просмотра системного архива. Компонент занимает центральную панель, работает в "
    "фоновом режиме и имеет свойство автоматического изменения размеров.",
    "Вызывается диалоговое окно выбора мнемосхем из списка. Все мнемосхемы отсортированы в списке по возрастанию "
    "внутреннего идентификатора. Вид диалогового окна завичит от версии исполнительной части комплекса.",
    "Вызывается диалоговое окно менеджера тревог. Вид диалогового окна завичит от версии исполнительной части "
    "комплекса.",
};

const char* const kMenuExplanation =
    "Всплывающее меню показывается при возникновении события. Каждый элемент меню выполняет своё действие.";

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}
std::string S(const QString& text)
{
    return text.toStdString();
}

const TNameBlock* NameBlockOf(const std::vector<uint8_t>& tail)
{
    return tail.size() == sizeof(TNameBlock) ? reinterpret_cast<const TNameBlock*>(tail.data()) : nullptr;
}

std::string BlockName(const std::vector<uint8_t>& block)
{
    const TNameBlock* names = NameBlockOf(block);
    return names ? FixedText::ReadShort(names->Name) : std::string();
}

std::vector<uint8_t> EmptyNameBlock(uint8_t type)
{
    return ActnData::MakeNameBlock(type, {});
}

// The editor's text as UTF-8.
std::string EditorText(const RMEditor::TRMLineEditor* editor)
{
    const int32_t size = editor->GetTextSize();
    std::vector<char> buffer(std::max<int32_t>(size, 1), '\0');
    editor->GetText(buffer.data(), static_cast<int32_t>(buffer.size()));
    return std::string(buffer.data());
}

// The screen-forms library's picker, over owner, and descriptions.
bool ScreenFormsNavigator(QWidget* owner, std::string& name)
{
    char buffer[301] = {};
    FixedText::WriteZ(buffer, sizeof buffer, name);
    if (!GDBNavigatorDialog(OwnerWindow::HandleOf(owner), nullptr, buffer))
        return false;
    name = FixedText::ReadZ(buffer, sizeof buffer);
    return !name.empty();
}

bool DefaultSchemeInfo(const std::string& name, std::string& description)
{
    GDBApi::TFormInfo info{};
    if (name.empty() || GDBGetFormInfoByName(Cp1251::FromUtf8(name).c_str(), &info) != GDBApi::kOk)
        return false;
    description = FixedText::ReadZ(info.Description, sizeof info.Description);
    return true;
}

TSchemeInfo SchemeInfo;

bool PickSchemeName(QWidget* owner, std::string& name)
{
    return HostUi::Ui().Pick(HostUi::TPick::Scheme, owner, name,
                             [owner](std::string& current) { return ScreenFormsNavigator(owner, current); });
}

bool LookUpScheme(const std::string& name, std::string& description)
{
    return SchemeInfo ? SchemeInfo(name, description) : DefaultSchemeInfo(name, description);
}

// The hooks live in other units whose own initialisers may run after this one and would
// clear them; in a program they are installed once the application object exists, and
// again by every dialog of this unit. A library loaded into a running application installs
// them where it initialises (SchemeElements::InstallCoreHooks): an event queued from here
// would outlive the library if it were unloaded before the event loop ran.
void ScheduleHooks()
{
    if (!QCoreApplication::instance())
        qAddPreRoutine(&InstallHooks);
}

const bool HooksScheduled = (ScheduleHooks(), true);

}  // namespace

void InstallHooks()
{
    ActnData::SetAskYesNo(&YesNoDlg::AskYesNo);
    MenuClas::SetActionSettingProc([](QWidget* owner, const std::string& caption, bool noPopupMenu,
                                      CondCtrl::TConditionsDecoder* condition, ActnData::TActionRecord& action) {
        return ExecuteActionSetting(owner, {caption, noPopupMenu}, condition, action);
    });
}

// ---- shared pieces of both dialogs

THeaderPanel::THeaderPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("HeaderPanel");
    setMinimumHeight(40);
    FPicture = GradientPaint::MakeGradientBitmap(1, 1, kHeaderColour, kHeaderStyle, Canvas::clWhite);
}

void THeaderPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FPicture = GradientPaint::MakeGradientBitmap(std::max(1, width()), std::max(1, height()), kHeaderColour,
                                                 kHeaderStyle, Canvas::clWhite);
}

void THeaderPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FPicture)
        painter.drawImage(0, 0, FPicture->Image());
}

void ShowHelp(QWidget* owner)
{
    const std::string caption = Cp1251::FromUtf8("Информация");
    const std::string text =
        Cp1251::FromUtf8(HBremsolt::TranslateText("Здесь будет происходить вызов справочной системы."));
    InfoMessageExt(OwnerWindow::HandleOf(owner), caption.c_str(), text.c_str(), 0);
}

void SetupConditionEditor(RMEditor::TRMLineEditor* editor, const CondCtrl::TConditionsDecoder& condition)
{
    editor->SetKeyWords(kConditionKeyWords);
    editor->SetRemarks(kConditionRemarks);
    editor->SetText(condition.Conditions().c_str());
}

bool AcceptCondition(QWidget* owner, RMEditor::TRMLineEditor* editor, CondCtrl::TConditionsDecoder& condition)
{
    condition.SetConditions(EditorText(editor));
    const int32_t error = condition.LastError();
    if (error == CondCtrl::ceNone)
        return true;
    char message[512];
    std::snprintf(message, sizeof message, HBremsolt::TranslateText(kConditionQuestion).c_str(), error);
    return YesNoDlg::AskYesNo(owner, message) != YesNoDlg::mrNo;
}

void SetSchemeInfo(TSchemeInfo info)
{
    SchemeInfo = std::move(info);
}

// ---- the dialog

TActionGeneralSetting::TActionGeneralSetting(QWidget* owner, const TActionSettingCaption& caption,
                                             const CondCtrl::TConditionsDecoder* condition, const TActionRecord& action)
    : QDialog(owner)
{
    InstallHooks();
    setObjectName("ActionGeneralSetting");
    setWindowTitle(Q(caption.Caption));
    setModal(true);
    ActnData::CopyAction(action, FAction);
    if (condition) {
        FCondition = std::make_unique<CondCtrl::TConditionsDecoder>();
        condition->AssignTo(FCondition.get());
    }
    FEventBlock = EmptyNameBlock(ActnData::atRaiseEvent);
    FSchemeBlock = EmptyNameBlock(ActnData::atShowScheme);

    BuildControls();
    for (uint8_t type : kTypeOrder) {
        if (type == ActnData::atPopupMenu && caption.NoPopupMenu)
            continue;
        auto* item = new QListWidgetItem(Q(ActnData::GetActionTypeName(type)), TypeList);
        item->setData(Qt::UserRole, type);
    }
    // The list is as wide as its longest name, so no name is cut and no scroll bar shows.
    TypeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TypeList->setMinimumWidth(TypeList->sizeHintForColumn(0) + 2 * TypeList->frameWidth() +
                              TypeList->verticalScrollBar()->sizeHint().width());
    FillCodeWordTables();
    FillLibraries();
    ComponentList->setCurrentRow(0);
    ShowAction();
    if (FCondition) {
        SetupConditionEditor(ConditionEditor, *FCondition);
    } else {
        Pages->setTabVisible(Pages->indexOf(LockPage), false);
    }
    Pages->setCurrentWidget(ActionPage);
}

TActionGeneralSetting::~TActionGeneralSetting() = default;

TDialogButtons LayOutDialog(QDialog* dialog, QWidget* header, QTabWidget* pages, int width, int height)
{
    TDialogButtons b;
    b.Ok = new QPushButton(QStringLiteral("Да"), dialog);
    b.Ok->setObjectName("OkButton");
    b.Cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    b.Cancel->setObjectName("CancelButton");
    b.Help = new QPushButton(QStringLiteral("Помощь"), dialog);
    b.Help->setObjectName("HelpButton");
    QObject::connect(b.Ok, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    QObject::connect(b.Cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    QObject::connect(b.Help, &QPushButton::clicked, dialog, [dialog] { ShowHelp(dialog); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(b.Ok);
    buttons->addWidget(b.Cancel);
    buttons->addWidget(b.Help);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(header);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    dialog->resize(width, height);
    return b;
}

void TActionGeneralSetting::BuildControls()
{
    Header = new THeaderPanel(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("PageControl1");
    ActionPage = new QWidget;
    ActionPage->setObjectName("ActionSheet");
    LockPage = new QWidget;
    LockPage->setObjectName("LockSheet");
    Pages->addTab(ActionPage, QStringLiteral("Действие"));
    Pages->addTab(LockPage, QStringLiteral("Блокировка"));

    TypeList = new QListWidget(ActionPage);
    TypeList->setObjectName("TypeList");
    SettingsFrame = new QGroupBox(ActionPage);
    SettingsFrame->setObjectName("SettingsFrame");
    Panels = new QStackedWidget(SettingsFrame);
    auto* frameLayout = new QVBoxLayout(SettingsFrame);
    frameLayout->addWidget(Panels);
    auto* actionLayout = new QHBoxLayout(ActionPage);
    actionLayout->addWidget(TypeList, 1);
    actionLayout->addWidget(SettingsFrame, 3);

    // The settings panels, stacked in the order of their numbers (pnCode first).
    BuildCodeAndNamePanels();
    BuildComponentPanel();
    BuildProgramPanel();
    BuildServicePanel();
    BuildMenuPanel();
    BuildQuestionPanel();
    connect(TypeList, &QListWidget::currentRowChanged, this, [this] { TypeChanged(); });

    ConditionEditor = new RMEditor::TRMLineEditor(LockPage);
    ConditionEditor->setObjectName("ConditionEditor");
    auto* lockLayout = new QVBoxLayout(LockPage);
    lockLayout->addWidget(ConditionEditor);

    const TDialogButtons buttons = LayOutDialog(this, Header, Pages, 620, 440);
    OkButton = buttons.Ok;
    OkButton->setDefault(true);
    CancelButton = buttons.Cancel;
    HelpButton = buttons.Help;
}

void TActionGeneralSetting::BuildCodeAndNamePanels()
{
    auto namePanel = [this](QLineEdit*& name, QLabel*& description, QPushButton*& pick, const char* id) {
        auto* panel = new QWidget;
        name = new QLineEdit(panel);
        name->setObjectName(QString(id) + "NameEdit");
        name->setReadOnly(true);
        name->setMaxLength(100);
        pick = new QPushButton(QStringLiteral("..."), panel);
        pick->setObjectName(QString(id) + "PickButton");
        description = new QLabel(panel);
        description->setObjectName(QString(id) + "Description");
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* row = new QHBoxLayout;
        row->addWidget(name, 1);
        row->addWidget(pick);
        auto* layout = new QVBoxLayout(panel);
        layout->addLayout(row);
        layout->addWidget(description, 1);
        Panels->addWidget(panel);
    };

    CodeEditor = new RMEditor::TRMLineEditor;
    CodeEditor->setObjectName("CodeEditor");
    CodeEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CodeEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { CodeMenu()->popup(CodeEditor->mapToGlobal(p)); });
    Panels->addWidget(CodeEditor);

    namePanel(CommandNameEdit, CommandDescription, CommandPickButton, "Command");
    namePanel(EventNameEdit, EventDescription, EventPickButton, "Event");
    namePanel(SchemeNameEdit, SchemeDescription, SchemePickButton, "Scheme");
    connect(CommandPickButton, &QPushButton::clicked, this, [this] { PickMacroCommand(); });
    connect(EventPickButton, &QPushButton::clicked, this, [this] { PickEvent(); });
    connect(SchemePickButton, &QPushButton::clicked, this, [this] { PickScheme(); });
}

void TActionGeneralSetting::BuildComponentPanel()
{
    auto* panel = new QWidget;
    ComponentList = new QListWidget(panel);
    ComponentList->setObjectName("ComponentList");
    for (const char* name : kComponentNames)
        ComponentList->addItem(Q(name));
    ComponentDescription = new QLabel(panel);
    ComponentDescription->setObjectName("ComponentDescription");
    ComponentDescription->setWordWrap(true);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(ComponentList, 1);
    layout->addWidget(ComponentDescription, 1);
    Panels->addWidget(panel);
    connect(ComponentList, &QListWidget::currentRowChanged, this, [this] { ComponentChanged(); });
}

void TActionGeneralSetting::BuildProgramPanel()
{
    auto* panel = new QWidget;
    ProgramPathEdit = new QLineEdit(panel);
    ProgramPathEdit->setObjectName("ProgramPathEdit");
    ProgramPathEdit->setMaxLength(255);
    BrowseButton = new QPushButton(QStringLiteral("Пролистать..."), panel);
    BrowseButton->setObjectName("BrowseButton");
    ProgramParamsEdit = new QLineEdit(panel);
    ProgramParamsEdit->setObjectName("ProgramParamsEdit");
    ProgramParamsEdit->setMaxLength(255);
    auto* row = new QHBoxLayout;
    row->addWidget(ProgramPathEdit, 1);
    row->addWidget(BrowseButton);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("Приложение:"), panel));
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Параметры:"), panel));
    layout->addWidget(ProgramParamsEdit);
    layout->addStretch(1);
    Panels->addWidget(panel);
    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseProgram(); });
}

void TActionGeneralSetting::BuildServicePanel()
{
    auto* panel = new QWidget;
    LibraryList = new QListWidget(panel);
    LibraryList->setObjectName("LibraryList");
    ServiceList = new QListWidget(panel);
    ServiceList->setObjectName("ServiceList");
    ServiceParamsEdit = new QPlainTextEdit(panel);
    ServiceParamsEdit->setObjectName("ServiceParamsEdit");
    auto* lists = new QHBoxLayout;
    lists->addWidget(LibraryList);
    lists->addWidget(ServiceList);
    auto* layout = new QVBoxLayout(panel);
    layout->addLayout(lists, 2);
    layout->addWidget(new QLabel(QStringLiteral("Параметры:"), panel));
    layout->addWidget(ServiceParamsEdit, 1);
    Panels->addWidget(panel);
    connect(LibraryList, &QListWidget::currentRowChanged, this, [this](int row) { LibraryClicked(row); });
    connect(LibraryList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { LibraryDoubleClicked(LibraryList->row(item)); });
    connect(ServiceList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ServiceDoubleClicked(ServiceList->row(item)); });
    connect(ServiceParamsEdit, &QPlainTextEdit::textChanged, this, [this] { LimitServiceParams(); });
}

void TActionGeneralSetting::BuildMenuPanel()
{
    auto* panel = new QWidget;
    MenuExplanation = new QLabel(Q(kMenuExplanation), panel);
    MenuExplanation->setObjectName("MenuExplanation");
    MenuExplanation->setWordWrap(true);
    MenuEditButton = new QPushButton(QStringLiteral("Редактировать..."), panel);
    MenuEditButton->setObjectName("MenuEditButton");
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(MenuExplanation);
    layout->addWidget(MenuEditButton, 0, Qt::AlignLeft);
    layout->addStretch(1);
    Panels->addWidget(panel);
    connect(MenuEditButton, &QPushButton::clicked, this, [this] { EditMenu(); });
}

void TActionGeneralSetting::BuildQuestionPanel()
{
    auto* panel = new QWidget;
    QuestionEdit = new QLineEdit(panel);
    QuestionEdit->setObjectName("QuestionEdit");
    QuestionEdit->setMaxLength(250);
    NoQuestionCheck = new QCheckBox(QStringLiteral("Выход без вопроса"), panel);
    NoQuestionCheck->setObjectName("NoQuestionCheck");
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("Вопрос оператору:"), panel));
    layout->addWidget(QuestionEdit);
    layout->addWidget(NoQuestionCheck);
    layout->addStretch(1);
    Panels->addWidget(panel);
}

void TActionGeneralSetting::FillCodeWordTables()
{
    const int32_t size = MLGetLangKeyWordBufSize(MLApi::kZolmerin);
    if (size <= 0)
        return;
    std::vector<char> buffer(size + 1, '\0');
    if (MLGetKeyWordBuffer(MLApi::kZolmerin, buffer.data()) != 0)
        return;
    const std::string words = Cp1251::ToUtf8(std::string(buffer.data()));
    const size_t bar = words.find('|');
    // The keywords are the part before the bar; the whole text as keywords would glue the
    // last keyword to the comment markers.
    CodeEditor->SetKeyWords(words.substr(0, bar).c_str());
    CodeEditor->SetRemarks(bar == std::string::npos ? "" : words.substr(bar + 1).c_str());
}

void TActionGeneralSetting::FillLibraries()
{
    LibraryList->clear();
    FLibraries.clear();
    const int32_t count = PLINSGetExtLibrariesNum();
    for (int32_t i = 0; i < count; ++i) {
        ExtRecords::TExtLibraryInfo info;
        std::memset(&info, 0, sizeof info);
        info.Size = sizeof info;
        if (PLINSGetExtLibInfo(i, &info) == 0) {
            LibraryList->addItem(Q(FixedText::ReadZ(info.Description)));
        } else {
            std::memset(&info, 0, sizeof info);
            LibraryList->addItem(Q(HBremsolt::TranslateText(kLibraryError)));
        }
        FLibraries.push_back(info);
    }
    LibraryList->setEnabled(LibraryList->count() > 0);
    ServiceList->setEnabled(false);
    if (LibraryList->count() > 0)
        LibraryList->setCurrentRow(0);
}

void TActionGeneralSetting::LibraryClicked(int row)
{
    ServiceList->clear();
    FServices.clear();
    if (row >= 0 && row < static_cast<int>(FLibraries.size())) {
        const int32_t count = std::clamp<int32_t>(FLibraries[row].ServiceCount, 0, kMaxServices);
        for (int32_t s = 0; s < count; ++s) {
            ExtRecords::TExtServiceInfo info;
            std::memset(&info, 0, sizeof info);
            info.Size = sizeof info;
            if (PLINSGetServiceInfo(row, s, &info) == 0) {
                ServiceList->addItem(Q(FixedText::ReadZ(info.Name)));
            } else {
                std::memset(&info, 0, sizeof info);
                ServiceList->addItem(Q(HBremsolt::TranslateText(kLibraryError)));
            }
            FServices.push_back(info);
        }
    }
    ServiceList->setEnabled(ServiceList->count() > 0);
}

void TActionGeneralSetting::LibraryDoubleClicked(int row)
{
    if (row < 0 || row >= static_cast<int>(FLibraries.size()) || FLibraries[row].Size == 0)
        return;
    if (FLibraries[row].Flag2 == 0)
        return;
    PLINSAboutLibrary(OwnerWindow::HandleOf(this), Guid::FromBytes(FLibraries[row].Guid));
}

void TActionGeneralSetting::ServiceDoubleClicked(int row)
{
    const int library = LibraryList->currentRow();
    if (library < 0 || library >= static_cast<int>(FLibraries.size()) || FLibraries[library].Size == 0)
        return;
    if (row < 0 || row >= static_cast<int>(FServices.size()) || FServices[row].Size == 0)
        return;
    std::vector<char> params(PLINSApi::kMaxParamText + 1, '\0');
    FixedText::WriteZ(params.data(), params.size(), S(ServiceParamsEdit->toPlainText()));
    if (PLINSServiceSetup(OwnerWindow::HandleOf(this), Guid::FromBytes(FLibraries[library].Guid),
                          Guid::FromBytes(FServices[row].Guid), params.data()) != 0)
        return;
    params.back() = '\0';
    ServiceParamsEdit->setPlainText(Q(FixedText::ReadZ(params.data(), params.size())));
}

void TActionGeneralSetting::LimitServiceParams()
{
    // The service block carries 4096 characters and the terminating zero; typing stops there.
    const QString text = ServiceParamsEdit->toPlainText();
    if (text.size() <= static_cast<qsizetype>(PLINSApi::kMaxParamText))
        return;
    QTextCursor cursor = ServiceParamsEdit->textCursor();
    const int position = std::min<int>(cursor.position(), PLINSApi::kMaxParamText);
    ServiceParamsEdit->setPlainText(text.left(PLINSApi::kMaxParamText));
    cursor = ServiceParamsEdit->textCursor();
    cursor.setPosition(position);
    ServiceParamsEdit->setTextCursor(cursor);
}

uint8_t TActionGeneralSetting::SelectedType() const
{
    const QListWidgetItem* item = TypeList->currentItem();
    return item && item->isSelected() ? static_cast<uint8_t>(item->data(Qt::UserRole).toInt()) : 0;
}

bool TActionGeneralSetting::SelectType(uint8_t type)
{
    for (int i = 0; i < TypeList->count(); ++i)
        if (TypeList->item(i)->data(Qt::UserRole).toInt() == type) {
            TypeList->setCurrentRow(i);
            return true;
        }
    return false;
}

void TActionGeneralSetting::TypeChanged()
{
    const uint8_t type = SelectedType();
    Panels->setCurrentIndex(PanelOfType(type));
    SettingsFrame->setTitle(" " + Q(ActnData::GetActionTypeName(type)) + " ");
}

void TActionGeneralSetting::ComponentChanged()
{
    const int row = ComponentList->currentRow();
    ComponentDescription->setText(row >= 0 && row < 4 ? Q(kComponentDescriptions[row]) : QString());
}

void TActionGeneralSetting::ShowAction()
{
    const std::vector<uint8_t>& tail = FAction.Tail;
    if (!SelectType(FAction.Type)) {
        TypeList->setCurrentRow(-1);
        TypeChanged();
    }
    const TNameBlock* names = NameBlockOf(tail);
    switch (FAction.Type) {
    case ActnData::atMacroCode:
        ShowMacroCode();
        break;
    case ActnData::atMacroCommand: {
        if (tail.size() == sizeof FCommand)
            std::memcpy(&FCommand, tail.data(), sizeof FCommand);
        FCommand.Head.Name[sizeof FCommand.Head.Name - 1] = '\0';
        CommandNameEdit->setText(Q(FixedText::ReadZ(FCommand.Head.Name)));
        MLApi::TMacroCommandInfo info;
        std::memset(&info, 0, sizeof info);
        const bool known = MlGetMacroCommandInfo(0, FCommand.Head.Name, &info) == 0;
        CommandDescription->setText(known ? Q(FixedText::ReadZ(info.Description)) : QString());
        break;
    }
    case ActnData::atRaiseEvent: {
        if (names)
            FEventBlock = tail;
        const std::string name = BlockName(FEventBlock);
        EventNameEdit->setText(Q(name));
        EVTApi::TEventInfo info;
        const std::string bytes = Cp1251::FromUtf8(name);
        const bool known = EVTGetEventInfoByName(0, bytes.c_str(), &info) == 0;
        EventDescription->setText(known ? Q(FixedText::ReadZ(info.Description)) : QString());
        break;
    }
    case ActnData::atShowScheme: {
        if (names)
            FSchemeBlock = tail;
        const std::string name = BlockName(FSchemeBlock);
        SchemeNameEdit->setText(Q(name));
        std::string description;
        SchemeDescription->setText(LookUpScheme(name, description) ? Q(description) : QString());
        break;
    }
    case ActnData::atShowComponent: {
        const std::string word = BlockName(tail);
        for (int i = 0; i < 4; ++i)
            if (word == kComponentWords[i])
                ComponentList->setCurrentRow(i);
        break;
    }
    case ActnData::atRunProgram:
        if (names) {
            ProgramPathEdit->setText(Q(FixedText::ReadShort(names->Path)));
            ProgramParamsEdit->setText(Q(FixedText::ReadShort(names->Text)));
        }
        break;
    case ActnData::atExtensionService:
        ShowServiceAction();
        break;
    case ActnData::atPopupMenu:
        FMenu = tail;
        break;
    case ActnData::atCloseApplication:
    case ActnData::atShutDown:
    case ActnData::atCloseDialog:
        if (names) {
            QuestionEdit->setText(Q(FixedText::ReadShort(names->Text)));
            NoQuestionCheck->setChecked(names->NoQuestion != 0);
        }
        break;
    default:
        break;
    }
}

void TActionGeneralSetting::ShowMacroCode()
{
    const std::vector<uint8_t>& tail = FAction.Tail;
    if (tail.empty())
        return;
    // The calls below trust the code's head for its size, so the head is checked against
    // the tail first.
    if (MLApi::CheckCode(MLApi::kZolmerin, tail.data(), static_cast<int64_t>(tail.size())) != 0)
        return;
    const int32_t length = MLGetMacroCodeTextLength(MLApi::kZolmerin, tail.data());
    if (length < 1)
        return;
    std::vector<char> text(length + 1, '\0');
    if (MLGetMacroCodeText(MLApi::kZolmerin, tail.data(), text.data()) != 0)
        return;
    CodeEditor->SetText(Cp1251::ToUtf8(std::string(text.data())).c_str());
}

void TActionGeneralSetting::ShowServiceAction()
{
    LibraryList->setCurrentRow(-1);
    LibraryClicked(-1);
    const std::vector<uint8_t>& tail = FAction.Tail;
    if (tail.size() != sizeof(TServiceBlock))
        return;
    const auto* block = reinterpret_cast<const TServiceBlock*>(tail.data());
    const std::string libraryText = FixedText::ReadShort(block->Library);
    const std::string serviceText = FixedText::ReadShort(block->Service);
    if (libraryText.empty() || serviceText.empty())
        return;
    const auto library = Guid::FromString(libraryText);
    const auto service = Guid::FromString(serviceText);
    if (!library || !service)
        return;
    int32_t libraryIndex = -1;
    int32_t serviceIndex = -1;
    ExtRecords::TExtServiceInfo info;
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    if (PLINSGetServiceInfoExt(*library, *service, &libraryIndex, &serviceIndex, &info) != 0)
        return;
    if (libraryIndex >= 0 && libraryIndex < LibraryList->count())
        LibraryList->setCurrentRow(libraryIndex);
    if (serviceIndex >= 0 && serviceIndex < ServiceList->count())
        ServiceList->setCurrentRow(serviceIndex);
    ServiceParamsEdit->setPlainText(
        Q(FixedText::ReadZ(block->Params, PLINSApi::kMaxParamText + 1)).left(PLINSApi::kMaxParamText));
}

void TActionGeneralSetting::PickMacroCommand()
{
    MLApi::TMacroCommandInfo info;
    std::memset(&info, 0, sizeof info);
    FixedText::WriteZ(info.Name, S(CommandNameEdit->text()));
    MLApi::TMacroCommand command = FCommand;
    if (MLSelectMacroCommand(0, OwnerWindow::HandleOf(this), &info, &command) != 0)
        return;
    FCommand = command;
    CommandNameEdit->setText(Q(FixedText::ReadZ(info.Name)));
    CommandDescription->setText(Q(FixedText::ReadZ(info.Description)));
}

void TActionGeneralSetting::PickEvent()
{
    char name[EVTApi::kNameBuffer];
    FixedText::WriteZ(name, S(EventNameEdit->text()));
    if (EVTNavigatorDialog(0, OwnerWindow::HandleOf(this), name) == 0)
        return;
    name[sizeof name - 1] = '\0';
    const std::string chosen = FixedText::ReadZ(name);
    FEventBlock = ActnData::MakeNameBlock(ActnData::atRaiseEvent, chosen);
    EVTApi::TEventInfo info;
    if (EVTGetEventInfoByName(0, name, &info) == 0) {
        EventNameEdit->setText(Q(FixedText::ReadZ(info.Name)));
        EventDescription->setText(Q(FixedText::ReadZ(info.Description)));
    } else {
        EventNameEdit->clear();
        EventDescription->clear();
    }
}

void TActionGeneralSetting::PickScheme()
{
    std::string name = S(SchemeNameEdit->text());
    if (!PickSchemeName(this, name))
        return;
    name = S(Q(name).left(100));
    SchemeNameEdit->setText(Q(name));
    FSchemeBlock = ActnData::MakeNameBlock(ActnData::atShowScheme, name);
    std::string description;
    SchemeDescription->setText(LookUpScheme(name, description) ? Q(description) : QString());
}

void TActionGeneralSetting::BrowseProgram()
{
    const std::string file =
        DialogKit::PickFile(this, false, QStringLiteral("Приложение..."), QStringLiteral("Запускаемые файлы (*.exe)"),
                            {}, QStringLiteral("EXE"));
    if (!file.empty())
        ProgramPathEdit->setText(QString::fromStdString(file));
}

void TActionGeneralSetting::EditMenu()
{
    MenuData::TMenuTree tree;
    if (!FMenu.empty()) {
        Stream::TMemoryStream stream;
        stream.Write(FMenu.data(), FMenu.size());
        stream.SetPosition(0);
        if (!tree.LoadFromStream(&stream))
            return;
    }
    auto editor = std::make_unique<MenuClas::TMenuEditor>(this, tree);
    if (!HostUi::Ui().RunDialog(*editor))
        return;
    Stream::TMemoryStream stream;
    if (!editor->Tree().SaveToStream(&stream))
        return;
    FMenu = stream.Bytes();
}

void TActionGeneralSetting::InsertPicked(const std::string& utf8)
{
    if (!utf8.empty())
        CodeEditor->InsertText(utf8.c_str(), false, true);
}

QMenu* TActionGeneralSetting::CodeMenu()
{
    if (!FCodeMenu) {
        FCodeMenu = new QMenu(this);
        FCodeMenu->setObjectName("CodeMenu");
        FCodeMenu->addAction(QStringLiteral("Удалить "), this, [this] { CodeEditor->Cut(); });
        FCodeMenu->addAction(QStringLiteral("Скопировать"), this, [this] { CodeEditor->Copy(); });
        FCodeMenu->addAction(QStringLiteral("Вставить"), this, [this] { CodeEditor->Paste(); });
        FCodeMenu->addSeparator();
        FCodeMenu->addAction(QStringLiteral("Менеджер переменных..."), this, [this] {
            char name[301] = {};
            if (VLNavigatorDialog(OwnerWindow::HandleOf(this), name) != 0) {
                name[sizeof name - 1] = '\0';
                InsertPicked(FixedText::ReadZ(name));
            }
        });
        FCodeMenu->addAction(QStringLiteral("Менеджер макрокоманд..."), this, [this] {
            MLApi::TMacroCommandInfo info;
            std::memset(&info, 0, sizeof info);
            if (MLSelectMacroCommand(0, OwnerWindow::HandleOf(this), &info, nullptr) == 0)
                InsertPicked(FixedText::ReadZ(info.Name));
        });
        FCodeMenu->addAction(QStringLiteral("Менеджер событий..."), this, [this] {
            char name[EVTApi::kNameBuffer] = {};
            if (EVTNavigatorDialog(0, OwnerWindow::HandleOf(this), name) != 0) {
                name[sizeof name - 1] = '\0';
                InsertPicked(FixedText::ReadZ(name));
            }
        });
    }
    const QList<QAction*> actions = FCodeMenu->actions();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    actions[0]->setEnabled(CodeEditor->HasSelection());
    actions[1]->setEnabled(CodeEditor->HasSelection());
    actions[2]->setEnabled(clip && clip->hasText() && !clip->text().isEmpty());
    return FCodeMenu;
}

std::vector<uint8_t> TActionGeneralSetting::CompileCode(bool& failed)
{
    failed = false;
    const std::string text = Cp1251::FromUtf8(EditorText(CodeEditor));
    const int32_t size = MLGetMacroCodeSize(MLApi::kZolmerin, text.c_str());
    if (size > 0) {
        std::vector<uint8_t> code(size);
        if (MLMacroCodeCompile(MLApi::kZolmerin, text.c_str(), code.data()) == 0)
            return code;
        return {};
    }
    if (size == 0)
        return {};
    // A text that does not compile keeps the dialog open with the error: an action without
    // code would drop the text the user typed.
    failed = true;
    MLApi::TMacroError error;
    std::memset(&error, 0, sizeof error);
    MLCheckMacroCommand(MLApi::kZolmerin, text.c_str(), &error);
    if (error.Code == 0)
        error.Code = size;
    char message[600];
    std::snprintf(message, sizeof message, HBremsolt::TranslateText("Ошибка в коде: (%d) \"%s\" строка %d. ").c_str(),
                  error.Code, FixedText::ReadZ(error.Text).c_str(), error.Line);
    const std::string caption = Cp1251::FromUtf8("Ошибка");
    const std::string bytes = Cp1251::FromUtf8(message);
    ErrorMessageExt(OwnerWindow::HandleOf(this), caption.c_str(), bytes.c_str(), 0);
    return {};
}

void TActionGeneralSetting::BuildAction()
{
    FAction.Tail.clear();
    FAction.Handler.clear();
    FAction.Type = SelectedType();
    switch (FAction.Type) {
    case ActnData::atMacroCommand: {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&FCommand);
        FAction.Tail.assign(bytes, bytes + sizeof FCommand);
        break;
    }
    case ActnData::atRaiseEvent:
        FAction.Tail = FEventBlock;
        FAction.Tail[0] = ActnData::atRaiseEvent;
        break;
    case ActnData::atShowScheme:
        FAction.Tail = FSchemeBlock;
        FAction.Tail[0] = ActnData::atShowScheme;
        break;
    case ActnData::atShowComponent: {
        const int row = ComponentList->currentRow();
        FAction.Tail =
            ActnData::MakeNameBlock(ActnData::atShowComponent, row >= 0 && row < 4 ? kComponentWords[row] : "");
        break;
    }
    case ActnData::atCloseApplication:
    case ActnData::atShutDown:
    case ActnData::atCloseDialog: {
        const char* word = FAction.Type == ActnData::atCloseApplication ? "CLOSE"
                           : FAction.Type == ActnData::atShutDown       ? "SHUTDOWN"
                                                                        : "CLOSEDLG";
        FAction.Tail = ActnData::MakeNameBlock(FAction.Type, word, {}, S(QuestionEdit->text().left(250)),
                                               NoQuestionCheck->isChecked());
        break;
    }
    case ActnData::atRunProgram:
        FAction.Tail = ActnData::MakeNameBlock(ActnData::atRunProgram, "RUN_APP", S(ProgramPathEdit->text()),
                                               S(ProgramParamsEdit->text()));
        break;
    case ActnData::atExtensionService: {
        std::string library, service;
        const int l = LibraryList->currentRow();
        const int s = ServiceList->currentRow();
        if (l >= 0 && l < static_cast<int>(FLibraries.size()) && FLibraries[l].Size != 0 && s >= 0 &&
            s < static_cast<int>(FServices.size()) && FServices[s].Size != 0) {
            library = Guid::ToString(Guid::FromBytes(FLibraries[l].Guid));
            service = Guid::ToString(Guid::FromBytes(FServices[s].Guid));
        }
        const QString params = ServiceParamsEdit->toPlainText().trimmed().left(PLINSApi::kMaxParamText);
        FAction.Tail = ActnData::MakeServiceBlock(library, service, S(params));
        break;
    }
    case ActnData::atPopupMenu:
        FAction.Tail = FMenu;
        break;
    default:
        break;
    }
    FAction.Enabled = 1;
}

void TActionGeneralSetting::accept()
{
    std::vector<uint8_t> code;
    if (SelectedType() == ActnData::atMacroCode) {
        bool failed = false;
        code = CompileCode(failed);
        if (failed)
            return;
    }
    BuildAction();
    if (FAction.Type == ActnData::atMacroCode)
        FAction.Tail = std::move(code);
    if (FCondition && !AcceptCondition(this, ConditionEditor, *FCondition))
        return;
    if (!ActnData::ValidateAction(this, FAction))
        return;
    QDialog::accept();
}

bool ExecuteActionSetting(QWidget* owner, const TActionSettingCaption& caption, CondCtrl::TConditionsDecoder* condition,
                          TActionRecord& action)
{
    auto dialog = std::make_unique<TActionGeneralSetting>(owner, caption, condition, action);
    if (!HostUi::Ui().RunDialog(*dialog))
        return false;
    ActnData::FreeAction(action);
    ActnData::CopyAction(dialog->Action(), action);
    if (condition && dialog->Condition())
        dialog->Condition()->AssignTo(condition);
    return true;
}

}  // namespace ActnGen
