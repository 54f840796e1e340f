#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// The names of the application's image assets (our own SVG artwork in resources/images/).
struct GeneratedAssetSymbols {
    // The application icon: an orange rounded square with the "VD" monogram.
    static inline const QString favicon = QStringLiteral("favicon");
    // The owner's portrait: an illustrated avatar on a transparent background, drawn to sit on a circle.
    static inline const QString memoji = QStringLiteral("memoji");
};

// Whether the name is one of the image assets above.
bool hasAssetImage(const QString &name);

// The asset scaled to fit `size` (logical pixels, aspect ratio kept) and rendered for the device pixel
// ratio, e.g. assetPixmap(GeneratedAssetSymbols::favicon, {64, 64}, devicePixelRatioF()). A null pixmap
// for an unknown name or an empty size.
QPixmap assetPixmap(const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);

// The asset as a scalable icon (window icons, buttons). A null icon for an unknown name.
QIcon assetIcon(const QString &name);

// Draws the asset as vectors, scaled to fit `target` (aspect ratio kept, centred). Returns false for an
// unknown name.
bool paintAssetImage(QPainter *painter, const QString &name, const QRectF &target);
