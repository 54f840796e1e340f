/*
 * Table tests for the command-line parser and the version and help texts. parse reduces an
 * argument list to one Action: run, showVersion or showHelp. The rows show that Qt's own options
 * are passed over, that help wins over version, and that only the exact spellings count. The
 * version and help texts are checked against macros set when the build is configured.
 */
#include "app/AppCommandLine.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registers the enum with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(AppCommandLine::Action)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<AppCommandLine::Action>("action");

        using Action = AppCommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << Action::run;
        QTest::newRow("Qt's own options")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"-style"_s, u"fusion"_s} << Action::run;
        QTest::newRow("--version") << QStringList{u"--version"_s} << Action::showVersion;
        QTest::newRow("-v") << QStringList{u"-v"_s} << Action::showVersion;
        QTest::newRow("--help") << QStringList{u"--help"_s} << Action::showHelp;
        QTest::newRow("-h after Qt options")
            << QStringList{u"-platform"_s, u"xcb"_s, u"-h"_s} << Action::showHelp;
        QTest::newRow("help wins over version")
            << QStringList{u"--version"_s, u"--help"_s} << Action::showHelp;
        // "--version" right after "-platform" is still read as an option, not as the platform's
        // value.
        QTest::newRow("an option's name as a value is still the option")
            << QStringList{u"-platform"_s, u"--version"_s} << Action::showVersion;
        // A longer name, a single-dash long form, a bare word and an upper-case form are not
        // options, so the application just runs.
        QTest::newRow("near misses run the application")
            << QStringList{u"--versions"_s, u"-help"_s, u"version"_s, u"--HELP"_s} << Action::run;
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(AppCommandLine::Action, action);
        QCOMPARE(AppCommandLine::parse(arguments).action, action);
    }

    // The version line carries the project version and the build number the build was configured with.
    void versionTextNamesVersionAndBuild()
    {
        QCOMPARE(AppCommandLine::versionText(),
                 u"Velmora’s Duvazuda %1 (build %2)"_s.arg(QStringLiteral(DUVAZUDA_VERSION),
                                                           QStringLiteral(DUVAZUDA_BUILD_NUMBER)));
    }

    // The help names the program as it was started, every option, and the variables that override the two
    // origins with the built-in defaults.
    void helpTextListsOptionsAndOriginVariables()
    {
        const QString help = AppCommandLine::helpText(u"/opt/duvazuda/bin/duvazuda"_s);
        QVERIFY(help.startsWith(u"Usage: /opt/duvazuda/bin/duvazuda [options]"_s));
        const QStringList expected = {u"--help"_s,
                                      u"--version"_s,
                                      u"-h"_s,
                                      u"-v"_s,
                                      u"DUVAZUDA_API_ORIGIN"_s,
                                      u"DUVAZUDA_WEBSITE_ORIGIN"_s,
                                      QStringLiteral(DUVAZUDA_DEFAULT_API_ORIGIN),
                                      QStringLiteral(DUVAZUDA_DEFAULT_WEBSITE_ORIGIN)};
        for (const QString &text : expected)
            QVERIFY2(help.contains(text), qPrintable(text));
        // No % is left in the text, so every placeholder was filled.
        QVERIFY(!help.contains(u"%"_s));
    }
};

// Runs without a GUI application, because nothing here shows a widget.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
