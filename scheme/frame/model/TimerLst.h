#pragma once
// The scheme panel's set of element numbers that need the timer tick (blinking elements
// and clocks): ascending, each number once.
#include <cstdint>

#include "foundation/TArray.h"

namespace TimerLst {

class TTimerList : public TArray::TSortedArray {
public:
    TTimerList() = default;

    // Adds n unless present.
    void AddNumber(int32_t n);
    // Removes n when present.
    void RemoveNumber(int32_t n);
    bool Contains(int32_t n) const;
    // The number at an index (0 .. Count-1).
    int32_t Number(int32_t index) const;

    int32_t Compare(const void* key1, const void* key2) const override;

private:
    // Numbers are kept in the item pointers themselves: nothing to free.
    static void* ToItem(int32_t n);
    static int32_t FromItem(const void* item);
};

}  // namespace TimerLst
