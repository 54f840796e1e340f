#include "platform/FontConfigurationWarmUp.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>
#include <QThread>

namespace {

// What Qt said while the application object was made after the warm-up.
QStringList startWarnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        startWarnings.append(message);
}

} // namespace

// Started, as in main(), right before the application object is made, so that the two run side by side:
// the application still takes this thread for the main one, and Qt's font database, reading the
// configuration the warm-up may be reading at the same moment, works as usual.
class TestFontConfigurationWarmUp : public QObject {
    Q_OBJECT

private slots:
    void theApplicationStaysOnTheMainThread()
    {
        QCOMPARE(startWarnings.filter(QStringLiteral("thread")), QStringList());
        QCOMPARE(QCoreApplication::instance()->thread(), QThread::currentThread());
    }

    void textIsMeasuredAsUsual()
    {
        QVERIFY(!QFontDatabase::families().isEmpty());
        const QFontMetrics metrics(QGuiApplication::font());
        QVERIFY(metrics.height() > 0);
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Velmora")) > 0);
    }
};

int main(int argc, char *argv[])
{
    qInstallMessageHandler(recordWarning);
    const FontConfigurationWarmUp warmUp;
    QGuiApplication application(argc, argv);
    qInstallMessageHandler(nullptr);
    TestFontConfigurationWarmUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_font_configuration_warm_up.moc"
