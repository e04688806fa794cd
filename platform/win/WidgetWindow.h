#pragma once
// Window handles that stand for Qt widgets, so that a call given a handle (the core's tag
// picker, its message boxes, a service's owner window) can show its dialog as a child of
// that widget: centred on its window and kept above it.
//
// A widget gets its handle on first ask and keeps it as long as it lives; a window that
// already has a handle of its own (made for its archive requests or messages) binds that
// one instead, so one window has one handle. A handle outlives nothing: once its widget is
// gone it stands for no widget, and a handle the widget made is destroyed with it.
//
// GUI thread only; WidgetOf may be asked from any thread.
#include "platform/win/Window.h"

class QWidget;

namespace WidgetWindow {

// The handle that stands for widget: the one bound to it, else a new one. 0 for nullptr
// or when no handle could be drawn.
Win::HWND HandleOf(QWidget* widget);
// Binds a handle the caller made (and destroys) to widget. A widget already bound keeps
// its handle.
void Bind(Win::HWND handle, QWidget* widget);
// The widget a handle stands for; nullptr for 0, for a handle bound to no widget (the
// host's window, another process's), once the widget or its handle is gone, and off the
// GUI thread.
QWidget* WidgetOf(Win::HWND handle);

}  // namespace WidgetWindow
