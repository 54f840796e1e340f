#pragma once

#include <QProxyStyle>

// The application's style: the desktop's own style, except that the standard icons the style reads
// from image files only when asked (the menu bar's and tool bars' overflow arrows) are read when first
// drawn. Every menu bar asks for its arrow when it is built, and reading it loads every image format
// plugin; a menu bar that never overflows never needs it.
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Wraps `base` (owning it); none: the desktop's default style.
    explicit ApplicationStyle(QStyle *base = nullptr);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
