#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Lays the browser's two layers over its content and keeps them covering it as it resizes: the contact
// panel's sheet (a dimmed layer taking every click, the panel on a floating card near the top) and,
// above it, the demo overlay. While the sheet shows, the content beneath it is out of the accessibility
// tree, as it is beneath the demo overlay. Focus goes back where it was when the sheet is dismissed.
class BrowserOverlayHost : public QObject {
    Q_OBJECT

public:
    explicit BrowserOverlayHost(QWidget *host);

    // Shows `panel` on the sheet (the host owns it from now on).
    void presentSheet(QWidget *panel);
    void dismissSheet();
    bool hasSheet() const { return m_sheet != nullptr; }

    // Shows `overlay` (a child of the host) over everything, full size.
    void presentOverlay(QWidget *overlay);
    void dismissOverlay();

    // Deletes both layers at once (before the state they read goes away).
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void restoreBeneathSheet();

    QWidget *m_host;
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_focusBeforeSheet;
    // What presentSheet took out of the accessibility tree, to be given back on dismissal.
    QList<QPointer<QWidget>> m_hiddenBeneathSheet;
    QPointer<QWidget> m_overlay;
};
