// Velmora’s Duvazuda: the entry point. Everything else lives in the duvazuda_ui library.

#include "app/AppCommandLine.h"
#include "app/views/VelmoraProjectsApplicationApp.h"
#include "network/Endpoints.h"
#include "platform/ColorSchemeSetting.h"
#include "platform/DesktopSettings.h"
#include "platform/FontConfigurationWarmUp.h"
#include "platform/HeapTrim.h"
#include "platform/MotionPreference.h"
#include "platform/MotionSetting.h"
#include "style/AppBrand.h"
#include "style/ApplicationStyle.h"
#include "style/GeneratedAssetSymbols.h"
#include "style/Theme.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>

namespace {

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Whether a window can be shown at all (a message box needs one).
bool hasDisplay()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

QString startFailureMessage(const QString &problem)
{
    return QCoreApplication::translate("main",
                                       "%1 can’t start: %2\n"
                                       "Set DUVAZUDA_API_ORIGIN and DUVAZUDA_WEBSITE_ORIGIN to http(s) "
                                       "origins with different hosts, or unset them to use the built-in "
                                       "ones.")
        .arg(AppBrand::name, problem);
}

// The user's languages: the application's own translations (compiled in under :/i18n) and Qt's for its
// standard dialogs and shortcuts. English needs none.
void installTranslators(QCoreApplication &application)
{
    const QLocale locale;
    auto *own = new QTranslator(&application);
    if (own->load(locale, QStringLiteral("duvazuda"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(own);
    auto *qt = new QTranslator(&application);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread starts: demos open and close without the kept heap growing (see HeapTrim.h).
    limitHeapArenas();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString program = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("duvazuda");

    const AppCommandLine::Action action = AppCommandLine::parse(arguments).action;
    if (action != AppCommandLine::Action::run) {
        // Without a display: a core application is enough to load the translations.
        QCoreApplication core(argc, argv);
        installTranslators(core);
        print(stdout, action == AppCommandLine::Action::showHelp
                          ? AppCommandLine::helpText(program)
                          : AppCommandLine::versionText() + QLatin1Char('\n'));
        return 0;
    }

    // Runs alongside the application object's connection to the display; joined when main returns.
    const FontConfigurationWarmUp fontConfiguration;

    // Video frames are converted on the CPU, which is fast only with raster widgets; this must be set
    // before the application object exists.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    // The bundle identifier velmora-apple.VelmoraProjectsApplication names the defaults and folders.
    QApplication::setOrganizationName(QStringLiteral("velmora-apple"));
    QApplication::setOrganizationDomain(QStringLiteral("velmora-apple"));
    QApplication::setApplicationName(QStringLiteral("VelmoraProjectsApplication"));
    QApplication::setApplicationVersion(QStringLiteral(DUVAZUDA_VERSION));

    const Origins origins = Origins::fromEnvironment();
    const std::optional<QString> originProblem = origins.validationError();
    if (originProblem && !hasDisplay()) {
        print(stderr, startFailureMessage(*originProblem) + QLatin1Char('\n'));
        return 1;
    }

    QApplication application(argc, argv);
    // The desktop's style, or the one asked for with -style, in the application's wrapper.
    ApplicationStyle::install();
    installTranslators(application);
    if (originProblem) {
        // Told again now that the translations are loaded.
        const QString message = startFailureMessage(*origins.validationError());
        print(stderr, message + QLatin1Char('\n'));
        QApplication::setWindowIcon(assetIcon(GeneratedAssetSymbols::favicon));
        QMessageBox box(QMessageBox::Critical, AppBrand::name, message, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }

    QApplication::setApplicationDisplayName(AppBrand::name);
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora-apple.VelmoraProjectsApplication"));
    // The desktop's colour scheme and reduce-motion setting, made once here and followed live; the first
    // values arrive asynchronously, so the window opens without waiting for them.
    auto *motion = new MotionSetting(MotionPreference::reduceMotion(), &application);
    auto *colorScheme = new ColorSchemeSetting(
        ColorSchemeSetting::environmentOverride().value_or(ColorScheme::unspecified), &application);
    auto *desktopSettings =
        new DesktopSettings(motion, colorScheme, DesktopSettings::Overrides::fromEnvironment(), &application);
    desktopSettings->start();
    Theme::followColorScheme(colorScheme);

    VelmoraProjectsApplicationApp app(VelmoraProjectsApplicationApp::Services::production(origins, motion));
    app.launch();
    return application.exec();
}
