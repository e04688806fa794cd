#include "platform/ipc/ThreadPolicy.h"

#include <sched.h>

namespace ThreadPolicy {

bool RunAsBackgroundWork()
{
    // On Linux the policy belongs to the thread; 0 names the calling one. Moving between
    // the normal and the batch policy needs no privilege.
    const sched_param param{};
    return sched_setscheduler(0, SCHED_BATCH, &param) == 0;
}

}  // namespace ThreadPolicy
