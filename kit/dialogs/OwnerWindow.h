#pragma once
// The owner windows of the libraries' service windows. The host hands a service, its
// settings and its about box their owner as a window handle; this unit is where that
// handle becomes the widget it stands for (platform/win/WidgetWindow), so that every such
// window opens as the owner's child: kept above it and, unless it places itself, centred
// on it. A handle that stands for no widget (the host's window without a console, another
// process's) gives a window without a parent, which Qt centres on the screen.
//
// GUI thread only: off it every handle stands for no widget.
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace OwnerWindow {

// The widget the handle stands for; nullptr when none.
QWidget* Resolve(uint32_t handle);
// The handle to give a core picker or box opened from widget: the handle of the widget's
// window (a dialog, not the button inside it), so that what opens is that window's child.
// 0 for nullptr.
uint32_t HandleOf(QWidget* widget);

// A service's run and settings functions over their owner widget, and the same turned into
// the extension frame's functions over the host's handle.
using TRunFunction = std::function<int32_t(QWidget* owner, const std::string& params)>;
using TSettingFunction = std::function<int32_t(QWidget* owner, std::string& params)>;
std::function<int32_t(uint32_t owner, const std::string& params)> Run(TRunFunction run);
std::function<int32_t(uint32_t owner, std::string& params)> Setting(TSettingFunction setting);

// For a window whose place is the screen's centre whatever its owner: centres it, at its
// present size, on the screen of its owner (the primary screen without one), and again
// each time it shows, at its size then. Qt then keeps that place rather than centring the
// window on its owner.
void CentreOnScreen(QWidget* window);

}  // namespace OwnerWindow
