#include "core/MsgBoxes.h"

#include <deque>
#include <mutex>

#include "core/HostUi.h"
#include "platform/text/Cp1251.h"
#include "platform/win/WidgetWindow.h"

namespace MsgBoxes {

namespace {

constexpr size_t kLogDepth = 1000;

std::mutex Lock;
std::deque<TShownBox> Shown;
std::function<void(const TShownBox&)> Sink;

int32_t Show(TKind kind, uint32_t owner, const char* caption, const char* text)
{
    TShownBox shown{kind, Cp1251::ToUtf8(caption ? caption : ""), Cp1251::ToUtf8(text ? text : ""), 0};
    shown.Answer = HostUi::Ui().AnswerBox(kind, shown.Caption, shown.Text, WidgetWindow::WidgetOf(owner));
    std::function<void(const TShownBox&)> sink;
    {
        std::lock_guard<std::mutex> lock(Lock);
        Shown.push_back(shown);
        while (Shown.size() > kLogDepth)
            Shown.pop_front();
        sink = Sink;
    }
    if (sink)
        sink(shown);
    return shown.Answer;
}

}  // namespace

std::vector<TShownBox> Log()
{
    std::lock_guard<std::mutex> lock(Lock);
    return {Shown.begin(), Shown.end()};
}

void ClearLog()
{
    std::lock_guard<std::mutex> lock(Lock);
    Shown.clear();
}

void SetSink(std::function<void(const TShownBox&)> sink)
{
    std::lock_guard<std::mutex> lock(Lock);
    Sink = std::move(sink);
}

}  // namespace MsgBoxes

using MsgBoxes::TKind;

extern "C" {

int32_t ErrorMessage(uint32_t owner, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Error, owner, caption, text);
}
int32_t ErrorMessageExt(uint32_t owner, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Error, owner, caption, text);
}
int32_t InfoMessage(uint32_t owner, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Info, owner, caption, text);
}
int32_t InfoMessageExt(uint32_t owner, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Info, owner, caption, text);
}
int32_t QuestionMessage(uint32_t owner, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Question, owner, caption, text);
}
int32_t QuestionMessageExt(uint32_t owner, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Question, owner, caption, text);
}
}
