#pragma once

#include <optional>

// The user's reduce-motion accessibility setting. DUVAZUDA_REDUCE_MOTION=1 (or "true") turns it on and
// =0 (or "false") off, whatever the platform says; otherwise the platform's setting is read where Qt
// can reach one (macOS: the accessibility preference "reduceMotion"); elsewhere it is off.
struct MotionPreference {
    static bool reduceMotion();
    // What DUVAZUDA_REDUCE_MOTION says, when it is set to a value it understands.
    static std::optional<bool> environmentOverride();
};
