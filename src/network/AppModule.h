#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

// The application's own loadable modules: small libraries that the executable opens on first use
// instead of linking them, so that a start-up that plays no demo and sends no request does not load Qt
// Multimedia or Qt Network (and the audio, codec and proxy libraries they pull in). Each module holds
// the code that touches one of those libraries behind an interface made of inline virtual functions,
// and exports one `extern "C"` factory. Modules never call back into the executable by symbol, and
// hold no state of ours that the executable also has.
namespace appmodule {

// Where the module `name` (a target name such as "duvazuda_transport") is looked for, in order: next
// to the executable (the build tree), then where the application installs its modules (a "duvazuda"
// folder in the library folder on Linux, the bundle's PlugIns folder on macOS). The file name's
// platform prefix and suffix are added by QLibrary.
QStringList standardPaths(const QString &name);

// Loads the first of `paths` that loads and exports `symbol`, and returns that symbol. A module,
// once loaded, stays loaded for the rest of the process (the libraries behind it keep threads and
// plugins of their own). On failure returns nullptr and sets `error` to what went wrong for each path.
QFunctionPointer resolve(const QStringList &paths, const char *symbol, QString &error);

} // namespace appmodule
