#pragma once
// Walks a dialog as an operator who presses every button would, and notes every window
// that opens on the way with the window it opened over. While a walk lives it answers the
// windows of the code under test in the host's place (core/HostUi.h): every dialog is
// shown and cancelled, every message box is answered as nobody saw it ("Нет" to a
// question), every pick runs the library's own picker (its dialog comes here too), every
// menu is noted and not run. A window shown past the host (its own exec) is noted and
// closed all the same.
//
// The walk presses, on every page and sub-page, each push and tool button that is not the
// confirm row's; then it ticks the check boxes (they enable colour, picture and gradient
// buttons) and presses what that enabled. The project's own dialogs that open are walked
// the same way, up to kDepth deep; the platform's (colour, font, file dialogs, message
// boxes) are only noted.
//
// GUI thread only; one walk at a time.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/HostUi.h"

class QDialog;

namespace OwnerWalk {

// A window that opened: its class and title, what it was opened over, and whether that
// is the window whose button opened it. A window given a widget inside a window (a page,
// a button) counts as over that window, as Qt shows it.
struct TOpened {
    std::string Class;
    std::string Title;
    std::string Opener;  // the title of the window whose button opened it
    std::string Parent;  // the title of the window it was given as its parent ("none")
    bool OverOpener = false;
};

class TWalk final : public HostUi::TUi {
public:
    // How deep the project's own dialogs are walked: the first dialog, a dialog its
    // buttons open, and one that dialog opens.
    static constexpr int kDepth = 3;

    // owner: the window the first dialog is to open over.
    explicit TWalk(QWidget* owner);
    ~TWalk() override;
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

    // Every window that opened, in order; the first is the dialog walked.
    const std::vector<TOpened>& Opened() const { return FOpened; }
    // The lines of the windows that did not open over their opener; empty when all did.
    std::string Faults() const;

    bool MayShowWindows() override;
    bool RunDialog(QDialog& dialog) override;
    void RunMenu(QMenu& menu, QPoint at) override;
    int32_t AnswerBox(MsgBoxes::TKind kind, const std::string& caption, const std::string& text,
                      QWidget* owner) override;

    // For the watch of windows shown past the host.
    void NoteStray(QWidget* window);

private:
    void Note(const QString& className, const QString& title, QWidget* parent);
    void Walk(QDialog& dialog);

    HostUi::TUi* FReplaced;
    std::vector<QPointer<QWidget>> FOpeners;
    std::vector<QPointer<QWidget>> FHandled;
    std::vector<TOpened> FOpened;
    std::unique_ptr<QObject> FStrayWatch;
};

}  // namespace OwnerWalk
