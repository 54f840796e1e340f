#include "platform/HeapTrim.h"

#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// The main arena and one for every other thread: a decoding thread that finds both in use waits for one.
constexpr int heapArenas = 2;

constexpr int trimDelayMs = 1000;

} // namespace
#endif

void trimHeapSoon()
{
#if defined(__GLIBC__)
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(trimDelayMs, [] {
        pending = false;
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
#endif
}

void limitHeapArenas()
{
#if defined(__GLIBC__)
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_ARENA_MAX") || (tunables && std::strstr(tunables, "glibc.malloc.arena_max")))
        return;
    mallopt(M_ARENA_MAX, heapArenas);
#endif
}
