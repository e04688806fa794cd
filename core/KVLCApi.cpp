#include "core/KVLCApi.h"

#include <cstring>
#include <mutex>

#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"

namespace KVLCApi {

namespace {

struct TSlot {
    bool Assigned = false;
    TTable Table;
    int32_t Handle = 0;  // 0 while not open
};

struct TState {
    std::mutex Lock;
    TSlot Slots[kIndexCount];
    int32_t NextHandle = 1;
};

// Never destroyed: modules close their handles while the process ends, after this
// library's own statics may already be gone.
TState& State()
{
    static TState* s = new TState;
    return *s;
}

TSlot* SlotOfHandle(TState& s, int32_t handle)
{
    if (handle < 1)
        return nullptr;
    for (auto& slot : s.Slots)
        if (slot.Handle == handle)
            return &slot;
    return nullptr;
}

}  // namespace

bool AssignTable(int32_t index, TTable table)
{
    if (index < 0 || index >= kIndexCount)
        return false;
    TState& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    TSlot& slot = s.Slots[index];
    slot.Assigned = true;
    slot.Table = std::move(table);
    slot.Handle = 0;
    return true;
}

void Clear()
{
    TState& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    for (auto& slot : s.Slots)
        slot = TSlot{};
}

bool IsOpen(int32_t handle)
{
    TState& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    return SlotOfHandle(s, handle) != nullptr;
}

}  // namespace KVLCApi

using namespace KVLCApi;

extern "C" {

int32_t KVLCGetAssignedHandle(int32_t index, int32_t* handle)
{
    if (!handle)
        return kBadArgument;
    *handle = 0;
    if (index < 0 || index >= kIndexCount)
        return kOk;
    TState& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    TSlot& slot = s.Slots[index];
    if (!slot.Assigned)
        return kOk;
    if (slot.Handle == 0)
        slot.Handle = s.NextHandle++;
    *handle = slot.Handle;
    return kOk;
}

int32_t KVLCGetLocalizeData(int32_t handle, const char* section, const char* key, int32_t, TLocalizeData* data)
{
    if (!section || !key || !data)
        return kBadArgument;
    std::memset(data, 0, sizeof(*data));
    TState& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    const TSlot* slot = SlotOfHandle(s, handle);
    if (!slot)
        return kNoHandle;
    const std::string keyText = Cp1251::ToUtf8(key);
    FixedText::WriteZ(data->Key, keyText);
    const auto it = slot->Table.find({Cp1251::ToUtf8(section), keyText});
    if (it == slot->Table.end())
        return kOk;
    FixedText::WriteZ(data->Text, it->second);
    data->Found = 1;
    return kOk;
}

int32_t KVLCCloseLocalizeData(int32_t handle)
{
    TState& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    TSlot* slot = SlotOfHandle(s, handle);
    if (!slot)
        return kNoHandle;
    slot->Handle = 0;
    return kOk;
}
}
