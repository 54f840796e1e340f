#include "platform/HeapTrim.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

class TestHeapTrim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void memoryFreedJustAfterTheRequestIsGivenBack();
    void threadsShareTheLimitedHeaps();
};

namespace {

// A sanitizer brings an allocator of its own, with neither glibc's heaps nor its trimming.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool glibcAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool glibcAllocator = false;
#else
constexpr bool glibcAllocator = true;
#endif
#else
constexpr bool glibcAllocator = true;
#endif

// Resident memory in KiB (VmRSS); -1 when it cannot be read.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

void TestHeapTrim::initTestCase()
{
    // As the application does: before any thread of this process allocates.
    limitHeapArenas();
}

void TestHeapTrim::memoryFreedJustAfterTheRequestIsGivenBack()
{
#if !defined(__GLIBC__)
    QSKIP("only glibc's allocator keeps freed memory until it is trimmed");
#else
    if (!glibcAllocator)
        QSKIP("a sanitizer's allocator replaces glibc's");
    if (residentKiB() < 0)
        QSKIP("no /proc/self/status");
    // 32 MiB in blocks small enough for the heap itself, and one block after them that stays: the freed
    // blocks lie below the top of the heap, where only a trim gives them back.
    constexpr int blockCount = 512;
    constexpr size_t blockSize = 64 * 1024;
    std::vector<void *> blocks;
    for (int i = 0; i <= blockCount; ++i) {
        blocks.push_back(std::malloc(blockSize));
        QVERIFY(blocks.back());
        std::memset(blocks.back(), 1, blockSize);
    }
    void *const pin = blocks.back();
    blocks.pop_back();
    const auto unpin = qScopeGuard([pin] { std::free(pin); });
    const qint64 used = residentKiB();

    // The request comes first (the player goes); what goes on a later turn of the event loop (the overlay
    // and its images) is given back with it.
    trimHeapSoon();
    QTest::qWait(100);
    for (void *block : blocks)
        std::free(block);
    QTRY_VERIFY_WITH_TIMEOUT(residentKiB() < used - 24 * 1024, 5000);
#endif
}

void TestHeapTrim::threadsShareTheLimitedHeaps()
{
#if !defined(__GLIBC__)
    QSKIP("only glibc's allocator keeps a heap per thread");
#else
    if (!glibcAllocator)
        QSKIP("a sanitizer's allocator replaces glibc's");
    if (std::getenv("MALLOC_ARENA_MAX") || std::getenv("GLIBC_TUNABLES"))
        QSKIP("the environment sets the allocator's limits");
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
