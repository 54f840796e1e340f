#pragma once

#include <QMetaType>
#include <QUrl>

#include <functional>
#include <optional>

// What a projects browser offers the menu bar: the "Projects" menu drives the browser of the
// focused main window through this bundle only. A browser publishes one bundle or none.
struct ProjectBrowserActions {
    // Presents the contact panel over the browser.
    std::function<void()> contact;
    // Opens the demo overlay for the selected project; empty when nothing is selected or the
    // selected project has no demo.
    std::function<void()> watchDemo;
    // The selected project's validated web link.
    std::optional<QUrl> projectURL;
    // The browser's in-progress-only filter, read and written through the browser.
    std::function<bool()> currentOnly;
    std::function<void(bool)> setCurrentOnly;
};

Q_DECLARE_METATYPE(std::optional<ProjectBrowserActions>)
