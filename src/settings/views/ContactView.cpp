/*
 * Builds the contact panel's widgets in one vertical column: a title, a wrapped message, buttons
 * that open the contact and website links through QDesktopServices, and a right-aligned Done. Done
 * only emits dismissRequested, and Escape clicks it, so both take one path. The contact button is
 * the focus proxy.
 */
#include "settings/views/ContactView.h"

#include "network/PortfolioLinks.h"
#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "widgets/SymbolLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

ContactView::ContactView(PortfolioLinks links, QWidget *parent) : QWidget(parent)
{
    setFixedWidth(400);
    setAccessibleName(tr("Let’s talk"));

    auto *title = new SymbolLabel(QStringLiteral("bubble.left.and.bubble.right"), tr("Let’s talk"),
                                  Theme::font(TextStyle::title2, QFont::Bold), Foreground::primary, this);
    title->setObjectName(QStringLiteral("contactTitle"));

    auto *message =
        new QLabel(tr("Have a project in mind or feedback to share? Send Velmora a message through "
                      "the website’s contact form."),
                   this);
    message->setObjectName(QStringLiteral("contactMessage"));
    message->setWordWrap(true);
    Theme::applyTextStyle(message, TextStyle::body, Foreground::secondary);

    auto *contactForm =
        new QPushButton(symbolIcon(QStringLiteral("arrow.up.right")), tr("Open Contact Form"), this);
    contactForm->setObjectName(QStringLiteral("openContactFormButton"));
    appButtonStyle(contactForm, AppButtonStyle::primary);
    contactForm->setToolTip(contactLinkToolTip(links));
    // The URL is copied into the lambda, since `links` is a constructor parameter that is gone
    // once construction ends.
    connect(contactForm, &QPushButton::clicked, this,
            [contact = links.contact] { QDesktopServices::openUrl(contact); });

    auto *website = new QPushButton(tr("Visit Website"), this);
    website->setObjectName(QStringLiteral("visitWebsiteButton"));
    appButtonStyle(website, AppButtonStyle::secondary);
    connect(website, &QPushButton::clicked, this,
            [website = links.website] { QDesktopServices::openUrl(website); });

    auto *done = new QPushButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("contactDoneButton"));
    appButtonStyle(done, AppButtonStyle::secondary);
    connect(done, &QPushButton::clicked, this, &ContactView::dismissRequested);
    auto *cancel = new QShortcut(QKeySequence::Cancel, this);
    // Escape fires only while focus is inside this panel, leaving other Escape handlers in the
    // window alone.
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, done, &QPushButton::click);

    auto *doneRow = new QHBoxLayout;
    doneRow->setContentsMargins(0, 0, 0, 0);
    doneRow->addStretch(1);
    doneRow->addWidget(done);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addWidget(title);
    layout->addWidget(message);
    // Left alignment keeps both link buttons at their natural width instead of the column's.
    layout->addWidget(contactForm, 0, Qt::AlignLeft);
    layout->addWidget(website, 0, Qt::AlignLeft);
    layout->addLayout(doneRow);
    setFocusProxy(contactForm);
}

// The host comes from links.website, not links.contact, with "/contact" appended: for a website
// host h the text reads "Opens h/contact in your browser".
QString ContactView::contactLinkToolTip(const PortfolioLinks &links)
{
    // The host in its ASCII (punycode) form, as every link's tooltip shows it.
    return tr("Opens %1/contact in your browser").arg(links.website.host(QUrl::EncodeUnicode));
}
