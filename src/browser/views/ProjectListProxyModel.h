#pragma once

#include "browser/LocalizedSearch.h"
#include "projects/Project.h"

#include <QAbstractProxyModel>
#include <QList>
#include <QUuid>

#include <optional>
#include <vector>

class ProjectListModel;

// The projects a sidebar lists, in display order, over a ProjectListModel: projects in progress first,
// then by name under the locale's standard ordering, projects whose names order as equal in API order.
// The filter keeps only projects in progress; the search keeps projects whose name, summary and raw
// technology text, joined by single blanks, contain the search text (case- and diacritic-insensitive,
// exactly as typed: a text of blanks is not empty).
//
// The order never depends on the search text: it is computed from the rows' sort keys when rows come or go. A
// search walks the ordered rows with their prepared texts, read from a compact table by row and fetched a few
// rows ahead (a row whose text the worker has not prepared yet is searched directly, so a search never waits
// for the preparation); when the new search text can only find fewer projects than the last (its collation
// weights extend the last one's), only the last candidates are searched again. A change of the visible rows
// reaches views as a few row removals and insertions, or as one change of layout when there are many, so
// selections of rows that stay visible stay.
//
// Why not QSortFilterProxyModel: the same filter and order as its filterAcceptsRow and lessThan, over the
// same prepared texts and sort keys, under the sidebar's list (bench/bench_proxy, Release, this 2-core
// machine while shared; worst cases of a press until the list has repainted) took up to 1.1 s for a typed key
// and 1.7 s for deleting the last character at 100,000 projects, against 0.14 s and 0.08 s here (10,000: 45
// and 23 ms for both; medians alike). Qt's proxy sorts again and reports the rows that come back one run at a
// time; this one keeps the order, narrows the last candidates, and sends a large change as one change of
// layout.
class ProjectListProxyModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit ProjectListProxyModel(ProjectListModel *source, QObject *parent = nullptr);

    void setFilter(bool currentOnly, const QString &searchText);
    bool currentOnly() const { return m_currentOnly; }
    QString searchText() const { return m_pattern.text; }

    QList<Project> visibleProjects() const;
    // The visible row of the project with this id, or -1.
    int rowOf(const QUuid &id) const;
    const Project *projectAt(int row) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

private:
    void rebuild();
    void sortRows();
    std::vector<int> computeVisible();
    LocalizedSearch::Match prefilter(int sourceRow);
    void forgetPreparedTexts();
    bool keeps(int sourceRow);
    void applyVisible(std::vector<int> visible);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    bool ordersBefore(int a, int b) const;
    void indexProxyRows() const;

    ProjectListModel *m_source;
    bool m_currentOnly = false;
    LocalizedSearch::PreparedPattern m_pattern;
    // Source rows in display order; each source row's place in it.
    std::vector<int> m_order;
    std::vector<int> m_positionOf;
    // The visible source rows, in display order; each source row's visible row (-1: hidden).
    std::vector<int> m_visible;
    mutable std::vector<int> m_proxyRowOf;
    mutable bool m_proxyRowsStale = true;
    // Each source row's prepared text as a search reads it (null: not looked up since the row came or
    // changed, or not prepared yet). A search reads this compact table, fetching the weights a few rows
    // ahead, instead of going through the rows and their batches: a search of 100,000 projects is bound by
    // memory reads (bench_browser, Release, this machine: the deletion and no-match medians are about 12
    // and 15 ms with the fetching ahead, 26 and 29 ms without; a few dozen projects feel no difference).
    struct PreparedEntry {
        const char16_t *weights = nullptr;
        size_t count = 0;
        const LocalizedSearch::PreparedText *text = nullptr;
    };
    std::vector<PreparedEntry> m_prepared;
    // Source rows (in display order) that the last search's weights may be in, and that search.
    std::optional<std::vector<int>> m_candidates;
    LocalizedSearch::PreparedPattern m_candidatePattern;
    // Persistent indexes kept across a change of the source, by the serials of their rows.
    QModelIndexList m_savedIndexes;
    std::vector<quint64> m_savedSerials;
};
