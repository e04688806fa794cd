#pragma once
// What the element, element-list and hot-area tests share: a project with a few tags, the
// global colour table with known rows, and a window that records the messages it gets
// (editor notices, action commands with the scheme name their block carries, value
// notices). The recorder is the action target while a test runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreRecords.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "platform/text/FixedText.h"
#include "platform/win/Window.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/ColorIndex.h"
#include "testing/TempProject.h"

namespace FrameTest {

// Level and Pressure are known to the directory; their internal ids follow the file order.
inline constexpr const char* kElementTags =
    "id;name;value;min;max\n"
    "10;Level;5;0;100\n"
    "11;Pressure;1;0;10\n"
    "12;Temp;0;-50;50\n";
inline constexpr int32_t kLevelId = 100001;
inline constexpr int32_t kPressureId = 100002;
inline constexpr int32_t kTempId = 100003;

struct TMessage {
    Win::UINT Msg;
    Win::WPARAM WParam;
    Win::LPARAM LParam;
    std::string Text;  // action commands: the name field of the block
    friend bool operator==(const TMessage&, const TMessage&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TMessage& m)
{
    return os << "{0x" << std::hex << m.Msg << std::dec << ", " << m.WParam << ", " << m.LParam << ", \"" << m.Text
              << "\"}";
}

constexpr Win::UINT kActionCommand = 2023;

class TMessageRecorder {
public:
    TMessageRecorder()
    {
        Handle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
            if (msg == Win::WM_DESTROY)
                return 0;
            TMessage m{msg, w, l, {}};
            if (msg == kActionCommand && l != 0) {
                m.Text = FixedText::ReadShort(reinterpret_cast<const uint8_t*>(l) + 4, 256);
                m.LParam = 0;
            }
            if (msg == CoreRecords::WM_TAGVALUE && l != 0) {
                const auto* e = reinterpret_cast<const CoreRecords::TTagValueEntry*>(l);
                m.WParam = static_cast<Win::WPARAM>(e->Id);
                m.Text = std::to_string(e->Value);
                m.LParam = 0;
            }
            Messages.push_back(m);
            return 0;
        });
    }
    ~TMessageRecorder() { Win::DestroyWindowHandle(Handle); }
    // The names of the action commands received, in order.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> names;
        for (const TMessage& m : Messages)
            if (m.Msg == kActionCommand)
                names.push_back(m.Text);
        return names;
    }
    Win::HWND Handle = 0;
    std::vector<TMessage> Messages;
};

class TElementFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load(kElementTags);
        LLApi::Clear();
        MsgBoxes::ClearLog();
        ColorIndex::CreateGlobalTables();
        ColorIndex::GlobalColorTable()->AddEntry(0, 0, 0x000000, 0x101010, 0);
        ColorIndex::GlobalColorTable()->AddEntry(1, 1, 0xAAAAAA, 0xBBBBBB, 3);
        FOldTarget = ActnData::SetActionTarget(Recorder.Handle);
    }
    void TearDown() override
    {
        ActnData::SetActionTarget(FOldTarget);
        ColorIndex::FreeGlobalTables();
    }
    TempProject::TTempProject Project;
    TMessageRecorder Recorder;

private:
    Win::HWND FOldTarget = 0;
};

}  // namespace FrameTest
