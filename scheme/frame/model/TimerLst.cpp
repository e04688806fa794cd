#include "scheme/frame/model/TimerLst.h"

namespace TimerLst {

void* TTimerList::ToItem(int32_t n)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}

int32_t TTimerList::FromItem(const void* item)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(item));
}

int32_t TTimerList::Compare(const void* key1, const void* key2) const
{
    const int32_t a = FromItem(key1);
    const int32_t b = FromItem(key2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TTimerList::AddNumber(int32_t n)
{
    // The sorted Add ignores a key that is present.
    Add(ToItem(n));
}

void TTimerList::RemoveNumber(int32_t n)
{
    int32_t index = 0;
    if (Search(ToItem(n), index))
        DeleteAt(index);
}

bool TTimerList::Contains(int32_t n) const
{
    int32_t index = 0;
    return Search(ToItem(n), index);
}

int32_t TTimerList::Number(int32_t index) const
{
    return FromItem(GetItem(index));
}

}  // namespace TimerLst
