#include "core/PRGApi.h"

#include <cstring>

#include "core/Project.h"
#include "platform/text/FixedText.h"

extern "C" {

int32_t PRGGetProjectInfo(CoreRecords::TProjectInfo* info)
{
    if (!info)
        return -2;
    auto p = Project::Current();
    if (!p)
        return -1;
    std::memset(info, 0, sizeof *info);
    // The loader refuses folders that do not fit the record, so nothing is cut here.
    FixedText::WriteZ(info->Folder, p->Folder);
    FixedText::WriteZ(info->Name, p->Name);
    return 0;
}
}
