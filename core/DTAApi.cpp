#include "core/DTAApi.h"

#include <cstring>

#include "core/CNApi.h"
#include "core/Project.h"
#include "core/VLApi.h"

namespace {

// The descriptors this thread used last. A server reads a whole register block through
// this call, one tag at a time, so it takes neither the directory's lock nor a reference
// count per tag; a thread holds on to one project's set until it calls again. The core
// is linked by the host program itself, so its thread-local data is reached without a
// look-up call.
__attribute__((tls_model("initial-exec"))) thread_local const VLApi::TDescriptorSet* LocalSet = nullptr;

const VLApi::TDescriptorSet* SetFor(const std::shared_ptr<const Project::TProjectData>& p) {
    if (LocalSet && LocalSet->Project == p) return LocalSet;
    // The owning pointer is touched only here, so the call's own path reads a plain
    // pointer with no guard for a thread-local object's construction.
    static thread_local std::shared_ptr<const VLApi::TDescriptorSet> hold;
    hold = p ? VLApi::Descriptors() : nullptr;
    if (hold && hold->Project != p) hold.reset();  // the project changed meanwhile
    LocalSet = hold.get();
    return LocalSet;
}

}  // namespace

extern "C" {

int32_t DTAGetVariableInfoByID(int32_t id, CoreRecords::TDtaVariableInfo* info) {
    if (!info) return -2;
    const VLApi::TDescriptorSet* set;
    {
        const auto p = Project::Current();
        if (!p) {
            if (LocalSet) SetFor(nullptr);
            return -3;
        }
        set = SetFor(p);
        if (!set) return -3;
    }
    // The descriptor is the one the directory built for the project; only the live value
    // and its time stamp are read per call. Internal ids follow the tags file's order.
    const uint32_t index = set->IndexOf(id);
    if (index == VLApi::TDescriptorSet::kNoIndex) return -1;
    CoreRecords::TTimeStamp stamp{};
    float value = 0;
    if (CNGetVariableValue(CNApi::kInternalIdBase + int32_t(index), &value, &stamp) != 0) return -1;
    // The library's vector copy takes a record this size in a fraction of the time of
    // the string instruction the compiler would put inline, so the size is kept opaque.
    size_t size = sizeof(CoreRecords::TVariableInfo);
    asm("" : "+r"(size));
    std::memcpy(&info->Info, &set->Infos[index].Info, size);
    info->Reserved[0] = info->Reserved[1] = info->Reserved[2] = 0;
    info->Value = value;
    info->Time = stamp.Time;
    info->Date = stamp.Date;
    return 0;
}
}
