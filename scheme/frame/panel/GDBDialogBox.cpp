#include "scheme/frame/panel/GDBDialogBox.h"
#include "core/HostUi.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "core/ExtRecords.h"
#include "core/GDBApi.h"
#include "core/MsgBoxes.h"
#include "core/PLINSApi.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"
#include "platform/ipc/Process.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/win/WidgetWindow.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/MenuData.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/ExtServices.h"
#include "scheme/frame/model/ServiceRunner.h"
#include "scheme/frame/panel/GDBSetupDialog.h"

namespace GDBDialogBox {

namespace {

// Forwarded to the host window; the scheme window stays open.
constexpr Win::WPARAM kForwardStaying = 5;

// The ShortString of a command block field.
std::string ShortText(const uint8_t* field)
{
    return FixedText::ReadShort(field, 256);
}

// Commands that the host carries out after the window closed.
bool ForwardedAndClosing(Win::WPARAM command)
{
    return command == ActnData::cmShowScheme || command == ActnData::cmVarViewer || command == ActnData::cmArcViewer ||
           command == ActnData::cmGdbSelect || command == ActnData::cmAlarmManager ||
           command == ActnData::cmCloseApplication;
}

}  // namespace

TViewParams ReadParams(const std::string& text)
{
    TViewParams p;
    p.Name = Lib_Init::ReadParamString(text, kSection, "Name", "");
    p.Caption = Lib_Init::ReadParamString(text, kSection, "Caption", kDefaultCaption);
    p.OkButton = Lib_Init::ReadParamBool(text, kSection, "Ok Button", false);
    p.CaptionType = Lib_Init::ReadParamInteger(text, kSection, "CaptionType", 0);
    p.PositionType = Lib_Init::ReadParamInteger(text, kSection, "PositionType", 0);
    p.XPosition = Lib_Init::ReadParamInteger(text, kSection, "XPosition", 0);
    p.YPosition = Lib_Init::ReadParamInteger(text, kSection, "YPosition", 0);
    p.ChangeWndRgn = Lib_Init::ReadParamBool(text, kSection, "ChangeWndRgn", false);
    p.RgnOffsetX = Lib_Init::ReadParamInteger(text, kSection, "RgnOffsetX", 0);
    p.RgnOffsetY = Lib_Init::ReadParamInteger(text, kSection, "RgnOffsetY", 0);
    return p;
}

std::string WriteParams(const TViewParams& p)
{
    std::string text = "[Common]\r\n";
    auto put = [&](const char* key, const std::string& value) { text += std::string(key) + "=" + value + "\r\n"; };
    put("Caption", p.Caption);
    put("Ok Button", p.OkButton ? "1" : "0");
    put("Name", p.Name);
    put("CaptionType", std::to_string(p.CaptionType));
    put("PositionType", std::to_string(p.PositionType));
    put("XPosition", std::to_string(p.XPosition));
    put("YPosition", std::to_string(p.YPosition));
    put("ChangeWndRgn", p.ChangeWndRgn ? "1" : "0");
    put("RgnOffsetX", std::to_string(p.RgnOffsetX));
    put("RgnOffsetY", std::to_string(p.RgnOffsetY));
    return text;
}

std::vector<std::string> SplitParameters(const std::string& text)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool any = false;
    for (const char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    return args;
}

QRegion RegionFromBitmap(const Bitmap::TBitmap& bitmap)
{
    QRegion region;
    if (bitmap.Empty())
        return region;
    const Canvas::TColor key = bitmap.PixelColor(0, 0);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        int32_t x = 0;
        while (x < bitmap.Width()) {
            while (x < bitmap.Width() && bitmap.PixelColor(x, y) == key)
                ++x;
            const int32_t start = x;
            while (x < bitmap.Width() && bitmap.PixelColor(x, y) != key)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

TGraphViewDialog::TGraphViewDialog(QWidget* owner, const std::string& params)
    : QDialog(owner), FParams(ReadParams(params))
{
    FHandle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
        if (msg == ExtRecords::kActionCommandMessage)
            return HandleCommand(w, l);
        return 0;
    });
    // The window's one handle stands for it too, so what opens with it as the owner (a
    // service, an action's dialog) shows over the scheme window.
    WidgetWindow::Bind(FHandle, this);
    FPreviousTarget = ActnData::SetActionTarget(FHandle);

    // The window style: no border icons; a tool-window frame, or no caption at all.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FParams.CaptionType == 2 || FParams.ChangeWndRgn)
        flags = Qt::Dialog | Qt::FramelessWindowHint;
    else if (FParams.CaptionType == 1)
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    setWindowFlags(flags);
    setWindowTitle(QString::fromStdString(FParams.Caption));

    FMessagePanel = new QLabel(QString::fromUtf8(kNoSchemeText), this);
    FMessagePanel->setAlignment(Qt::AlignCenter);
    FMessagePanel->setGeometry(0, 0, 400, 100);
    FBottomBar = new QWidget(this);
    FOkButton = new QPushButton(QStringLiteral("Да"), FBottomBar);
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    FTimer = new QTimer(this);
    // Precise: a coarse timer may fire 5% late, every 525 ms rather than every 500.
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    resize(400, 100 + (FParams.OkButton ? kBottomBarHeight : 0));

    GDBApi::TFormInfo info;
    std::memset(&info, 0, sizeof info);
    const bool known =
        !FParams.Name.empty() && GDBGetFormInfoByName(Cp1251::FromUtf8(FParams.Name).c_str(), &info) == GDBApi::kOk;
    if (known) {
        FPanel = std::make_unique<GDBPanel::TGDBPanel>(this);
        const std::string file = FixedText::ReadZ(info.FileName);
        FPanel->SetShemeName(std::filesystem::path(file).replace_extension(".gdb").string());
        if (!FPanel->LoadScheme())
            FPanel.reset();
    }
    if (FPanel) {
        const Bitmap::TBitmap& background = FPanel->Background();
        int32_t x = 0, y = 0;
        if (FParams.ChangeWndRgn) {
            // The region is the background where it stands in the window; the offsets
            // move only the panel inside it.
            FRegion = RegionFromBitmap(background);
            // A flat background gives an empty region, which as a window region would hide
            // the whole window; Qt takes an empty mask as none and shows the whole window.
            setMask(FRegion);
            x = FParams.RgnOffsetX;
            y = FParams.RgnOffsetY;
        }
        FPanel->move(x, y);
        FMessagePanel->hide();
        FPanel->SetActive(true);
        const int barHeight = FParams.OkButton ? kBottomBarHeight : 0;
        resize(background.Width(), background.Height() + barHeight);
        FTimer->start(kTimerMs);
    }
    // Without "Ok Button" the bar takes no room.
    if (FParams.OkButton) {
        FBottomBar->setGeometry(0, height() - kBottomBarHeight, width(), kBottomBarHeight);
        FOkButton->resize(75, 25);
        FOkButton->move((width() - FOkButton->width()) / 2, (kBottomBarHeight - FOkButton->height()) / 2);
    } else {
        FBottomBar->setGeometry(0, height(), 0, 0);
        FBottomBar->hide();
    }
}

TGraphViewDialog::~TGraphViewDialog()
{
    FTimer->stop();
    FPanel.reset();
    ActnData::SetActionTarget(FPreviousTarget);
    Win::DestroyWindowHandle(FHandle);
}

bool TGraphViewDialog::TimerRunning() const
{
    return FTimer->isActive();
}

void TGraphViewDialog::showEvent(QShowEvent* event)
{
    if (FParams.PositionType > 0) {
        move(FParams.XPosition, FParams.YPosition);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

void TimerPeriod(GDBPanel::TGDBPanel* panel)
{
    Element::TBaseElement::SetGlobalBlinkPhase(Element::TBaseElement::GlobalBlinkPhase() ? 0 : 1);
    if (panel && !panel->Hidden())
        panel->Tick();
}

void TGraphViewDialog::TimerTick()
{
    TimerPeriod(FPanel.get());
}

Win::LRESULT TGraphViewDialog::HandleCommand(Win::WPARAM command, Win::LPARAM lParam)
{
    const auto* block = reinterpret_cast<const ExtRecords::TActionCommandBlock*>(lParam);
    const bool blockOk = block != nullptr && block->Size == kCommandBlockSize;
    if (!blockOk && !(command == ActnData::cmPopupMenu && lParam == 0))
        return 0;
    if (ForwardedAndClosing(command)) {
        Win::SendMessage(ExtServices::HostWindow(), ExtRecords::kActionCommandMessage, command, lParam);
        done(QDialog::Accepted);
        return 0;
    }
    switch (command) {
    case kForwardStaying:
        Win::SendMessage(ExtServices::HostWindow(), ExtRecords::kActionCommandMessage, command, lParam);
        break;
    case ActnData::cmRunProgram: {
        const std::string path = ShortText(block->Text1);
        if (path.empty())
            break;
        // Started as it stands, without a shell: the parameters are arguments, nothing more.
        ProcessId::TProcessIdentity identity{};
        Process::Start(path, SplitParameters(ShortText(block->Text2)), "", identity);
        break;
    }
    case ActnData::cmPopupMenu:
        PopupMenu();
        break;
    case ActnData::cmRunService: {
        const std::optional<Guid::TGuid> library = Guid::FromString(ShortText(block->Text1));
        const std::optional<Guid::TGuid> service = Guid::FromString(ShortText(block->Text2));
        if (!library || !service)
            break;
        const size_t n = strnlen(block->ServiceParams, sizeof block->ServiceParams);
        const std::string text(block->ServiceParams, n);
        PLINSRunService(FHandle, *library, *service, text.c_str());
        break;
    }
    case ActnData::cmCloseDialog:
        done(QDialog::Accepted);
        break;
    default:
        break;
    }
    return 0;
}

void TGraphViewDialog::PopupMenu()
{
    ActnData::TPopupMenuBuffer& buffer = ActnData::PopupMenuBuffer();
    if (buffer.Menu.empty())
        return;
    MenuData::TMenuTree tree;
    Stream::TMemoryStream stream(buffer.Menu);
    bool loaded = false;
    try {
        loaded = tree.LoadFromStream(&stream);
    } catch (const Stream::EStreamError&) {
        loaded = false;
    }
    if (!loaded)
        return;
    QMenu menu(this);
    if (!tree.BuildMenu(&menu, [this](int32_t index) { MenuItemChosen(index); }))
        return;
    // The menu takes the pointer: a pressed element no longer holds it.
    GDBPanel::LiftCursorConfinement();
    HostUi::Ui().RunMenu(menu, QPoint(buffer.X, buffer.Y));
    if (buffer.CaptureWindow != 0)
        Win::SendMessage(buffer.CaptureWindow, Win::WM_LBUTTONUP, 0, 0);
}

void TGraphViewDialog::MenuItemChosen(int32_t index)
{
    ActnData::TPopupMenuBuffer& buffer = ActnData::PopupMenuBuffer();
    buffer.ChosenIndex = index;
    MenuData::TMenuTree tree;
    Stream::TMemoryStream stream(buffer.Menu);
    bool loaded = false;
    try {
        loaded = tree.LoadFromStream(&stream);
    } catch (const Stream::EStreamError&) {
        loaded = false;
    }
    if (loaded) {
        if (const MenuData::TMenuItemData* data = tree.ItemData(index)) {
            ActnData::TActionsList one;
            one.AddEvent(0);
            ActnData::CopyAction(data->Action, one.FindEvent(0)->Action);
            one.RunEvent(FHandle, 0);
        }
    }
    ActnData::ClearPopupMenuBuffer();
}

int32_t ShowSchemeViewer(uint32_t owner, const std::string& params)
{
    if (!HostUi::Ui().MayShowWindows())
        return ExtServices::kCancelled;
    // A child of the owner window when its handle stands for one (a scheme window that runs
    // this service from an action, or the console that the host's window stands for).
    TGraphViewDialog dialog(WidgetWindow::WidgetOf(owner), params);
    HostUi::Ui().RunDialog(dialog);
    return ExtServices::kOk;
}

void RegisterService()
{
    ServiceRunner::SetServiceRunner(
        ExtServices::kSchemeService,
        {[](uint32_t owner, const std::string& params) { return ShowSchemeViewer(owner, params); },
         [](uint32_t owner, std::string& params) {
             return GDBSetupDialog::ExecuteSchemeViewSetup(owner, params) ? ExtServices::kOk : ExtServices::kCancelled;
         }});
}

}  // namespace GDBDialogBox
