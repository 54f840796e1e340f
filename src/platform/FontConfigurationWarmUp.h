#pragma once

#include <thread>

// Reads the desktop's font configuration (fontconfig's configuration files and font cache) on a worker
// thread. Qt reads it the first time a widget measures text, which falls in the middle of building the
// first window and takes a few milliseconds; made before the application object, this reads it while
// the application connects to the display instead, and Qt then finds it ready. Where Qt does not use
// fontconfig (macOS, Windows) it does nothing. The destructor waits for the thread.
class FontConfigurationWarmUp {
public:
    FontConfigurationWarmUp();
    ~FontConfigurationWarmUp();
    FontConfigurationWarmUp(const FontConfigurationWarmUp &) = delete;
    FontConfigurationWarmUp &operator=(const FontConfigurationWarmUp &) = delete;

private:
    std::thread m_thread;
};
