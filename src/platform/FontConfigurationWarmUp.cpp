#include "platform/FontConfigurationWarmUp.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <dlfcn.h>
#endif

FontConfigurationWarmUp::FontConfigurationWarmUp()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Nothing of Qt runs on this thread: the first thread that asks Qt for its thread data before the
    // application object exists is taken for the main thread.
    m_thread = std::thread([] {
        // Only if Qt's GUI library has loaded fontconfig. FcInit is safe to call from any thread and does
        // its work once, so Qt's own call returns at once afterwards.
        void *fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!fontconfig)
            return;
        using FcInitFunction = int (*)();
        if (const auto init = reinterpret_cast<FcInitFunction>(dlsym(fontconfig, "FcInit")))
            init();
        dlclose(fontconfig);
    });
#endif
}

FontConfigurationWarmUp::~FontConfigurationWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}
