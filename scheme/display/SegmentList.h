#pragma once
// An owning list of segments in drawing order, one of which may be the current one: the
// segment whose selected flag is set. Elements made of segments (the polyline, pipes) keep
// their parts in one of these.
#include <cstdint>

#include "foundation/TArray.h"

namespace SegmentList {

template <class TSegment>
class TSegmentContainer : public TArray::TBaseArray {
public:
    TSegmentContainer() = default;
    ~TSegmentContainer() override { FreeAll(); }
    void FreeItem(void* item) override { delete static_cast<TSegment*>(item); }

    TSegment* Segment(int32_t index) const { return static_cast<TSegment*>(GetItem(index)); }

    // The first selected segment, -1 when none is.
    int32_t GetCurrentIndex() const
    {
        for (int32_t i = 0; i < Count; ++i)
            if (Segment(i)->Selected())
                return i;
        return -1;
    }
    // Selects the segment at the index and deselects every other one (-1: all).
    void SetCurrentIndex(int32_t index)
    {
        for (int32_t i = 0; i < Count; ++i)
            Segment(i)->SetSelected(i == index);
    }
    TSegment* Current() const { return Segment(GetCurrentIndex()); }
};

}  // namespace SegmentList
