/*
 * Each setter stores its value and emits the matching change signal only when the value differs,
 * so observers never get a no-op notification. placeholderFor picks the overlay for the list from
 * the list's condition, testing the cases in a fixed order where the first match wins.
 */
#include "browser/BrowserState.h"

void BrowserState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged(text);
}

void BrowserState::setCurrentOnly(bool currentOnly)
{
    if (currentOnly == m_currentOnly)
        return;
    m_currentOnly = currentOnly;
    emit currentOnlyChanged(currentOnly);
}

void BrowserState::setListPlaceholder(ListPlaceholder placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    emit listPlaceholderChanged(placeholder);
}

void BrowserState::setSidebarVisible(bool visible)
{
    if (visible == m_sidebarVisible)
        return;
    m_sidebarVisible = visible;
    emit sidebarVisibleChanged(visible);
}

BrowserState::ListPlaceholder BrowserState::placeholderFor(bool visibleIsEmpty, bool isLoading,
                                                           bool hasProjects, bool hasError,
                                                           const QString &searchText, bool currentOnly)
{
    if (!visibleIsEmpty)
        return ListPlaceholder::none;
    // Example: a search with no hits while loading, with no projects yet, shows loading rather
    // than noSearchResults.
    if (isLoading && !hasProjects)
        return ListPlaceholder::loading;
    if (!searchText.isEmpty())
        return ListPlaceholder::noSearchResults;
    // Once projects exist, a fetch error stops mattering here, and an empty list falls through to
    // the filter case or to noProjects.
    if (hasError && !hasProjects)
        return ListPlaceholder::unavailable;
    if (currentOnly)
        return ListPlaceholder::noProjectsInProgress;
    return ListPlaceholder::noProjects;
}
