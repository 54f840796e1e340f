/*
 * Shows one horizontal notice row for an available release: an accent download symbol, wrapping
 * text naming the version, a button that emits viewUpdateRequested and a close button that asks
 * the store to dismiss the notice. The store is called only while the pointer is non-null. The
 * shown release is replaced through setRelease, which also sets the row's accessible name. The
 * symbol is redrawn as a pixmap on palette changes, and the row paints its own bar background.
 */
#include "updates/views/AppUpdateBanner.h"

#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "updates/AppUpdateStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// The symbol at the second-title size.
constexpr int symbolSize = 20;

} // namespace

AppUpdateBanner::AppUpdateBanner(AppUpdateStore *store, const AppRelease &release, QWidget *parent)
    : QWidget(parent), m_store(store), m_symbol(new QLabel(this)), m_text(new QLabel(this)),
      m_viewButton(new QPushButton(tr("View Update"), this)), m_dismissButton(new QToolButton(this))
{
    // One container for assistive technologies, identified by its object name; its children stay reachable.
    setObjectName(QStringLiteral("app-update-notice"));
    // The fixed vertical policy keeps the row at its layout height instead of stretching in a
    // taller parent.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_symbol->setObjectName(QStringLiteral("updateNoticeSymbol"));
    m_symbol->setFixedSize(symbolSize, symbolSize);
    m_symbol->setAlignment(Qt::AlignCenter);

    m_text->setObjectName(QStringLiteral("updateNoticeText"));
    // Plain text, so a version string is never read as rich-text markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Theme::applyTextStyle(m_text, TextStyle::callout);
    m_text->setFont(Theme::font(TextStyle::callout, QFont::Medium));

    m_viewButton->setObjectName(QStringLiteral("viewUpdateButton"));
    appButtonStyle(m_viewButton, AppButtonStyle::secondary);
    connect(m_viewButton, &QPushButton::clicked, this, &AppUpdateBanner::viewUpdateRequested);

    m_dismissButton->setObjectName(QStringLiteral("dismissUpdateNoticeButton"));
    m_dismissButton->setText(tr("Dismiss update notice"));
    m_dismissButton->setIcon(symbolIcon(QStringLiteral("xmark")));
    appButtonStyle(m_dismissButton, AppButtonStyle::icon);
    m_dismissButton->setToolTip(tr("Hide the notice for this version"));
    m_dismissButton->setAccessibleName(m_dismissButton->text());
    connect(m_dismissButton, &QToolButton::clicked, this, [this] {
        if (m_store)
            m_store->dismissNotice();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(14);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    // Only the text has stretch 1, so it alone widens while the symbol and buttons keep their size
    // hints.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_viewButton, 0, Qt::AlignVCenter);
    row->addWidget(m_dismissButton, 0, Qt::AlignVCenter);

    updateSymbol();
    setRelease(release);
}

QString AppUpdateBanner::noticeText(const AppRelease &release)
{
    return tr("Version %1 is available.").arg(release.version);
}

void AppUpdateBanner::setRelease(const AppRelease &release)
{
    m_release = release;
    m_text->setText(noticeText(release));
    setAccessibleName(m_text->text());
}

void AppUpdateBanner::updateSymbol()
{
    // Rendered at the widget's device pixel ratio so the 20-pixel symbol stays sharp on
    // high-density screens; the colour is baked into the pixmap, which is why changeEvent renders
    // it again.
    m_symbol->setPixmap(symbolIcon(QStringLiteral("arrow.down.circle"), Foreground::accent)
                            .pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
}

void AppUpdateBanner::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        updateSymbol();
    QWidget::changeEvent(event);
}

void AppUpdateBanner::paintEvent(QPaintEvent *)
{
    // The toolbar material, with a divider along the top edge.
    QPainter painter(this);
    // The whole rectangle is filled first, then its top one-pixel line is painted over with the
    // separator colour.
    painter.fillRect(rect(), Theme::barBackground(palette()));
    painter.fillRect(QRect(0, 0, width(), 1), Theme::separator(palette()));
}
