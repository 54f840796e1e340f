#pragma once

#include <QString>
#include <QStringList>

// The application's own command-line options, read before the GUI starts (so that --help and --version
// work without a display). Every other argument is left to Qt (-platform, -style, ...).
struct AppCommandLine {
    enum class Action { run, showHelp, showVersion };

    Action action = Action::run;

    // `arguments` without the program name.
    static AppCommandLine parse(const QStringList &arguments);

    // "Velmora’s Duvazuda 1.0.0 (build 1)".
    static QString versionText();
    // Usage, options and the environment variables that override the two origins.
    static QString helpText(const QString &programName);
};
