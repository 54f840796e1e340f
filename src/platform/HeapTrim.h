#pragma once

// Hands memory that the heap keeps after large frees (a closed video pipeline, its frames) back to the
// system, on a worker thread so that the caller does not wait for it. With glibc's allocator this is
// malloc_trim(0), which releases the free pages of every arena; other C libraries return freed memory by
// themselves or offer no such call, and nothing happens there.
void trimHeapSoon();
