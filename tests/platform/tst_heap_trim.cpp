#include "platform/HeapTrim.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

class TestHeapTrim : public QObject {
    Q_OBJECT
private slots:
    void threadsShareTheLimitedHeaps();
};

void TestHeapTrim::threadsShareTheLimitedHeaps()
{
#if !defined(__GLIBC__)
    QSKIP("only glibc's allocator keeps a heap per thread");
#else
    if (std::getenv("MALLOC_ARENA_MAX") || std::getenv("GLIBC_TUNABLES"))
        QSKIP("the environment sets the allocator's limits");
    limitHeapArenas();
    // Eight threads allocate at once and hold their blocks until all have: without a limit, each would get
    // a heap of its own (glibc makes up to eight per core).
    constexpr int threadCount = 8;
    std::latch allocated(threadCount + 1);
    std::latch done(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&] {
            void *block = std::malloc(4096);
            allocated.count_down();
            done.wait();
            std::free(block);
        });
    }
    allocated.arrive_and_wait();

    char *report = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&report, &size);
    QVERIFY(stream);
    malloc_info(0, stream);
    std::fclose(stream);
    const QByteArray xml(report, qsizetype(size));
    std::free(report);
    done.count_down();
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(xml.count("<heap nr="), 2);
#endif
}

QTEST_GUILESS_MAIN(TestHeapTrim)
#include "tst_heap_trim.moc"
