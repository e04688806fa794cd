#include "scheme/frame/elements/HotArea.h"

#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/GraphMat.h"

namespace HotArea {

THotArea::THotArea() = default;
THotArea::~THotArea() = default;

THotAreaList::~THotAreaList()
{
    FreeAll();
}

void THotAreaList::FreeItem(void* item)
{
    delete static_cast<THotArea*>(item);
}

bool THotAreaList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        int32_t n = 0;
        stream->ReadBuffer(&n, 4);
        const int64_t remaining = stream->Size() - stream->Position();
        if (n < 0 || static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(THotAreaRecord)) > remaining)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            auto area = std::make_unique<THotArea>();
            stream->ReadBuffer(&area->Record, sizeof area->Record);
            area->Actions = std::make_unique<ActnData::TActionsList>();
            if (!area->Actions->LoadFromStream(stream))
                return false;
            area->Condition = std::make_unique<CondCtrl::TConditionsDecoder>();
            if (!area->Condition->LoadFromStream(stream))
                return false;
            area->Condition->SetRunTime(true);
            Add(area.release());
        }
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

int32_t THotAreaList::IndexAt(const Canvas::TPoint& p) const
{
    for (int32_t i = 0; i < Count; ++i) {
        const THotAreaRecord& r = Area(i)->Record;
        if (GraphMat::PointInRect(p, Canvas::Rect(r.Left, r.Top, r.Right, r.Bottom)))
            return i;
    }
    return -1;
}

bool THotAreaList::IsActive(int32_t index) const
{
    const THotArea* area = Area(index);
    if (!area || !area->Actions)
        return false;
    try {
        bool locked = false;
        if (area->Condition) {
            // Judged on the tags' current values.
            area->Condition->Variables().FreeAll();
            locked = area->Condition->Result();
        }
        return !locked && area->Actions->HasEnabledActions();
    } catch (...) {
        return false;
    }
}

bool THotAreaList::RunEvent(int32_t index, uint8_t event) const
{
    const THotArea* area = Area(index);
    if (!area || !area->Actions)
        return false;
    return area->Actions->RunEvent(Element::MainFormWindow(), event);
}

}  // namespace HotArea
