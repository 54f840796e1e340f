/*
 * One function-local static mutex, created on first use, serves every hand-over.
 */
#include "async/HandOver.h"

namespace async {

std::mutex &handOverLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace async
