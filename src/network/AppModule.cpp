/*
 * Finds and loads the application's own modules: standardPaths lists the build-tree and install
 * locations for a module name, and resolve tries such paths in order and returns the first
 * exported symbol it finds.
 */
#include "network/AppModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QStringList appmodule::standardPaths(const QString &name)
{
    const QDir executableDir(QCoreApplication::applicationDirPath());
    return {executableDir.filePath(name),
            QDir::cleanPath(executableDir.filePath(QStringLiteral(DUVAZUDA_MODULE_DIR "/") + name))};
}

QFunctionPointer appmodule::resolve(const QStringList &paths, const char *symbol, QString &error)
{
    QStringList failures;
    for (const QString &path : paths) {
        QLibrary library(path);
        if (!library.load()) {
            failures << library.errorString();
            continue;
        }
        if (const QFunctionPointer function = library.resolve(symbol))
            return function;
        failures << library.errorString();
        // Keeps nothing loaded that is not used.
        library.unload();
    }
    // Each failed path adds one message, in the order tried; an empty path list returns nullptr
    // with an empty error.
    error = failures.join(QStringLiteral("; "));
    return nullptr;
}
