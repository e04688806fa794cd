/*
 * Asks the project manager for its project record and returns the folder field, or an empty string
 * on a non-zero answer.
 */
#include "kit/base/ProjectFolder.h"

#include <cstring>

#include "core/CoreRecords.h"
#include "core/PRGApi.h"
#include "platform/text/FixedText.h"

namespace ProjectFolder {

std::string GetProjectFolder()
{
    CoreRecords::TProjectInfo info;
    std::memset(&info, 0, sizeof(info));
    if (PRGGetProjectInfo(&info) != 0)
        return {};
    return FixedText::ReadZ(info.Folder);
}

}  // namespace ProjectFolder
