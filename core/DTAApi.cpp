#include "core/DTAApi.h"

#include "core/CNApi.h"
#include "core/Project.h"
#include "core/VLApi.h"

namespace {

// The descriptors this thread used last. A server reads a whole register block through
// this call, one tag at a time, so it takes neither the directory's lock nor a reference
// count per tag; a thread holds on to one project's set until it calls again.
thread_local std::shared_ptr<const VLApi::TDescriptorSet> Local;

}  // namespace

extern "C" {

int32_t DTAGetVariableInfoByID(int32_t id, CoreRecords::TDtaVariableInfo* info) {
    if (!info) return -2;
    std::shared_ptr<const VLApi::TDescriptorSet>& local = Local;
    {
        auto p = Project::Current();
        if (!p) {
            local.reset();
            return -3;
        }
        if (!local || local->Project != p) local = VLApi::Descriptors();
        if (!local) return -3;
    }
    // The descriptor is the one the directory built for the project; only the live value
    // and its time stamp are read per call. Internal ids follow the tags file's order.
    const auto found = local->ById.find(id);
    if (found == local->ById.end()) return -1;
    CoreRecords::TTimeStamp stamp{};
    float value = 0;
    if (CNGetVariableValue(CNApi::kInternalIdBase + int32_t(found->second), &value, &stamp) != 0) return -1;
    info->Info = local->Infos[found->second].Info;
    info->Reserved[0] = info->Reserved[1] = info->Reserved[2] = 0;
    info->Value = value;
    info->Time = stamp.Time;
    info->Date = stamp.Date;
    return 0;
}
}
