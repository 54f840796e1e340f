/*
 * Reads the program's own flags and builds the translatable help and version texts. parse only
 * looks for the help and version flags and ignores every other argument, so Qt's options pass
 * through untouched. The texts fill in the brand name and values fixed at build time: the version,
 * build number and default origins.
 */
#include "app/AppCommandLine.h"

#include "network/Endpoints.h"
#include "style/AppBrand.h"

#include <QCoreApplication>

AppCommandLine AppCommandLine::parse(const QStringList &arguments)
{
    AppCommandLine commandLine;
    // Help wins over version whatever the order: ["-v", "--help"] sets showVersion and then
    // showHelp, while ["--help", "-v"] stops at --help. With neither flag, action keeps its
    // default.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            commandLine.action = Action::showHelp;
            break;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            commandLine.action = Action::showVersion;
    }
    return commandLine;
}

QString AppCommandLine::versionText()
{
    // The third argument is a note for translators. arg() with several strings fills %1, %2 and %3
    // in one pass, so a "%" inside a value is never substituted again.
    return QCoreApplication::translate("AppCommandLine", "%1 %2 (build %3)",
                                       "application name, version, build")
        .arg(AppBrand::name, QStringLiteral(DUVAZUDA_VERSION), QStringLiteral(DUVAZUDA_BUILD_NUMBER));
}

QString AppCommandLine::helpText(const QString &programName)
{
    // %3 and %4 come from build definitions, so the defaults shown are the ones compiled in.
    return QCoreApplication::translate(
               "AppCommandLine",
               "Usage: %1 [options] [Qt options]\n"
               "%2: the portfolio of projects by Velmora, with their demos.\n"
               "\n"
               "Options:\n"
               "  -h, --help     Show this help and exit.\n"
               "  -v, --version  Show the version and build number and exit.\n"
               "\n"
               "Environment:\n"
               "  DUVAZUDA_API_ORIGIN      Origin of the project API (default %3).\n"
               "  DUVAZUDA_WEBSITE_ORIGIN  Origin of the website: demo videos, release feed, pages\n"
               "                           (default %4).\n"
               "  Both must be http or https origins (scheme, host and optional port, nothing else)\n"
               "  with different hosts, for example http://127.0.0.1:8080 and http://localhost:8081.\n"
               "  DUVAZUDA_REDUCE_MOTION   1 turns animations down, 0 turns them on, whatever the\n"
               "                           system's setting.\n"
               "  DUVAZUDA_APPEARANCE      light or dark: the colour scheme, whatever the system's\n"
               "                           setting.\n"
               "\n"
               "Qt's own options (-platform, -style, ...) are accepted as well.\n")
        .arg(programName, AppBrand::name, QStringLiteral(DUVAZUDA_DEFAULT_API_ORIGIN),
             QStringLiteral(DUVAZUDA_DEFAULT_WEBSITE_ORIGIN));
}
