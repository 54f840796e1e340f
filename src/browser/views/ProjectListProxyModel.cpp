/*
 * Sorts and filters the source model's projects into a flat list. m_order holds every source row
 * in display order (current projects first, then by name sort key), and m_positionOf holds its
 * inverse. m_visible holds the rows passing the current-only flag and the search pattern, in that
 * order. setFilter recomputes m_visible, and applyVisible reports the difference as row runs or
 * one layout change. Source changes re-sort and rebuild, carrying persistent indexes over by row
 * serial. A search prefilters each row's prepared text, cached by source row in m_prepared, and
 * searches exactly only when the prefilter is uncertain.
 */
#include "browser/views/ProjectListProxyModel.h"

#include "browser/views/ProjectListModel.h"

#include <algorithm>
#include <numeric>

namespace {

// More separate runs of rows than this come and go as one change of layout.
constexpr int maximumRuns = 16;

// How far ahead of the row being searched its weights are fetched: the texts lie apart in memory, in
// the order they were prepared, not in the order they are searched.
constexpr size_t fetchAhead = 8;

inline void prefetch(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    // A cache hint only: which rows a search keeps does not depend on it, and other compilers skip
    // it.
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace

ProjectListProxyModel::ProjectListProxyModel(ProjectListModel *source, QObject *parent)
    : QAbstractProxyModel(parent), m_source(source)
{
    QAbstractProxyModel::setSourceModel(source);
    connect(source, &QAbstractItemModel::dataChanged, this, &ProjectListProxyModel::sourceDataChanged);
    // A source reset invalidates everything kept by source row, so the proxy resets too,
    // rebuilding candidates, order, caches and visible rows between begin and end.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        m_candidates.reset();
        sortRows();
        m_visible = computeVisible();
        m_proxyRowsStale = true;
        endResetModel();
    });
    // Rows that come, go or move in the source change the order: one change of layout, in which the
    // rows that stay visible keep their persistent indexes (and so the selection).
    const auto aboutToChange = [this] {
        emit layoutAboutToBeChanged();
        // The serial of the source row behind each persistent index is saved before the source
        // changes. It still identifies that row after its row number changed, and rebuild
        // re-points the index by it.
        m_savedIndexes = persistentIndexList();
        m_savedSerials.clear();
        for (const QModelIndex &index : std::as_const(m_savedIndexes))
            m_savedSerials.push_back(m_source->serialAt(m_visible[size_t(index.row())]));
    };
    const auto changed = [this] { rebuild(); };
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, aboutToChange);
    connect(source, &QAbstractItemModel::rowsInserted, this, changed);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, aboutToChange);
    connect(source, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, aboutToChange);
    connect(source, &QAbstractItemModel::rowsMoved, this, changed);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, aboutToChange);
    connect(source, &QAbstractItemModel::layoutChanged, this, changed);

    sortRows();
    m_visible = computeVisible();
}

void ProjectListProxyModel::rebuild()
{
    // Candidates hold source row numbers, which have changed; sortRows also clears the
    // prepared-text cache.
    m_candidates.reset();
    sortRows();
    m_visible = computeVisible();
    m_proxyRowsStale = true;
    QHash<quint64, int> rowBySerial;
    // The serial map is built only when some persistent index was saved.
    if (!m_savedSerials.empty()) {
        rowBySerial.reserve(qsizetype(m_visible.size()));
        for (size_t row = 0; row < m_visible.size(); ++row)
            rowBySerial.insert(m_source->serialAt(m_visible[row]), int(row));
    }
    QModelIndexList after;
    for (const quint64 serial : m_savedSerials)
        after.append(index(rowBySerial.value(serial, -1), 0));
    changePersistentIndexList(m_savedIndexes, after);
    m_savedIndexes.clear();
    m_savedSerials.clear();
    emit layoutChanged();
}

bool ProjectListProxyModel::ordersBefore(int a, int b) const
{
    const Project &first = m_source->projectAt(a);
    const Project &second = m_source->projectAt(b);
    if (first.isCurrent != second.isCurrent)
        return first.isCurrent;
    const int order = m_source->sortKeyAt(a).compare(m_source->sortKeyAt(b));
    // Equal sort keys fall back to the source row, so no two rows compare equal and every sort
    // gives the same order.
    return order != 0 ? order < 0 : a < b;
}

void ProjectListProxyModel::sortRows()
{
    // m_prepared is indexed by source row, so it is cleared and resized to the row count on every
    // sort.
    forgetPreparedTexts();
    m_order.resize(size_t(m_source->rowCount()));
    std::iota(m_order.begin(), m_order.end(), 0);
    std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return ordersBefore(a, b); });
    m_positionOf.resize(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_positionOf[size_t(m_order[i])] = int(i);
}

void ProjectListProxyModel::forgetPreparedTexts()
{
    m_prepared.assign(size_t(m_source->rowCount()), PreparedEntry{});
}

LocalizedSearch::Match ProjectListProxyModel::prefilter(int sourceRow)
{
    PreparedEntry &entry = m_prepared[size_t(sourceRow)];
    // The pointers into the row's prepared text are cached on first use, until forgetPreparedTexts
    // or sourceDataChanged clears the entry.
    if (!entry.text) {
        const LocalizedSearch::PreparedText *text = m_source->preparedTextAt(sourceRow);
        // A row the worker has not reached is decided by the search itself.
        if (!text)
            return LocalizedSearch::Match::uncertain;
        entry = {text->primaries.data(), text->primaries.size(), text};
    }
    return LocalizedSearch::prefilter(entry.weights, entry.count, entry.text->clean, m_pattern);
}

bool ProjectListProxyModel::keeps(int sourceRow)
{
    // The current-only flag is checked first and needs no text.
    if (m_currentOnly && !m_source->projectAt(sourceRow).isCurrent)
        return false;
    if (m_pattern.text.isEmpty())
        return true;
    switch (prefilter(sourceRow)) {
    case LocalizedSearch::Match::none:
        return false;
    case LocalizedSearch::Match::certain:
        return true;
    case LocalizedSearch::Match::uncertain:
        break;
    }
    // An uncertain row, including one the worker has not prepared, is settled by an exact search
    // in its full searchable text.
    return m_source->search().exactlyContains(
        ProjectListModel::searchableText(m_source->projectAt(sourceRow)), m_pattern.text);
}

std::vector<int> ProjectListProxyModel::computeVisible()
{
    std::vector<int> visible;
    // With no search text only the current-only flag filters, and no candidates are kept.
    if (m_pattern.text.isEmpty()) {
        m_candidates.reset();
        for (const int row : m_order) {
            if (!m_currentOnly || m_source->projectAt(row).isCurrent)
                visible.push_back(row);
        }
        return visible;
    }
    std::vector<int> previous;
    const std::vector<int> *base = &m_order;
    // When the new pattern narrows the previous one, only rows that passed its prefilter are
    // searched; otherwise every row in display order.
    if (m_candidates && LocalizedSearch::narrows(m_candidatePattern, m_pattern)) {
        previous = std::move(*m_candidates);
        base = &previous;
    }
    LocalizedSearch &search = m_source->search();
    std::vector<int> candidates;
    const std::vector<int> &rows = *base;
    for (size_t i = 0; i < rows.size(); ++i) {
        // In two stages: an entry is fetched 2 × fetchAhead rows ahead, and its weights fetchAhead
        // rows later, once the entry holding their address has had time to arrive.
        if (i + 2 * fetchAhead < rows.size())
            prefetch(&m_prepared[size_t(rows[i + 2 * fetchAhead])]);
        if (i + fetchAhead < rows.size())
            prefetch(m_prepared[size_t(rows[i + fetchAhead])].weights);
        const int row = rows[i];
        const LocalizedSearch::Match match = prefilter(row);
        if (match == LocalizedSearch::Match::none)
            continue;
        // Candidates are taken before the current-only check, so they stay usable for a narrower
        // pattern whatever the flag is.
        candidates.push_back(row);
        const Project &project = m_source->projectAt(row);
        if (m_currentOnly && !project.isCurrent)
            continue;
        if (match == LocalizedSearch::Match::certain ||
            search.exactlyContains(ProjectListModel::searchableText(project), m_pattern.text))
            visible.push_back(row);
    }
    m_candidates = std::move(candidates);
    m_candidatePattern = m_pattern;
    return visible;
}

void ProjectListProxyModel::setFilter(bool currentOnly, const QString &searchText)
{
    // Nothing changes when flag and text are as before; the pattern is prepared again only when
    // the text changed.
    if (currentOnly == m_currentOnly && searchText == m_pattern.text)
        return;
    m_currentOnly = currentOnly;
    if (searchText != m_pattern.text)
        m_pattern = m_source->search().preparePattern(searchText);
    applyVisible(computeVisible());
}

void ProjectListProxyModel::applyVisible(std::vector<int> visible)
{
    // Both lists follow the display order, so the change is rows leaving and rows arriving, in runs.
    struct Run {
        int first;
        int last;
    };
    std::vector<Run> removed, inserted; // rows of the old list; rows of the new list
    // Adds the row to the last run when it follows it directly, else starts a run.
    const auto extend = [](std::vector<Run> &runs, int row) {
        if (!runs.empty() && runs.back().last == row - 1)
            runs.back().last = row;
        else
            runs.push_back({row, row});
    };
    size_t i = 0, j = 0;
    // Merge walk over two lists in display order. The smaller display place is only in its list:
    // removed (counted by old row) or inserted (by new row); equal places are in both. Example:
    // places a0 b1 c2 d3 e4, old [a, b, c, d], new [a, c, e] give removed runs {1}, {3} and
    // inserted run {2}.
    while (i < m_visible.size() || j < visible.size()) {
        if (j == visible.size() ||
            (i < m_visible.size() && m_positionOf[size_t(m_visible[i])] < m_positionOf[size_t(visible[j])])) {
            extend(removed, int(i++));
        } else if (i == m_visible.size() ||
                   m_positionOf[size_t(visible[j])] < m_positionOf[size_t(m_visible[i])]) {
            extend(inserted, int(j++));
        } else {
            ++i;
            ++j;
        }
    }
    if (removed.empty() && inserted.empty())
        return;

    if (removed.size() + inserted.size() <= size_t(maximumRuns)) {
        // Removals go from the last run so earlier runs keep their rows. Then only shared rows
        // remain, and inserting runs in ascending order puts each at its final row. In the
        // example: remove 3, remove 1, giving [a, c], then insert e at 2.
        for (auto run = removed.rbegin(); run != removed.rend(); ++run) {
            beginRemoveRows({}, run->first, run->last);
            m_visible.erase(m_visible.begin() + run->first, m_visible.begin() + run->last + 1);
            m_proxyRowsStale = true;
            endRemoveRows();
        }
        for (const Run &run : inserted) {
            beginInsertRows({}, run.first, run.last);
            m_visible.insert(m_visible.begin() + run.first, visible.begin() + run.first,
                             visible.begin() + run.last + 1);
            m_proxyRowsStale = true;
            endInsertRows();
        }
        return;
    }

    // Many scattered runs: one layout change, each persistent index following its source row. A
    // row no longer visible maps to an invalid index.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sourceRows;
    sourceRows.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        sourceRows.push_back(m_visible[size_t(index.row())]);
    m_visible = std::move(visible);
    m_proxyRowsStale = true;
    QModelIndexList after;
    after.reserve(before.size());
    for (const int sourceRow : sourceRows)
        after.append(mapFromSource(m_source->index(sourceRow)));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ProjectListProxyModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                              const QList<int> &roles)
{
    // Changed texts may change prefilter results, so the candidates are dropped.
    m_candidates.reset();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // The row's project changed: its text is prepared again.
        m_prepared[size_t(row)] = {};
        const int at = m_positionOf[size_t(row)];
        // The row keeps its place if it still orders after its display neighbour before and before
        // its neighbour after; the first and last rows check one side.
        const bool inPlace = (at == 0 || ordersBefore(m_order[size_t(at - 1)], row)) &&
                             (at + 1 == int(m_order.size()) || ordersBefore(row, m_order[size_t(at + 1)]));
        if (!inPlace) {
            // The project moves in the display order: the whole order again.
            emit layoutAboutToBeChanged();
            m_savedIndexes = persistentIndexList();
            m_savedSerials.clear();
            for (const QModelIndex &index : std::as_const(m_savedIndexes))
                m_savedSerials.push_back(m_source->serialAt(m_visible[size_t(index.row())]));
            // rebuild re-sorts and refilters every row, so the rest of the range needs no pass of
            // its own.
            rebuild();
            return;
        }
        indexProxyRows();
        // Visibility before the change comes from the source-to-proxy map, after it from keeps.
        const bool wasVisible = m_proxyRowOf[size_t(row)] >= 0;
        const bool isVisible = keeps(row);
        if (wasVisible && isVisible) {
            const QModelIndex changed = index(m_proxyRowOf[size_t(row)], 0);
            emit dataChanged(changed, changed, roles);
        } else if (wasVisible != isVisible) {
            std::vector<int> visible = m_visible;
            if (isVisible) {
                // Its place is found by binary search over display places.
                const auto place =
                    std::lower_bound(visible.begin(), visible.end(), row, [this](int a, int b) {
                        return m_positionOf[size_t(a)] < m_positionOf[size_t(b)];
                    });
                visible.insert(place, row);
            } else {
                visible.erase(std::find(visible.begin(), visible.end(), row));
            }
            // applyVisible turns the one-row difference into a single removal or insertion.
            applyVisible(std::move(visible));
        }
    }
}

void ProjectListProxyModel::indexProxyRows() const
{
    if (!m_proxyRowsStale)
        return;
    // Source rows hidden by the filter map to -1.
    m_proxyRowOf.assign(size_t(m_source->rowCount()), -1);
    for (size_t row = 0; row < m_visible.size(); ++row)
        m_proxyRowOf[size_t(m_visible[row])] = int(row);
    m_proxyRowsStale = false;
}

QList<Project> ProjectListProxyModel::visibleProjects() const
{
    QList<Project> projects;
    projects.reserve(qsizetype(m_visible.size()));
    for (const int row : m_visible)
        projects.append(m_source->projectAt(row));
    return projects;
}

int ProjectListProxyModel::rowOf(const QUuid &id) const
{
    const int sourceRow = m_source->rowOf(id);
    if (sourceRow < 0)
        return -1;
    indexProxyRows();
    // -1 also when the project is hidden by the filter.
    return m_proxyRowOf[size_t(sourceRow)];
}

const Project *ProjectListProxyModel::projectAt(int row) const
{
    // Null for a row outside the visible list.
    return row >= 0 && row < int(m_visible.size()) ? &m_source->projectAt(m_visible[size_t(row)]) : nullptr;
}

QModelIndex ProjectListProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    // A flat one-column list: only top-level rows within the visible list have an index.
    if (parent.isValid() || column != 0 || row < 0 || row >= int(m_visible.size()))
        return {};
    return createIndex(row, 0);
}

QModelIndex ProjectListProxyModel::parent(const QModelIndex &) const
{
    return {};
}

int ProjectListProxyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ProjectListProxyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool ProjectListProxyModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_visible.empty();
}

QModelIndex ProjectListProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // An index from another model or past the visible rows maps to an invalid source index.
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= int(m_visible.size()))
        return {};
    return m_source->index(m_visible[size_t(proxyIndex.row())]);
}

QModelIndex ProjectListProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != m_source)
        return {};
    indexProxyRows();
    const int row = m_proxyRowOf[size_t(sourceIndex.row())];
    // A source row hidden by the filter has no proxy index.
    return row >= 0 ? createIndex(row, 0) : QModelIndex();
}
