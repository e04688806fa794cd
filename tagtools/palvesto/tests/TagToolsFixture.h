#pragma once
// A small project for the value dialogs' tests, and a window that records the value
// notices the core sends for some tags (what was written, with the writer's old value).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CNApi.h"
#include "core/CoreRecords.h"
#include "core/MsgBoxes.h"
#include "core/USRApi.h"
#include "platform/text/Cp1251.h"
#include "platform/win/Window.h"
#include "testing/TempProject.h"

namespace TagToolsTest {

// Level's value lies above its scale range on purpose.
inline const char* kTags =
    "id;name;type;description;value;min;max;wmin;wmax\n"
    "1;Level;analog;Уровень;150;0;100;10;90\n"
    "2;Shown;analog;Показание;42;0;100;0;100\n"
    "3;Ack;analog;Квитанция;0;0;100;0;100\n"
    "4;Breaker;discrete;Выключатель;0;0;1;0;1\n"
    "5;Mode;discrete;Режим;1;0;3;0;3\n"
    "6;ModeShown;analog;Режим на месте;2,6;0;3;0;3\n"
    "7;Free;analog;Без диапазона;5;0;0;0;0\n";

inline std::string Ini()
{
    return "[Project]\nName=Tools\n[Operator]\nName=Иванов\nPassword=" + USRApi::HashLine("Смена 7", "ab", 10) + "\n";
}

class TProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load(kTags, Ini());
        MsgBoxes::ClearLog();
    }
    TempProject::TTempProject Project;
};

// Records the notices of the named tags.
class TNotices {
public:
    explicit TNotices(const std::vector<std::string>& names)
    {
        FWindow = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM, Win::LPARAM l) -> Win::LRESULT {
            if (msg == CoreRecords::WM_TAGVALUE)
                Entries.push_back(*reinterpret_cast<const CoreRecords::TTagValueEntry*>(l));
            return 0;
        });
        FBlock.push_back(static_cast<int32_t>(names.size()));
        for (const std::string& n : names)
            FBlock.push_back(CNGetVariableInternalId(Cp1251::FromUtf8(n).c_str(), 0, 0));
        CNRegisterGroupOfVariables(FWindow, FBlock.data(), 1);
    }
    ~TNotices()
    {
        CNUnregisterGroupOfVariables(FWindow, FBlock.data());
        Win::DestroyWindowHandle(FWindow);
    }
    static int32_t Id(const std::string& name) { return CNGetVariableInternalId(Cp1251::FromUtf8(name).c_str(), 0, 0); }

    std::vector<CoreRecords::TTagValueEntry> Entries;

private:
    Win::HWND FWindow = 0;
    std::vector<int32_t> FBlock;
};

inline float ValueOf(const std::string& name)
{
    float v = 0;
    CNApi::GetByName(name.c_str(), &v, nullptr);
    return v;
}

}  // namespace TagToolsTest
