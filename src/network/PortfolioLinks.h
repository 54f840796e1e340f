#pragma once

#include "network/Endpoints.h"

#include <QUrl>

// The website and its contact page, opened in the user's browser.
struct PortfolioLinks {
    // The website origin itself.
    QUrl website;
    // The website origin + "/contact".
    QUrl contact;

    static PortfolioLinks on(const QUrl &websiteOrigin)
    {
        return {websiteOrigin, Endpoints::contactURL(websiteOrigin)};
    }
};
