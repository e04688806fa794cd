#pragma once
// The scheme window (service 0): one scheme of the project in a modal pop-up window. It
// hosts a scheme panel driven by a 2 Hz timer, may take the shape of the scheme's
// background, and is the target of the action commands (message 2023) that elements
// send: it forwards some to the host window, runs programs and other libraries'
// services, shows action pop-up menus and closes itself.
//
// Parameter text, section "Common": Name, Caption, "Ok Button", CaptionType,
// PositionType, XPosition, YPosition, ChangeWndRgn, RgnOffsetX, RgnOffsetY.
//
// Escape on the scheme closes the window (the way out where no window manager gives a
// close box); an element's editor takes its own Escape, which ends only the edit.
//
// A program that command 8 runs is started from its path with its parameters split into
// arguments (double quotes group, the quotes themselves are dropped), never through a
// shell.
#include <QDialog>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/win/Window.h"
#include "scheme/frame/panel/GDBPanel.h"

class QLabel;
class QPushButton;
class QTimer;

namespace GDBDialogBox {

inline constexpr const char* kSection = "Common";
inline constexpr const char* kDefaultCaption = "Графическое представление информации";
inline constexpr const char* kNoSchemeText = "Данные мнемосхемы не доступны или не определены!";
constexpr int kTimerMs = 500;
constexpr int kBottomBarHeight = 41;

// The block marker of an action command.
constexpr int32_t kCommandBlockSize = 4624;

struct TViewParams {
    std::string Name;
    std::string Caption = kDefaultCaption;
    bool OkButton = false;
    int32_t CaptionType = 0;   // 0 dialog frame, 1 tool window, 2 no caption
    int32_t PositionType = 0;  // 0 centred, 1 at XPosition, YPosition
    int32_t XPosition = 0;
    int32_t YPosition = 0;
    bool ChangeWndRgn = false;
    int32_t RgnOffsetX = 0;
    int32_t RgnOffsetY = 0;
};

TViewParams ReadParams(const std::string& text);
// All ten keys in section "Common" (Booleans as 1 or 0).
std::string WriteParams(const TViewParams& params);

// The parameters of command 8 as arguments: blanks separate, double quotes group.
std::vector<std::string> SplitParameters(const std::string& text);

// The shape of a background: per row, each run of pixels whose colour differs from the
// pixel (0, 0) becomes a one-pixel-high rectangle.
QRegion RegionFromBitmap(const Bitmap::TBitmap& bitmap);

class TGraphViewDialog : public QDialog {
public:
    TGraphViewDialog(QWidget* owner, const std::string& params);
    ~TGraphViewDialog() override;

    Win::HWND Handle() const { return FHandle; }
    const TViewParams& Params() const { return FParams; }
    // nullptr when no scheme could be shown.
    GDBPanel::TGDBPanel* Panel() const { return FPanel.get(); }
    QLabel* MessagePanel() const { return FMessagePanel; }
    QWidget* BottomBar() const { return FBottomBar; }
    QPushButton* OkButton() const { return FOkButton; }
    bool TimerRunning() const;
    // The region set on the window (empty when none).
    const QRegion& WindowRegion() const { return FRegion; }

    // One timer period: the blink phase toggles, the panel ticks.
    void TimerTick();
    // Message 2023.
    Win::LRESULT HandleCommand(Win::WPARAM command, Win::LPARAM block);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PopupMenu();
    void MenuItemChosen(int32_t index);

    TViewParams FParams;
    Win::HWND FHandle = 0;
    Win::HWND FPreviousTarget = 0;
    std::unique_ptr<GDBPanel::TGDBPanel> FPanel;
    QLabel* FMessagePanel = nullptr;
    QWidget* FBottomBar = nullptr;
    QPushButton* FOkButton = nullptr;
    QTimer* FTimer = nullptr;
    QRegion FRegion;
};

// One period of the scheme window's timer: the library's blink phase toggles, then the
// panel ticks unless it is hidden. The render tool's ticks are these periods too.
void TimerPeriod(GDBPanel::TGDBPanel* panel);

// Opens the window for the parameter text and frees it when it closes: 0. Without
// windows it is not shown and the answer is the cancel code (-5).
int32_t ShowSchemeViewer(uint32_t owner, const std::string& params);

// Puts the scheme window and its setup dialog in place of service 0.
void RegisterService();

}  // namespace GDBDialogBox
