#pragma once

#include <QProxyStyle>

// The application's one style: the desktop's own style, with two additions.
//
// - The three button looks (AppButtonStyle.h): a QPushButton or QToolButton given a look with
//   appButtonStyle() is drawn and sized by this style; every other widget is left to the desktop's style.
// - The standard icons the style reads from image files only when asked (the menu bar's and tool bars'
//   overflow arrows) are read when first drawn. Every menu bar asks for its arrow when it is built, and
//   reading it loads every image format plugin; a menu bar that never overflows never needs it.
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Wraps `base` (owning it); none: the desktop's default style.
    explicit ApplicationStyle(QStyle *base = nullptr);

    // Makes an application style around a fresh instance of the current style (the desktop's, or the one
    // asked for with -style) the application's style, unless it already is one. Needs a QApplication.
    static ApplicationStyle *install();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget = nullptr) const override;
    using QProxyStyle::polish;
    void polish(QWidget *widget) override;
};
