#pragma once

#include <QObject>
#include <QString>

// The browser's own view state that its parts observe: the search text, the "In Progress Only" filter,
// which placeholder lies over the list, and whether the sidebar column is shown. Kept in memory only; a
// setter notifies only when the value really changes. Main thread only.
class BrowserState : public QObject {
    Q_OBJECT

public:
    // What is laid over an empty list; the first matching case wins.
    enum class ListPlaceholder {
        none,                 // the list has rows
        loading,              // loading with nothing to show yet: "Loading projects…"
        noSearchResults,      // a search found nothing (names the search text)
        unavailable,          // the fetch failed with nothing to show: "Projects unavailable"
        noProjectsInProgress, // the filter hides everything: "No projects in progress"
        noProjects,           // "No projects yet"
    };

    using QObject::QObject;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool currentOnly() const { return m_currentOnly; }
    void setCurrentOnly(bool currentOnly);
    ListPlaceholder listPlaceholder() const { return m_placeholder; }
    void setListPlaceholder(ListPlaceholder placeholder);
    bool isSidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);

    static ListPlaceholder placeholderFor(bool visibleIsEmpty, bool isLoading, bool hasProjects,
                                          bool hasError, const QString &searchText, bool currentOnly);

signals:
    void searchTextChanged(const QString &text);
    void currentOnlyChanged(bool currentOnly);
    void listPlaceholderChanged(BrowserState::ListPlaceholder placeholder);
    void sidebarVisibleChanged(bool visible);

private:
    QString m_searchText;
    bool m_currentOnly = false;
    ListPlaceholder m_placeholder = ListPlaceholder::none;
    bool m_sidebarVisible = true;
};
