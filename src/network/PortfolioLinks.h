#pragma once

#include "network/Endpoints.h"

#include <QUrl>

// The website and its contact page, opened in the user's browser.
namespace PortfolioLinks {

inline QUrl website()
{
    return Endpoints::websiteOrigin();
}

inline QUrl contact()
{
    return Endpoints::contactURL(Endpoints::websiteOrigin());
}

} // namespace PortfolioLinks
