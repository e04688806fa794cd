#pragma once
// What the libraries ask of whoever shows their windows: may a window show, run this
// dialog, show this menu, answer this message box, pick tags, a file, a font, a scheme,
// an event or a macro command.
// Every library asks the one object the core holds. The host's own (the default) shows
// real windows when a display is present and answers as cancelled without one; a test
// puts a script in its place for its scope (testing/ScriptedUi.h).
//
// Threads: windows run on the GUI thread only. A message box asked for on another thread
// gets the answer of a run without a display.
#include <QPoint>

#include <cstdint>
#include <functional>
#include <string>

#include "core/MsgBoxes.h"
#include "platform/canvas/Canvas.h"

class QDialog;
class QMenu;
class QWidget;

namespace HostUi {

// What a pick chooses: tag names (several joined by the picker's own separator), a file
// to open or to save (its path), a scheme (its form name), an event of the project or a
// macro command (their names).
enum class TPick { Tags, OpenFile, SaveFile, Scheme, Event, Command };

// What a picker shows that a scripted answer may check: its title and, for files, its
// filter.
struct TPickHint {
    std::string Title;
    std::string Filter;
};

class TUi {
public:
    // A library's own picker: value comes in as the current choice and goes out as the new
    // one; false when nothing was chosen.
    using TTextPicker = std::function<bool(std::string& value)>;
    using TFontPicker = std::function<bool(Canvas::TFont& font)>;

    virtual ~TUi() = default;

    // True when windows may show: a QApplication on a platform with a real display.
    virtual bool MayShowWindows();
    // Runs a modal dialog to its end; true when it was confirmed (QDialog::Accepted).
    // Without windows it is not shown and counts as cancelled.
    virtual bool RunDialog(QDialog& dialog);
    // Shows a pop-up menu at a screen point until it closes; nothing without windows.
    virtual void RunMenu(QMenu& menu, QPoint at);
    // The answer to one of the core's message boxes (MsgBoxes::kYes or kNo): shown over
    // owner (nullptr: over no window) when windows may show on this thread, otherwise 1 to
    // error and information boxes and "Нет" to questions, so nothing is confirmed that
    // nobody saw.
    virtual int32_t AnswerBox(MsgBoxes::TKind kind, const std::string& caption, const std::string& text,
                              QWidget* owner);
    // A pick through the library's own picker, which runs only when windows may show.
    virtual bool Pick(TPick kind, QWidget* owner, std::string& value, const TTextPicker& own,
                      const TPickHint& hint = {});
    virtual bool PickFont(QWidget* owner, Canvas::TFont& font, const TFontPicker& own);
};

// The one the libraries ask.
TUi& Ui();
// Puts ui in the host's place (nullptr: the host's own again); answers the one replaced.
TUi* Install(TUi* ui);

}  // namespace HostUi
