#pragma once

#include <QtGlobal>

// The desktop a build runs on, as far as the texts are concerned: a text that names the computer, its
// file manager or a key is written for this platform. macOS builds speak of the Mac and Finder; every
// other build (Linux and the other free desktops) speaks of "this computer" and "the file manager".
enum class DesktopPlatform {
    macOS,
    freeDesktop,
};

// The platform this build was compiled for.
constexpr DesktopPlatform nativeDesktopPlatform()
{
#ifdef Q_OS_MACOS
    return DesktopPlatform::macOS;
#else
    return DesktopPlatform::freeDesktop;
#endif
}
