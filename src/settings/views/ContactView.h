#pragma once

#include "network/PortfolioLinks.h"

#include <QString>
#include <QWidget>

class QPushButton;

// The contact panel shown over the projects browser: "Let’s talk", a short invitation, a link to the
// website's contact form (primary look) and one to the website (secondary look), and "Done", which
// Escape also triggers. Following a link (of `links`) opens it in the user's browser and leaves the panel
// open. The panel does not close itself: "Done" asks the presentation that shows it to dismiss it.
class ContactView : public QWidget {
    Q_OBJECT

public:
    explicit ContactView(PortfolioLinks links, QWidget *parent = nullptr);

    // "Opens " + the website's host + "/contact" + " in your browser".
    static QString contactLinkToolTip(const PortfolioLinks &links);

signals:
    // "Done" or Escape: the panel wants to be dismissed.
    void dismissRequested();
};
