#include "platform/HeapTrim.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void trimHeapSoon()
{
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}
