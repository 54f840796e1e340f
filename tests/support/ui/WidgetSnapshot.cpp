/*
 * ScopedColorScheme switches the application palette for the length of a render. renderWidget
 * sizes and lays out the widget, then paints it into an image prefilled with the palette's window
 * colour. saveSnapshot writes that image as a PNG in the snapshot folder.
 */
#include "support/ui/WidgetSnapshot.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QWidget>

#include "style/Theme.h"

namespace {

void setApplicationPalette(const QPalette &palette)
{
    QApplication::setPalette(palette);
    // Qt tells top-level widgets through their native windows; widgets that were never shown have none.
    QEvent change(QEvent::ApplicationPaletteChange);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->windowHandle())
            QCoreApplication::sendEvent(widget, &change);
    }
}

} // namespace

// The current palette is saved before switching so the destructor can put it back.
ScopedColorScheme::ScopedColorScheme(bool dark) : m_previous(QApplication::palette())
{
    setApplicationPalette(snapshotPalette(dark));
}

ScopedColorScheme::~ScopedColorScheme()
{
    setApplicationPalette(m_previous);
}

QPalette snapshotPalette(bool dark)
{
    return Theme::palette(dark);
}

QString snapshotDirectory()
{
    const QString path = QStringLiteral(DUVAZUDA_SNAPSHOT_DIR);
    QDir().mkpath(path);
    return path;
}

QImage renderWidget(QWidget *widget, bool dark, qreal devicePixelRatio)
{
    if (!widget)
        return {};
    const ScopedColorScheme scheme(dark);
    widget->ensurePolished();
    // Only a widget neither resized nor shown gets its hint, at least 1×1, so the image is never
    // empty.
    if (!widget->testAttribute(Qt::WA_Resized) && !widget->isVisible())
        widget->resize(widget->sizeHint().expandedTo(widget->minimumSizeHint()).expandedTo(QSize(1, 1)));
    // Pending layout requests run first so child geometry is current when rendering.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (widget->layout())
        widget->layout()->activate();

    // A non-positive ratio falls back to 1; at ratio 2 a 100×40 widget yields a 200×80 image.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // The fill makes areas the widget leaves unpainted show the palette's window colour.
    image.fill(snapshotPalette(dark).color(QPalette::Window));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QString saveSnapshot(QWidget *widget, const QString &name, bool dark, qreal devicePixelRatio)
{
    const QImage image = renderWidget(widget, dark, devicePixelRatio);
    if (image.isNull())
        return {};
    const QString path = QDir(snapshotDirectory())
                             .filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png")));
    // The path is returned only when the write succeeded, otherwise an empty string.
    return image.save(path, "PNG") ? path : QString();
}
