#include "core/DTAApi.h"

#include "core/CNApi.h"
#include "core/VLApi.h"

extern "C" {

int32_t DTAGetVariableInfoByID(int32_t id, CoreRecords::TDtaVariableInfo* info) {
    if (!info) return -2;
    // The descriptor is the one the directory built for the project; only the live value
    // and its time stamp are read per call.
    auto set = VLApi::Descriptors();
    if (!set) return -3;
    const CoreRecords::TVariableInfo* descriptor = set->FindById(id);
    if (!descriptor) return -1;
    const int32_t internal = CNExternalIdToInternalID(id);
    CoreRecords::TTimeStamp stamp{};
    float value = 0;
    if (CNGetVariableValue(internal, &value, &stamp) != 0) return -1;
    info->Info = *descriptor;
    info->Reserved[0] = info->Reserved[1] = info->Reserved[2] = 0;
    info->Value = value;
    info->Time = stamp.Time;
    info->Date = stamp.Date;
    return 0;
}

}
