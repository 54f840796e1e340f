/*
 * Keeps a list model's rows in step with a list of projects. setProjects matches the new list to
 * the rows by id and starts the worker on the texts that need preparing. applyProjects turns the
 * difference into Qt's removal, move, insertion and dataChanged notifications, or a reset when ids
 * repeat. m_rows holds each row's project, name sort key, serial, and a shared pointer to the
 * batch holding its prepared search text. m_rowByID maps each id to its row and is renewed by
 * reindex after every change of row positions.
 */
#include "browser/views/ProjectListModel.h"

#include "browser/ProjectRowText.h"
#include "projects/ProjectViewModel.h"

#include <algorithm>
#include <numeric>

ProjectListModel::ProjectListModel(ProjectViewModel *viewModel, QObject *parent, const QLocale &locale,
                                   PreparationStart start)
    : QAbstractListModel(parent), m_viewModel(viewModel), m_comparator(locale), m_search(locale),
      m_preparation(locale)
{
    // Held before the first setProjects below, so the first list's texts are not prepared until
    // startSearchTextPreparation releases the hold.
    if (start == PreparationStart::whenAsked)
        m_preparation.hold();
    connect(&m_preparation, &SearchTextPreparation::completed, this, &ProjectListModel::searchTextsReady);
    if (m_viewModel) {
        connect(m_viewModel, &ProjectViewModel::projectsChanged, this,
                [this] { setProjects(m_viewModel->projects()); });
        // Takes the view model's current list at once; later lists arrive through projectsChanged.
        setProjects(m_viewModel->projects());
    }
}

ProjectListModel::Row ProjectListModel::makeRow(const Project &project)
{
    // Serials start at 1 and only grow, so no two rows share one, even when a project is removed
    // and its id comes back. The texts stay empty here and setProjects assigns them.
    return Row{project, m_comparator.sortKey(project.name), {}, 0, m_nextSerial++};
}

void ProjectListModel::reindex(int from)
{
    // Rows from `from` on have shifted; overwriting their entries keeps m_rowByID[id] equal to the
    // row. Ids no longer present must already have been removed by the caller.
    for (int row = from; row < int(m_rows.size()); ++row)
        m_rowByID.insert(m_rows[size_t(row)].project.id, row);
}

bool ProjectListModel::searchTextsPrepared() const
{
    // True for an empty model. A row with no batch, or whose slot the worker has not filled, makes
    // it false.
    return std::all_of(m_rows.begin(), m_rows.end(),
                       [](const Row &r) { return r.texts && r.texts->at(r.textIndex); });
}

void ProjectListModel::setProjects(const QList<Project> &projects)
{
    QHash<QUuid, int> target;
    target.reserve(projects.size());
    bool duplicates = false;
    // Stops at the first repeated id: such a list is applied as a reset, so `target` need not be
    // complete then.
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (target.contains(projects[i].id)) {
            duplicates = true;
            break;
        }
        target.insert(projects[i].id, int(i));
    }
    // m_rowByID smaller than m_rows means the current rows already hold a repeated id, so they
    // cannot be matched by id either.
    const bool startOver = duplicates || m_rowByID.size() != qsizetype(m_rows.size());

    // The worker starts on the new list before its rows are applied: while the views sort and lay out
    // the new rows, it prepares. The rows end in the order of `projects`; a project whose row keeps a
    // text prepared for the same project keeps it.
    std::vector<PreparedSearchTexts::Source> sources;
    std::vector<size_t> places;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const Project &project = projects[i];
        // Outside a reset, only an unchanged project whose text is already prepared stays out of
        // the new batch. A changed project, a new one, or one whose earlier batch is still running
        // goes into it.
        if (!startOver) {
            const int row = m_rowByID.value(project.id, -1);
            if (row >= 0) {
                const Row &r = m_rows[size_t(row)];
                if (r.texts && r.texts->at(r.textIndex) && r.project == project)
                    continue;
            }
        }
        // The index in `projects` is also the row after applyProjects. Example: [A unchanged and
        // prepared, B new, C changed] gives places [1, 2], so B gets batch slot 0 and C slot 1.
        places.push_back(size_t(i));
        sources.push_back({project.name, project.summary, project.techStack});
    }
    std::shared_ptr<const PreparedSearchTexts> batch;
    if (!places.empty())
        batch = m_preparation.start(std::move(sources));

    applyProjects(projects, target, startOver);
    for (size_t i = 0; i < places.size(); ++i) {
        Row &row = m_rows[places[i]];
        // A text the older batch finished meanwhile stays: a search may already have read it.
        if (row.texts && row.texts->at(row.textIndex))
            continue;
        // i is the project's slot in the batch, the order in which its source was pushed.
        row.texts = batch;
        row.textIndex = i;
    }
}

void ProjectListModel::applyProjects(const QList<Project> &projects, const QHash<QUuid, int> &target,
                                     bool startOver)
{
    if (startOver) {
        // Rows cannot be told apart by id: start over.
        beginResetModel();
        m_rows.clear();
        m_rowByID.clear();
        // Every row gets a new serial and no texts; setProjects then assigns the whole batch,
        // since every project went into `places`.
        for (const Project &project : projects)
            m_rows.push_back(makeRow(project));
        reindex(0);
        endResetModel();
        return;
    }

    // 1. Rows whose project is gone, from the end, in runs.
    for (int row = int(m_rows.size()) - 1; row >= 0;) {
        if (target.contains(m_rows[size_t(row)].project.id)) {
            --row;
            continue;
        }
        int first = row;
        // Extends the run backwards over neighbouring gone rows, so each contiguous block is one
        // beginRemoveRows. Walking from the end keeps the unchecked rows at their indexes.
        while (first > 0 && !target.contains(m_rows[size_t(first - 1)].project.id))
            --first;
        beginRemoveRows({}, first, row);
        for (int r = first; r <= row; ++r)
            m_rowByID.remove(m_rows[size_t(r)].project.id);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + row + 1);
        // Removed ids leave m_rowByID before the erase; reindex renumbers the rows that slid down.
        reindex(first);
        endRemoveRows();
        row = first - 1;
    }

    // 2. The rows that stay, into the new order: a few moves, or one change of layout for many.
    std::vector<int> wanted; // rows that stay, by their place in the new list
    std::vector<QUuid> wantedIDs;
    wanted.reserve(m_rows.size());
    wantedIDs.reserve(m_rows.size());
    // After step 1 every row's id is in the new list, so `wanted` lists each current row once, in
    // the new order.
    for (const Project &project : projects) {
        const int row = m_rowByID.value(project.id, -1);
        if (row >= 0) {
            wanted.push_back(row);
            wantedIDs.push_back(project.id);
        }
    }
    // How many single-row moves bring the rows into the new order (more than a few: one layout change).
    constexpr int maximumMoves = 8;
    int moves = 0;
    {
        // Simulates the move loop below: each out-of-place row is brought forward to its slot in
        // one move. Example: rows [X, Y, Z] with new order [Z, X, Y] give wanted [2, 0, 1]. Slot 0
        // wants 2, one rotate gives [2, 0, 1], and the rest match: one move. Counting stops once
        // it passes maximumMoves.
        std::vector<int> arrangement(wanted.size());
        std::iota(arrangement.begin(), arrangement.end(), 0);
        std::vector<int> rank(wanted.size()); // the order among the rows that stay, before the change
        std::vector<int> sortedRows = wanted;
        std::sort(sortedRows.begin(), sortedRows.end());
        for (size_t i = 0; i < sortedRows.size(); ++i)
            rank[i] = sortedRows[i];
        for (size_t i = 0; i < wanted.size() && moves <= maximumMoves; ++i) {
            const int want = int(std::lower_bound(rank.begin(), rank.end(), wanted[i]) - rank.begin());
            if (arrangement[i] == want)
                continue;
            const auto at = std::find(arrangement.begin() + qsizetype(i), arrangement.end(), want);
            std::rotate(arrangement.begin() + qsizetype(i), at, at + 1);
            ++moves;
        }
    }
    if (moves > 0 && moves <= maximumMoves) {
        for (size_t i = 0; i < wantedIDs.size(); ++i) {
            const int current = m_rowByID.value(wantedIDs[i]);
            if (current == int(i))
                continue;
            // Slots before i already hold their rows, so current exceeds i and the row moves up to
            // i. The rotate shifts the rows between down by one, which reindex(i) records.
            beginMoveRows({}, current, current, {}, int(i));
            std::rotate(m_rows.begin() + qsizetype(i), m_rows.begin() + current,
                        m_rows.begin() + current + 1);
            reindex(int(i));
            endMoveRows();
        }
    } else if (moves > 0) {
        emit layoutAboutToBeChanged();
        // Persistent indexes follow their row to its new place, so a selected project stays
        // selected.
        const QModelIndexList before = persistentIndexList();
        std::vector<Row> reordered;
        reordered.reserve(m_rows.size());
        std::vector<int> newRowOf(m_rows.size(), -1);
        for (size_t i = 0; i < wanted.size(); ++i) {
            newRowOf[size_t(wanted[i])] = int(i);
            reordered.push_back(std::move(m_rows[size_t(wanted[i])]));
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before)
            after.append(this->index(newRowOf[size_t(index.row())]));
        m_rows = std::move(reordered);
        reindex(0);
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

    // 3. New projects, in runs; 4. changed projects.
    for (int i = 0; i < int(projects.size());) {
        // After removal and reordering, the rows not yet passed match the new list in order; a
        // mismatch at i means projects[i] is not in the model yet.
        const bool isNew = i >= int(m_rows.size()) || m_rows[size_t(i)].project.id != projects[i].id;
        if (!isNew) {
            Row &row = m_rows[size_t(i)];
            if (!(row.project == projects[i])) {
                // The sort key is recomputed only when the name changes. texts is dropped, so
                // setProjects gives the changed project its slot in the new batch.
                if (row.project.name != projects[i].name)
                    row.sortKey = m_comparator.sortKey(projects[i].name);
                row.project = projects[i];
                row.texts.reset();
                const QModelIndex changed = index(i);
                emit dataChanged(changed, changed);
            }
            ++i;
            continue;
        }
        int last = i;
        // New ids are not in m_rowByID until reindex, so the run covers consecutive new projects
        // and inserts them with one beginInsertRows.
        while (last + 1 < int(projects.size()) && !m_rowByID.contains(projects[last + 1].id))
            ++last;
        beginInsertRows({}, i, last);
        std::vector<Row> inserted;
        for (int k = i; k <= last; ++k)
            inserted.push_back(makeRow(projects[k]));
        m_rows.insert(m_rows.begin() + i, std::make_move_iterator(inserted.begin()),
                      std::make_move_iterator(inserted.end()));
        reindex(i);
        endInsertRows();
        i = last + 1;
    }
}

int ProjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    // Child indexes and rows past the end give an invalid QVariant.
    if (!index.isValid() || index.parent().isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Project &project = m_rows[size_t(index.row())].project;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return project.name;
    case Qt::AccessibleTextRole:
        return ProjectRowText::accessibleText(project);
    case ProjectIDRole:
        return project.id;
    case ProjectRole:
        return QVariant::fromValue(project);
    case SummaryRole:
        return project.summary;
    case IsCurrentRole:
        return project.isCurrent;
    default:
        return {};
    }
}

const LocalizedSearch::PreparedText *ProjectListModel::preparedTextAt(int row) const
{
    // The row is not range-checked; null while no batch is assigned or the worker has not reached
    // the row.
    const Row &r = m_rows[size_t(row)];
    return r.texts ? r.texts->at(r.textIndex) : nullptr;
}

QString ProjectListModel::searchableText(const Project &project)
{
    return SearchTextPreparation::searchableText(project.name, project.summary, project.techStack);
}
