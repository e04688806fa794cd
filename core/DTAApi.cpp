#include "core/DTAApi.h"

#include "core/CNApi.h"
#include "core/Project.h"
#include "core/VLApi.h"

#include <algorithm>

namespace {

// What this thread used last: the project's descriptors and live values, and the project
// generation they belong to. A server reads a whole register block through this call, one
// tag at a time, so while the generation holds it takes no lock and no reference count
// per tag; a thread holds on to one project's tables until it calls again. The core is
// linked by the host program itself, so its thread-local data is reached without a
// look-up call.
struct TLocal {
    uint64_t Generation = 0;  // never a project's
    const VLApi::TDescriptorSet* Set = nullptr;
    // Null while the live values belong to another project than the descriptors.
    const CNApi::TLiveTable* Live = nullptr;
};
__attribute__((tls_model("initial-exec"))) thread_local TLocal Local;

// Takes the current project's tables for the generation; false without a project. Kept
// out of the call's own path, which only compares the generation.
[[gnu::noinline, gnu::cold]] bool Refresh(uint64_t generation)
{
    // The owning pointers are touched only here, so the call's own path reads plain
    // pointers with no guard for a thread-local object's construction.
    static thread_local std::shared_ptr<const VLApi::TDescriptorSet> holdSet;
    static thread_local std::shared_ptr<const CNApi::TLiveTable> holdLive;
    const auto p = Project::Current();
    holdSet = p ? VLApi::Descriptors() : nullptr;
    if (holdSet && holdSet->Project != p)
        holdSet.reset();  // the project changed meanwhile
    holdLive = holdSet ? CNApi::LiveTable() : nullptr;
    if (holdLive && CNApi::ProjectOf(*holdLive) != p.get())
        holdLive.reset();
    Local.Set = holdSet.get();
    Local.Live = holdLive.get();
    // A load under way is looked at again on the next call.
    Local.Generation = (!p || Local.Live) ? generation : 0;
    return Local.Set != nullptr;
}

}  // namespace

extern "C" {

int32_t DTAGetVariableInfoByID(int32_t id, CoreRecords::TDtaVariableInfo* info)
{
    if (!info)
        return -2;
    const uint64_t generation = Project::Generation();
    if (generation != Local.Generation ? !Refresh(generation) : !Local.Set)
        return -3;
    const VLApi::TDescriptorSet* set = Local.Set;
    // Internal ids follow the tags file's order: the directory's descriptors give the
    // index of the live value.
    const uint32_t index = set->IndexOf(id);
    if (index == VLApi::TDescriptorSet::kNoIndex)
        return -1;
    CoreRecords::TTimeStamp stamp{};
    float value = 0;
    if (Local.Live) {
        if (!CNApi::ReadLive(*Local.Live, index, &value, &stamp))
            return -1;
    } else if (CNGetVariableValue(CNApi::kInternalIdBase + int32_t(index), &value, &stamp) != 0) {
        return -1;
    }
    info->Id = id;
    info->Value = value;
    info->Time = stamp.Time;
    info->Date = stamp.Date;
    return 0;
}

int32_t DTAGetVariableValues(const int32_t* ids, int32_t count, float* values, uint8_t* found)
{
    if (count < 0 || (count > 0 && (!ids || !values || !found)))
        return -2;
    const uint64_t generation = Project::Generation();
    if (generation != Local.Generation ? !Refresh(generation) : !Local.Set)
        return -3;
    const VLApi::TDescriptorSet* set = Local.Set;
    if (Local.Live && !set->Dense.empty()) {
        // The common case in one pass: the ids run close together, so each one's index
        // comes from the dense table, and its value is one atomic word of the live table.
        // An unknown id's index is past every table.
        const uint32_t* const dense = set->Dense.data();
        const uint64_t denseSize = set->Dense.size();
        const int64_t base = set->DenseBase;
        const CNApi::TLiveSlot* const slots = Local.Live->Slots.get();
        const size_t tags = Local.Live->Count;
        for (int32_t i = 0; i < count; ++i) {
            const uint64_t offset = uint64_t(int64_t(ids[i]) - base);
            const uint32_t index = offset < denseSize ? dense[offset] : VLApi::TDescriptorSet::kNoIndex;
            const bool known = index < tags;
            values[i] = known ? slots[index].Value.load(std::memory_order_acquire) : 0.0f;
            found[i] = known;
        }
        return 0;
    }
    // In pieces, so the indexes stay on the stack whatever the count.
    constexpr int32_t kPiece = 128;
    uint32_t indexes[kPiece];
    for (int32_t done = 0; done < count; done += kPiece) {
        const int32_t n = std::min(kPiece, count - done);
        for (int32_t i = 0; i < n; ++i)
            indexes[i] = set->IndexOf(ids[done + i]);
        if (Local.Live) {
            CNApi::ReadLiveValues(*Local.Live, indexes, size_t(n), values + done, found + done);
            continue;
        }
        for (int32_t i = 0; i < n; ++i) {
            CoreRecords::TTimeStamp stamp{};
            float& value = values[done + i];
            value = 0;
            found[done + i] = indexes[i] != VLApi::TDescriptorSet::kNoIndex &&
                              CNGetVariableValue(CNApi::kInternalIdBase + int32_t(indexes[i]), &value, &stamp) == 0;
        }
    }
    return 0;
}
}
