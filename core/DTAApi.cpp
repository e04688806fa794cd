#include "core/DTAApi.h"

#include "core/CNApi.h"
#include "core/Project.h"
#include "core/VLApi.h"

extern "C" {

int32_t DTAGetVariableInfoByID(int32_t id, CoreRecords::TDtaVariableInfo* info) {
    if (!info) return -2;
    auto p = Project::Current();
    if (!p) return -3;
    const Project::TTag* t = p->FindById(id);
    if (!t) return -1;
    const int32_t internal = CNExternalIdToInternalID(id);
    CoreRecords::TTimeStamp stamp{};
    float value = 0;
    if (CNGetVariableValue(internal, &value, &stamp) != 0) return -1;
    VLApi::FillVariableInfo(*t, info->Info);
    info->Reserved[0] = info->Reserved[1] = info->Reserved[2] = 0;
    info->Value = value;
    info->Time = stamp.Time;
    info->Date = stamp.Date;
    return 0;
}

}
