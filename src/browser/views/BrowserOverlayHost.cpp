/*
 * Lays two layers over a host widget and keeps them sized to it: a sheet layer that wraps a panel
 * on a shadowed card above a translucent scrim, and a full-size overlay that always sits above the
 * sheet. presentSheet records the focused widget, takes the host's other child widgets out of the
 * accessibility tree and raises the sheet; dismissSheet undoes each of those steps. The event
 * filter installed in the constructor re-lays both layers whenever the host is resized or shown.
 * clear deletes both layers at once, where the dismiss methods defer deletion.
 */
#include "browser/views/BrowserOverlayHost.h"

#include "style/Theme.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/RoundedCard.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {

// The card the contact panel sits on: a rounded panel in the window colour with a hairline edge.
class SheetCard : public RoundedCard {
public:
    explicit SheetCard(QWidget *parent) : RoundedCard(12, &Theme::windowBackground, &Theme::separator, parent)
    {
    }
};

// The contact panel's presentation: a dimmed layer over the browser that takes every click, with the
// panel on a floating card near the top.
class SheetLayer : public QWidget {
public:
    // Adding the panel to the card's layout reparents it into the card, so the panel is destroyed
    // together with this layer.
    SheetLayer(QWidget *panel, QWidget *parent) : QWidget(parent), m_card(new SheetCard(this))
    {
        setObjectName(QStringLiteral("contactSheet"));
        m_card->setObjectName(QStringLiteral("contactSheetCard"));
        auto *layout = new QVBoxLayout(m_card);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        // The shadow uses the palette's shadow colour at 35% opacity, blurred over 40 and dropped
        // 14 downwards, so the card reads as floating above the scrim.
        auto *shadow = new QGraphicsDropShadowEffect(m_card);
        QColor shade = palette().color(QPalette::Shadow);
        shade.setAlphaF(0.35f);
        shadow->setColor(shade);
        shadow->setBlurRadius(40);
        shadow->setOffset(0, 14);
        m_card->setGraphicsEffect(shadow);
    }

    void relayout()
    {
        setGeometry(parentWidget()->rect());
        // The card keeps its size hint but is never larger than the layer: a 480×300 hint in an
        // 800×600 host gives a 480×300 card at x = (800 − 480) / 2 = 160 and y = 16.
        const QSize size = m_card->sizeHint().boundedTo(this->size());
        m_card->setGeometry((width() - size.width()) / 2, 16, size.width(), size.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor scrim = palette().color(QPalette::Shadow);
        // The scrim is the same shadow colour as the card's shadow, at a lighter 18% opacity,
        // painted over the whole layer.
        scrim.setAlphaF(0.18f);
        painter.fillRect(rect(), scrim);
    }
    // Accepting the press stops it here, and because the layer covers the whole host, no click
    // reaches the content beneath the sheet.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    QWidget *m_card;
};

} // namespace

BrowserOverlayHost::BrowserOverlayHost(QWidget *host) : QObject(host), m_host(host)
{
    // The filter lets relayout follow every resize and show of the host without the host having to
    // call in.
    host->installEventFilter(this);
}

void BrowserOverlayHost::presentSheet(QWidget *panel)
{
    // Recorded before the panel takes focus, so that dismissSheet can hand focus back to this
    // widget.
    m_focusBeforeSheet = QApplication::focusWidget();
    auto *sheet = new SheetLayer(panel, m_host);
    m_sheet = sheet;
    // Assistive technologies reach only the panel: everything else the host holds goes out of their tree.
    for (QObject *child : m_host->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // The sheet itself and top-level windows are skipped, as are widgets that are already
        // hidden, so restoreBeneathSheet only gives back what this call took away.
        if (!widget || widget == sheet || widget->isWindow() || isHiddenFromAccessibility(widget))
            continue;
        setHiddenFromAccessibility(widget, true);
        m_hiddenBeneathSheet.append(widget);
    }
    sheet->relayout();
    sheet->show();
    sheet->raise();
    // A demo overlay that is already showing stays above the newly raised sheet.
    if (m_overlay)
        m_overlay->raise();
    panel->setFocus(Qt::OtherFocusReason);
}

void BrowserOverlayHost::dismissSheet()
{
    if (m_sheet) {
        m_sheet->hide();
        // Deletion is deferred until control returns to the event loop, while hide removes the
        // sheet from the screen at once.
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    restoreBeneathSheet();
    // Focus returns only if the earlier widget still exists, is enabled and is visible; otherwise
    // no widget is given focus here.
    if (m_focusBeforeSheet && m_focusBeforeSheet->isEnabled() && m_focusBeforeSheet->isVisible())
        m_focusBeforeSheet->setFocus(Qt::OtherFocusReason);
    m_focusBeforeSheet = nullptr;
}

void BrowserOverlayHost::presentOverlay(QWidget *overlay)
{
    m_overlay = overlay;
    overlay->setGeometry(m_host->rect());
    overlay->show();
    overlay->raise();
}

void BrowserOverlayHost::dismissOverlay()
{
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
}

void BrowserOverlayHost::clear()
{
    // The layers are deleted right away and their QPointers become null; deleting a null pointer
    // does nothing.
    delete m_overlay;
    delete m_sheet;
    restoreBeneathSheet();
}

void BrowserOverlayHost::restoreBeneathSheet()
{
    // Exchanging first empties the list, so a second call does nothing; widgets destroyed in the
    // meantime are null and are skipped.
    for (const QPointer<QWidget> &widget : std::exchange(m_hiddenBeneathSheet, {})) {
        if (widget)
            setHiddenFromAccessibility(widget, false);
    }
}

void BrowserOverlayHost::relayout()
{
    // The cast holds because m_sheet is only ever set to a SheetLayer, in presentSheet.
    if (auto *sheet = static_cast<SheetLayer *>(m_sheet.data()))
        sheet->relayout();
    if (m_overlay)
        m_overlay->setGeometry(m_host->rect());
}

bool BrowserOverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayout();
    // The filter only observes the host's events and never consumes them.
    return QObject::eventFilter(watched, event);
}
