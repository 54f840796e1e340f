/*
 * Orders a project list once and filters that order on demand. setProjects builds a collation sort
 * key per project, stable-sorts in-progress projects first and then by key, and stores the ordered
 * projects next to their joined search texts at matching indices. visibleProjects walks both lists
 * in step, so it never re-sorts.
 */
#include "browser/ProjectListFilter.h"

#include <algorithm>
#include <vector>

ProjectListFilter::ProjectListFilter(const QLocale &locale) : m_comparator(locale), m_containment(locale) {}

void ProjectListFilter::setProjects(const QList<Project> &projects)
{
    // An unchanged list skips the sort keys and sorting, so repeated calls with the same projects
    // cost one list comparison.
    if (projects == m_projects)
        return;
    m_projects = projects;

    struct Entry {
        qsizetype index;
        bool isCurrent;
        QCollatorSortKey key;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(projects.size()));
    for (qsizetype i = 0; i < projects.size(); ++i)
        entries.push_back({i, projects[i].isCurrent, m_comparator.sortKey(projects[i].name)});
    // The stable sort keeps API order among projects whose keys compare equal: "Alpha" then
    // "alpha" stay as given.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.isCurrent != b.isCurrent)
            return a.isCurrent;
        return a.key.compare(b.key) < 0;
    });

    m_ordered.clear();
    m_orderedSearchTexts.clear();
    m_ordered.reserve(projects.size());
    m_orderedSearchTexts.reserve(projects.size());
    for (const Entry &entry : entries) {
        m_ordered.append(projects[entry.index]);
        // m_orderedSearchTexts[i] must stay parallel to m_ordered[i]; visibleProjects reads both
        // with the same index.
        m_orderedSearchTexts.append(searchableText(projects[entry.index]));
    }
}

QList<Project> ProjectListFilter::visibleProjects(bool currentOnly, const QString &searchText)
{
    // Filtering an ordered list keeps its order, which is the order a stable sort of the kept
    // projects would give.
    QList<Project> visible;
    for (qsizetype i = 0; i < m_ordered.size(); ++i) {
        const Project &project = m_ordered[i];
        if (currentOnly && !project.isCurrent)
            continue;
        // A search of blanks is not empty, so it is searched as typed.
        if (!searchText.isEmpty() && !m_containment.contains(m_orderedSearchTexts[i], searchText))
            continue;
        visible.append(project);
    }
    return visible;
}

QString ProjectListFilter::searchableText(const Project &project)
{
    return project.name + QLatin1Char(' ') + project.summary + QLatin1Char(' ') + project.techStack;
}

QList<Project> visibleProjects(const QList<Project> &projects, bool currentOnly, const QString &searchText)
{
    // A fresh filter in the default locale, so every call recomputes the sort keys.
    ProjectListFilter filter;
    filter.setProjects(projects);
    return filter.visibleProjects(currentOnly, searchText);
}
