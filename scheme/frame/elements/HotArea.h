#pragma once
// Hot areas: invisible clickable rectangles of a scheme, each with its own action table
// and condition. Clicks that no element takes run the actions of the first area under
// the cursor; the condition decides only whether the cursor shows the hand (an area
// whose condition holds still runs its actions when clicked).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/TArray.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"

namespace ActnData {
class TActionsList;
}
namespace CondCtrl {
class TConditionsDecoder;
}

namespace HotArea {

#pragma pack(push, 1)
// The record of one area in the scheme file.
struct THotAreaRecord {
    int32_t Left;  // panel coordinates
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
    uint8_t Unused[512];
    uint32_t ActionsRef;  // places of references; the stored values mean nothing
    uint32_t ConditionRef;
};
#pragma pack(pop)
static_assert(sizeof(THotAreaRecord) == 536);
static_assert(offsetof(THotAreaRecord, Unused) == 16);
static_assert(offsetof(THotAreaRecord, ActionsRef) == 528);
static_assert(offsetof(THotAreaRecord, ConditionRef) == 532);

struct THotArea {
    THotArea();
    ~THotArea();
    THotAreaRecord Record{};
    std::unique_ptr<ActnData::TActionsList> Actions;
    std::unique_ptr<CondCtrl::TConditionsDecoder> Condition;
};

class THotAreaList : public TArray::TBaseArray {
public:
    THotAreaList() = default;
    ~THotAreaList() override;
    void FreeItem(void* item) override;

    THotArea* Area(int32_t index) const { return static_cast<THotArea*>(GetItem(index)); }

    // Integer count, then per area the record, its action table and its condition.
    // A damaged list (a count the stream cannot hold, a read error, a broken table or
    // condition) stops with False; the areas read before stay.
    bool LoadFromStream(Stream::TStream* stream);
    // The first area (file order) containing the point, edges included; -1 when none.
    int32_t IndexAt(const Canvas::TPoint& p) const;
    // The condition does not hold and the table has an enabled action; False for an
    // invalid index or when evaluating fails.
    bool IsActive(int32_t index) const;
    // Runs the event's action of the area with the main window for its messages; False
    // for an invalid index or an area without table.
    bool RunEvent(int32_t index, uint8_t event) const;
};

}  // namespace HotArea
