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
// other than the main one (up to twice the largest block it has given back to the system, a decoded frame
// here) even through malloc_trim, which only releases free blocks below the top. Every demo starts a new
// pipeline whose threads take arenas that earlier pipelines' threads left or make new ones, so the memory
// kept after a demo grew with each demo until all sixteen arenas of this 2-core machine held their share.
// Measured with bench_playback (Release, this machine, VmRSS 3 s after each of 20 further closes; the
// build before this limit in the same minutes): 1920×1080 at 60 fps grew from 114 to 150 MiB with sixteen
// arenas and stays at 93 to 99 MiB with two, 1280×720 at 30 fps from 107 to 135 MiB against 93 to 98 MiB.
// Playback CPU is the same (1920×1080, medians of 3 runs: 0.63 CPU-s per second either way; four arenas
// kept 104 MiB after the close against 98 with two).
void limitHeapArenas();
