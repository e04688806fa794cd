#pragma once
// The core's message boxes: error, information and question, each as a plain and an
// "Ext" form with the same arguments (owner window, caption, text, flags; texts in code
// page 1251). Error and information boxes answer 1 ("Да"); question boxes answer 1 for
// "Да" and 2 for "Нет".
//
// A box shows over its owner when the handle stands for a widget (platform/win/WidgetWindow.h).
// Every box is written to a log that the host and tests read. Its answer comes from the
// host's answerer (core/HostUi.h): without a display 1 to error and information boxes and
// 2 ("Нет") to questions, so nothing is confirmed that nobody saw.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CoreRecords.h"

namespace MsgBoxes {

enum class TKind { Error, Info, Question };

constexpr int32_t kYes = 1;
constexpr int32_t kNo = 2;

struct TShownBox {
    TKind Kind;
    std::string Caption;  // UTF-8
    std::string Text;
    int32_t Answer;
};

// The boxes shown so far (oldest first, at most the last 1000) and a hook called for
// each one as it is shown (on the caller's thread).
std::vector<TShownBox> Log();
void ClearLog();
void SetSink(std::function<void(const TShownBox&)> sink);

}  // namespace MsgBoxes

extern "C" {

KOV_EXPORT int32_t ErrorMessage(uint32_t owner, const char* caption, const char* text, int32_t flags);
KOV_EXPORT int32_t ErrorMessageExt(uint32_t owner, const char* caption, const char* text, int32_t flags);
KOV_EXPORT int32_t InfoMessage(uint32_t owner, const char* caption, const char* text, int32_t flags);
KOV_EXPORT int32_t InfoMessageExt(uint32_t owner, const char* caption, const char* text, int32_t flags);
KOV_EXPORT int32_t QuestionMessage(uint32_t owner, const char* caption, const char* text, int32_t flags);
KOV_EXPORT int32_t QuestionMessageExt(uint32_t owner, const char* caption, const char* text, int32_t flags);
}
