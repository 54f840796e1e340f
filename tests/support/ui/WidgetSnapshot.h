#pragma once

#include <QImage>
#include <QPalette>
#include <QString>

class QWidget;

// Renders widgets to PNG files in the build folder (DUVAZUDA_SNAPSHOT_DIR) so that a person can look at
// what a test built, in the application's light or dark palette.

// Makes the application palette the light or dark one for as long as it lives, then restores the previous
// palette. Every widget follows, as it would when the system switches its appearance.
class ScopedColorScheme {
public:
    explicit ScopedColorScheme(bool dark);
    ~ScopedColorScheme();
    ScopedColorScheme(const ScopedColorScheme &) = delete;
    ScopedColorScheme &operator=(const ScopedColorScheme &) = delete;

private:
    QPalette m_previous;
};

// The light or dark palette used for the renders (a Fusion-style palette in the application's colours).
QPalette snapshotPalette(bool dark);

// The folder the snapshots go to (created when missing).
QString snapshotDirectory();

// The widget as it looks in the light or dark palette, with its background, at the device pixel ratio.
// A widget that was never sized is first given its size hint.
QImage renderWidget(QWidget *widget, bool dark = false, qreal devicePixelRatio = 1.0);

// Renders the widget (see renderWidget) to <snapshot folder>/<name>.png, or <name>-dark.png for the dark
// palette, and returns the file's path (empty if it could not be written).
QString saveSnapshot(QWidget *widget, const QString &name, bool dark = false, qreal devicePixelRatio = 1.0);
