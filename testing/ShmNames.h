#pragma once
// Machine-wide names a run made under its own prefix: what they left in /dev/shm is
// removed at the end of the run (a host that was killed leaves its blocks behind).
#include <dirent.h>
#include <unistd.h>

#include <string>

namespace ShmNames {

inline void RemoveWithPrefix(const std::string& prefix)
{
    if (prefix.empty())
        return;
    DIR* dir = opendir("/dev/shm");
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0)
            unlink(("/dev/shm/" + name).c_str());
    }
    closedir(dir);
}

}  // namespace ShmNames
