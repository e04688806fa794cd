#pragma once
// Small helpers of the link's tests: tag descriptors, a host window that keeps the value
// blocks it takes, the journal entries of the link.
#include <cstring>
#include <string>
#include <vector>

#include "core/CoreRecords.h"
#include "core/HostRecords.h"
#include "core/LLApi.h"
#include "platform/text/FixedText.h"
#include "platform/win/Window.h"

namespace LinkTest {

struct TTagSpec {
    int32_t Id;
    std::string Name;
    std::string Address;
    float Min = 0, Max = 100, Value = 0;
    float Divider = 0, Scale = 0, DeadBand = 0;
};

inline CoreRecords::TVariableInfo MakeInfo(const TTagSpec& spec)
{
    CoreRecords::TVariableInfo info;
    std::memset(&info, 0, sizeof info);
    info.Id = spec.Id;
    FixedText::WriteZ(info.Name, spec.Name);
    FixedText::WriteZ(info.Address, spec.Address);
    info.Min = spec.Min;
    info.Max = spec.Max;
    info.Value = spec.Value;
    info.Divider = spec.Divider;
    info.Scale = spec.Scale;
    info.DeadBand = spec.DeadBand;
    return info;
}

// A host window in the calling thread: takes every value block (answer 2002) or refuses
// them all, and keeps the entries it took.
class THostWindow {
public:
    static constexpr Win::UINT kMessage = Win::WM_USER + 1000;

    THostWindow()
    {
        Handle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
            if (msg != kMessage || static_cast<intptr_t>(w) != HostRecords::kValueBlockParam)
                return 0;
            ++Offers;
            if (Refuse)
                return 0;
            const auto* block = reinterpret_cast<const HostRecords::TTagValueBlock*>(l);
            for (int32_t i = 0; i < block->Count; ++i)
                Entries.push_back(block->Entries[i]);
            return HostRecords::kValueBlockParam;
        });
    }
    ~THostWindow() { Win::DestroyWindowHandle(Handle); }

    // The values taken for one tag, oldest first.
    std::vector<float> ValuesOf(int32_t tagId) const
    {
        std::vector<float> values;
        for (const auto& e : Entries)
            if (e.Id == tagId)
                values.push_back(e.Value);
        return values;
    }

    Win::HWND Handle = 0;
    bool Refuse = false;
    int Offers = 0;
    std::vector<CoreRecords::TTagValueEntry> Entries;
};

// Journal entries of the link with this code.
inline int JournalCount(int32_t code, const std::string& text = {})
{
    int n = 0;
    for (const auto& e : LLApi::Entries())
        if (e.Source == "KVSERVER" && e.Code == code && (text.empty() || e.Text == text))
            ++n;
    return n;
}

}  // namespace LinkTest
