/*
 * Checks ApplicationStyle wrapped round the Fusion style: that building a menu bar maps no image
 * format plugin, that the icons it defers answer like the base style's, and that such an icon
 * turns empty once its style is destroyed. The plugin check reads this process's memory mappings,
 * and it must run first, since QtTest runs slots in declaration order and any later image read
 * could load a plugin.
 */
#include "style/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>

namespace {

// The image format plugins mapped into this process, read from the loader's list of mappings.
QStringList loadedImageFormatPlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // If the mappings cannot be read the list holds "?", so the emptiness checks fail rather than
    // pass by accident.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("?")};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            plugins.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
    }
    // A library mapped in several segments appears on several lines.
    plugins.removeDuplicates();
    return plugins;
}

QImage imageOf(const QIcon &icon, int side)
{
    // Converting both images to one format makes QCOMPARE compare pixels, not storage formats.
    return icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

Q_DECLARE_METATYPE(QStyle::StandardPixmap)

class TestApplicationStyle : public QObject {
    Q_OBJECT

private slots:
    // Runs first, before anything in this process has read an image file.
    void menuBarLoadsNoImagePlugin()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("needs the loader's list of mappings");
        // Checked before the style is set, so a plugin loaded at start-up is told apart from one
        // the menu bar loads.
        QCOMPARE(loadedImageFormatPlugins(), QStringList());
        QApplication::setStyle(new ApplicationStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"));
        window.menuBar()->adjustSize();
        QCOMPARE(loadedImageFormatPlugins(), QStringList());
    }

    void deferredIconsMatchTheBaseStyle_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("which");
        QTest::newRow("horizontal overflow") << QStyle::SP_ToolBarHorizontalExtensionButton;
        QTest::newRow("vertical overflow") << QStyle::SP_ToolBarVerticalExtensionButton;
        // An icon that is not deferred must match as well.
        QTest::newRow("not deferred") << QStyle::SP_DialogOkButton;
    }

    void deferredIconsMatchTheBaseStyle()
    {
        QFETCH(QStyle::StandardPixmap, which);
        ApplicationStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon icon = style.standardIcon(which);
        const QIcon expected = style.baseStyle()->standardIcon(which);
        QCOMPARE(icon.isNull(), expected.isNull());
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        for (int side : {8, 16, 32}) {
            QCOMPARE(icon.actualSize(QSize(side, side)), expected.actualSize(QSize(side, side)));
            QCOMPARE(imageOf(icon, side), imageOf(expected, side));
        }
        // A copy answers the same.
        const QIcon copy = icon;
        QCOMPARE(imageOf(copy, 16), imageOf(expected, 16));
    }

    void iconOutlivingItsStyleIsEmpty()
    {
        QIcon icon;
        {
            ApplicationStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
            icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        }
        // The deferred icon, once its style is gone, yields a null pixmap and no sizes.
        QVERIFY(icon.pixmap(16).isNull());
        QVERIFY(icon.availableSizes().isEmpty());
    }
};

QTEST_MAIN(TestApplicationStyle)
#include "tst_application_style.moc"
