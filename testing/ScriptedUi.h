#pragma once
// Answers the windows of the code under test for as long as it lives, in the host's place
// (core/HostUi.h), and puts back what it replaced at its end. While it lives windows may
// show (on the offscreen platform).
//
// A dialog is answered by the first queued action, else by the standing one. An Answer
// gets the dialog before it shows and says whether it was confirmed; a Drive works the
// dialog from inside its own event loop, as a user would, and closes it. A dialog nobody
// answers fails the test and counts as cancelled, so a test never waits on a window.
// Message boxes take queued answers first and are otherwise shown as dialogs. Picks take
// a queued answer, then the action given for their kind, otherwise the library's own
// picker runs (its dialogs come here too).
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/HostUi.h"

namespace ScriptedUi {

class TScript final : public HostUi::TUi {
public:
    using TAnswer = std::function<bool(QDialog& dialog)>;
    using TDrive = std::function<void(QWidget* dialog)>;
    using TPickAnswer = std::function<bool(QWidget* owner, std::string& value)>;
    using TFontAnswer = std::function<bool(QWidget* owner, Canvas::TFont& font)>;
    using TMenuAnswer = std::function<void(QMenu& menu, QPoint at)>;

    TScript();
    ~TScript() override;
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // The next dialog, before it shows: true when confirmed.
    void Answer(TAnswer action);
    // The same for a dialog of class T; a dialog of another class fails the test.
    template <class T>
    void Answer(std::function<bool(T& dialog)> action)
    {
        Answer([action = std::move(action)](QDialog& dialog) {
            auto* typed = dynamic_cast<T*>(&dialog);
            if (!typed) {
                ADD_FAILURE() << "a dialog of another class came: " << typeid(dialog).name() << " \""
                              << dialog.windowTitle().toStdString() << "\"";
                return false;
            }
            return action(*typed);
        });
    }
    // The next dialog, from inside its own event loop: the action closes it.
    void Drive(TDrive action);
    // Every dialog that finds no queued action.
    void AnswerEvery(TAnswer action);

    // Answers to the next message boxes (MsgBoxes::kYes, kNo), in order.
    void AnswerBoxes(std::initializer_list<int32_t> answers);
    // Picks of that kind, every one.
    void OnPick(HostUi::TPick kind, TPickAnswer action);
    // Answers to the next picks of that kind, in order (nullopt: nothing chosen), taken
    // before the kind's action, also while windows may not show.
    void QueuePick(HostUi::TPick kind, std::optional<std::string> answer);
    void OnFontPick(TFontAnswer action);
    // Every pop-up menu.
    void OnMenu(TMenuAnswer action);
    // The kind, title and filter of the last pick as it showed (or would have shown).
    HostUi::TPick LastPickKind() const { return FLastPickKind; }
    const HostUi::TPickHint& LastPickHint() const { return FLastPickHint; }
    // The window the last pick and the last message box were shown over (nullptr: none,
    // or it is gone).
    QWidget* LastPickOwner() const { return FLastPickOwner; }
    QWidget* LastBoxOwner() const { return FLastBoxOwner; }
    // False plays a run without a display: nothing shows and every dialog is cancelled.
    void SetWindows(bool may);

    // How many dialogs, boxes and menus came that nothing here answered.
    int Unanswered() const { return FUnanswered; }
    // Dialog actions queued and not yet taken.
    size_t Pending() const { return FQueue.size(); }
    // Pick answers queued and not yet taken.
    size_t PendingPicks() const;

    bool MayShowWindows() override;
    bool RunDialog(QDialog& dialog) override;
    void RunMenu(QMenu& menu, QPoint at) override;
    int32_t AnswerBox(MsgBoxes::TKind kind, const std::string& caption, const std::string& text,
                      QWidget* owner) override;
    bool Pick(HostUi::TPick kind, QWidget* owner, std::string& value, const TTextPicker& own,
              const HostUi::TPickHint& hint = {}) override;
    bool PickFont(QWidget* owner, Canvas::TFont& font, const TFontPicker& own) override;

private:
    struct TStep {
        TAnswer Answer;
        TDrive Drive;
    };

    HostUi::TUi* FReplaced;
    bool FWindows = true;
    int FUnanswered = 0;
    std::deque<TStep> FQueue;
    TAnswer FEvery;
    std::mutex FBoxLock;  // boxes may come from any thread
    std::deque<int32_t> FBoxes;
    std::map<HostUi::TPick, TPickAnswer> FPicks;
    std::map<HostUi::TPick, std::deque<std::optional<std::string>>> FQueuedPicks;
    HostUi::TPick FLastPickKind = HostUi::TPick::Tags;
    HostUi::TPickHint FLastPickHint;
    QPointer<QWidget> FLastPickOwner;
    QPointer<QWidget> FLastBoxOwner;
    TFontAnswer FFontPick;
    TMenuAnswer FMenu;
};

}  // namespace ScriptedUi
