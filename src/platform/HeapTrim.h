#pragma once

// Hands memory that the heap keeps after large frees (a closed video pipeline, its frames) back to the
// system, on a worker thread so that the caller does not wait for it. With glibc's allocator this is
// malloc_trim(0), which releases the free pages of every arena; other C libraries return freed memory by
// themselves or offer no such call, and nothing happens there.
//
// The trim runs a second after the first call (calls meanwhile join it), from the calling thread's event
// loop: what goes with the same event a little later is given back too. When a demo is dismissed, the
// player goes first; the overlay with its images follows on the next turns of the event loop, and the
// pipeline's threads end within the second. Measured with bench_playback (Release, 1920×1080): a second
// trim 2 s after the close still gave back 2.7 MiB when the trim ran at once. Main thread only.
void trimHeapSoon();

// Bounds how many heaps (glibc malloc arenas) the threads of the process allocate from. Call it first thing
// in main, before any thread starts; a limit given in the environment (MALLOC_ARENA_MAX, GLIBC_TUNABLES)
// is left as it is. Elsewhere nothing happens.
//
// Why: glibc gives threads up to eight arenas per core, and keeps the free space at the top of each arena
// other than the main one (up to twice the largest block it has lately handed out by mmap, a decoded frame
// here) even through malloc_trim, which only releases free blocks below the top. Every demo starts a new
// pipeline whose threads land in arenas that earlier pipelines left, so the memory kept after a demo grew
// with each demo until all sixteen arenas of this 2-core machine held their share. Measured with
// bench_playback (Release, 20 demos opened and closed, VmRSS 3 s after each close): 1920×1080 at 60 fps
// grew from 110 to 143 MiB, 1280×720 at 30 fps from 105 to 138 MiB; with two arenas both stay flat (95.5 to
// 101 MiB and 96 to 101 MiB), at the same playback CPU.
void limitHeapArenas();
