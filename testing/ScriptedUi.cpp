#include "testing/ScriptedUi.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace ScriptedUi {

namespace {

// A driven dialog still open this long after its action returned is closed as cancelled:
// the action meant to close it and did not, and the test must not wait for ever.
constexpr int kLeftOpenMs = 5000;

std::string Title(const QWidget& window)
{
    return window.windowTitle().toStdString();
}

}  // namespace

TScript::TScript() : FReplaced(HostUi::Install(this)) {}

TScript::~TScript()
{
    HostUi::Install(FReplaced);
    if (!FQueue.empty())
        ADD_FAILURE() << FQueue.size() << " dialog action(s) queued and never taken: the dialog did not come";
}

void TScript::Answer(TAnswer action)
{
    FQueue.push_back({std::move(action), {}});
}

void TScript::Drive(TDrive action)
{
    FQueue.push_back({{}, std::move(action)});
}

void TScript::AnswerEvery(TAnswer action)
{
    FEvery = std::move(action);
}

void TScript::AnswerBoxes(std::initializer_list<int32_t> answers)
{
    std::lock_guard<std::mutex> lock(FBoxLock);
    FBoxes.insert(FBoxes.end(), answers.begin(), answers.end());
}

void TScript::OnPick(HostUi::TPick kind, TPickAnswer action)
{
    FPicks[kind] = std::move(action);
}

void TScript::QueuePick(HostUi::TPick kind, std::optional<std::string> answer)
{
    FQueuedPicks[kind].push_back(std::move(answer));
}

size_t TScript::PendingPicks() const
{
    size_t pending = 0;
    for (const auto& [kind, answers] : FQueuedPicks)
        pending += answers.size();
    return pending;
}

void TScript::OnFontPick(TFontAnswer action)
{
    FFontPick = std::move(action);
}

void TScript::OnMenu(TMenuAnswer action)
{
    FMenu = std::move(action);
}

void TScript::SetWindows(bool may)
{
    FWindows = may;
}

bool TScript::MayShowWindows()
{
    return FWindows;
}

bool TScript::RunDialog(QDialog& dialog)
{
    if (!FWindows)
        return false;
    if (FQueue.empty()) {
        if (FEvery)
            return FEvery(dialog);
        ++FUnanswered;
        ADD_FAILURE() << "a dialog came that nothing answers: \"" << Title(dialog) << "\"";
        return false;
    }
    TStep step = std::move(FQueue.front());
    FQueue.pop_front();
    if (step.Answer)
        return step.Answer(dialog);
    QTimer::singleShot(0, &dialog, [&dialog, drive = std::move(step.Drive)] {
        drive(&dialog);
        if (!dialog.isVisible())
            return;
        QTimer::singleShot(kLeftOpenMs, &dialog, [&dialog] {
            if (!dialog.isVisible())
                return;
            ADD_FAILURE() << "the action left the dialog \"" << Title(dialog) << "\" open";
            dialog.reject();
        });
    });
    return dialog.exec() == QDialog::Accepted;
}

void TScript::RunMenu(QMenu& menu, QPoint at)
{
    if (FWindows && FMenu)
        FMenu(menu, at);
}

int32_t TScript::AnswerBox(MsgBoxes::TKind kind, const std::string& caption, const std::string& text, QWidget* owner)
{
    const bool guiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (guiThread)
        FLastBoxOwner = owner;
    {
        std::lock_guard<std::mutex> lock(FBoxLock);
        if (!FBoxes.empty()) {
            const int32_t answer = FBoxes.front();
            FBoxes.pop_front();
            return answer;
        }
    }
    // A box a dialog action waits for is shown and takes it (on the GUI thread); any other
    // is answered as in a run without a display.
    if (guiThread && FWindows && !FQueue.empty())
        return TUi::AnswerBox(kind, caption, text, owner);
    return kind == MsgBoxes::TKind::Question ? MsgBoxes::kNo : MsgBoxes::kYes;
}

bool TScript::Pick(HostUi::TPick kind, QWidget* owner, std::string& value, const TTextPicker& own,
                   const HostUi::TPickHint& hint)
{
    FLastPickKind = kind;
    FLastPickHint = hint;
    FLastPickOwner = owner;
    auto queued = FQueuedPicks.find(kind);
    if (queued != FQueuedPicks.end() && !queued->second.empty()) {
        const std::optional<std::string> answer = std::move(queued->second.front());
        queued->second.pop_front();
        if (!answer)
            return false;
        value = *answer;
        return true;
    }
    if (!FWindows)
        return false;
    const auto it = FPicks.find(kind);
    if (it != FPicks.end())
        return it->second(owner, value);
    return own && own(value);
}

bool TScript::PickFont(QWidget* owner, Canvas::TFont& font, const TFontPicker& own)
{
    if (!FWindows)
        return false;
    if (FFontPick)
        return FFontPick(owner, font);
    return own && own(font);
}

}  // namespace ScriptedUi
