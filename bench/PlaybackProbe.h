#pragma once

// What playback_probe (preloaded into the application) and bench_playback share: a small block of
// memory in a file that both map. The probe only ever stores into it from the application's GUI thread;
// the benchmark only reads it. Nothing is polled inside the application.

#include <atomic>
#include <cstdint>

namespace PlaybackProbe {

// The environment variable that names the shared file.
inline constexpr char fileVariable[] = "DUVAZUDA_PLAYBACK_PROBE";
// The environment variable that overrides the object name of the frame view (see below).
inline constexpr char frameViewVariable[] = "DUVAZUDA_PLAYBACK_FRAME_VIEW";

// The object names the probe looks for, in one place. A paint of the widget named frameView counts as a
// frame shown; the others give the benchmark where to click.
inline constexpr char frameView[] = "videoFrames";
inline constexpr char projectList[] = "projectList";
inline constexpr char watchDemoButton[] = "watchDemoButton";

// A point in global (screen) coordinates; `valid` is set once it is known.
struct Point {
    std::atomic<std::int32_t> x{0}, y{0};
    std::atomic<std::int32_t> valid{0};
};

struct Shared {
    std::atomic<std::uint64_t> framePaints{0}; // paints of the frame view so far
    Point firstRow;                            // the centre of the list's first row, once painted
    Point watchDemo;                           // the centre of the demo button, once painted
    std::atomic<std::uint64_t> window{0};      // the native window of the last painted list or button
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<std::int32_t>::is_always_lock_free,
              "the shared block is read from another process");

} // namespace PlaybackProbe
