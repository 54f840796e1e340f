#pragma once

#include "browser/LocalizedText.h"
#include "projects/Project.h"

#include <QList>
#include <QString>

// The projects a sidebar lists, in display order: projects in progress first, then by name under the
// locale's standard ordering; projects whose names order as equal keep their API order. The filter
// keeps only projects in progress; the search keeps projects whose name, summary and raw technology
// text, joined by single blanks, contain the search text (case- and diacritic-insensitive, exactly as
// typed: a text of blanks is not empty).
//
// The order never depends on the search text, so it is computed once per project list; a search then
// only walks the ordered list with one reused searcher. Main thread only.
class ProjectListFilter {
public:
    explicit ProjectListFilter(const QLocale &locale = QLocale());

    // The projects in API order. Cheap when the list is unchanged.
    void setProjects(const QList<Project> &projects);
    const QList<Project> &projects() const { return m_projects; }

    // The projects kept by the filter and the search, in display order.
    QList<Project> visibleProjects(bool currentOnly, const QString &searchText);

    // The text a search looks in: name, summary and techStack joined by single blanks.
    static QString searchableText(const Project &project);

private:
    LocalizedComparator m_comparator;
    LocalizedContainment m_containment;
    QList<Project> m_projects;
    QList<Project> m_ordered;
    QStringList m_orderedSearchTexts;
};

// One-off form of ProjectListFilter::visibleProjects, in the user's locale.
QList<Project> visibleProjects(const QList<Project> &projects, bool currentOnly, const QString &searchText);
