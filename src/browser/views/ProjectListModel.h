#pragma once

#include "browser/LocalizedComparator.h"
#include "browser/LocalizedSearch.h"
#include "browser/SearchTextPreparation.h"
#include "projects/Project.h"

#include <QAbstractListModel>
#include <QCollatorSortKey>
#include <QHash>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class ProjectViewModel;

// The view model's projects as list rows, in API order. A new list is applied as row removals,
// insertions, moves and changed data, matched by project id: a refresh that brings the same list
// changes nothing, and one changed project changes one row. Each row keeps what ordering and searching
// need, computed when the project enters the model (or changes): the sort key of its name and a serial
// number that identifies the row for as long as it exists. The searchable texts are prepared on a
// worker thread as soon as a list arrives (SearchTextPreparation), or, for a model made to start when
// asked, from then on: a row's prepared text is there once the worker has reached it, and a search
// that comes earlier reads the rest of the rows' texts itself. A newer list cancels the preparation
// for an older one; rows whose project changed are prepared again. Main thread only.
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ProjectIDRole = Qt::UserRole + 1, // QUuid
        ProjectRole,                      // the whole Project
        NameRole,                         // QString
        SummaryRole,                      // QString
        IsCurrentRole,                    // bool
    };

    // When the worker thread first starts: with the first list, or when startSearchTextPreparation is
    // called (a view that puts the first list on screen before the thread and its collator take memory).
    enum class PreparationStart { withFirstList, whenAsked };

    // Follows `viewModel`'s list (none: an empty model that setProjects fills).
    explicit ProjectListModel(ProjectViewModel *viewModel = nullptr, QObject *parent = nullptr,
                              const QLocale &locale = QLocale(),
                              PreparationStart start = PreparationStart::withFirstList);

    void setProjects(const QList<Project> &projects);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const Project &projectAt(int row) const { return m_rows[size_t(row)].project; }
    // The row of the project with this id, or -1.
    int rowOf(const QUuid &id) const { return m_rowByID.value(id, -1); }
    const QCollatorSortKey &sortKeyAt(int row) const { return *m_rows[size_t(row)].sortKey; }
    quint64 serialAt(int row) const { return m_rows[size_t(row)].serial; }
    // The row's searchable text prepared for LocalizedSearch::prefilter, or null while the worker has
    // not reached it.
    const LocalizedSearch::PreparedText *preparedTextAt(int row) const;
    // True when every row's prepared text is there.
    bool searchTextsPrepared() const;
    // Starts preparing (with PreparationStart::whenAsked); lists that arrive later are prepared at once.
    void startSearchTextPreparation() { m_preparation.release(); }
    LocalizedSearch &search() { return m_search; }
    SearchTextPreparation &searchTextPreparation() { return m_preparation; }

    // The text a search looks in: name, summary and techStack joined by single blanks.
    static QString searchableText(const Project &project);

signals:
    // Every row's prepared text is there (after a list arrived).
    void searchTextsReady();

private:
    struct Row {
        Project project;
        std::optional<QCollatorSortKey> sortKey;
        // The batch that holds (or will hold) the row's prepared text, and its place there.
        std::shared_ptr<const PreparedSearchTexts> texts;
        size_t textIndex = 0;
        quint64 serial = 0;
    };
    Row makeRow(const Project &project);
    void reindex(int from);
    // Brings the rows to the new list (`target`: each project's place in it by id): removals, moves,
    // insertions and changed data, or with `startOver` (rows that cannot be told apart by id) a reset.
    void applyProjects(const QList<Project> &projects, const QHash<QUuid, int> &target, bool startOver);

    QPointer<ProjectViewModel> m_viewModel;
    LocalizedComparator m_comparator;
    LocalizedSearch m_search;
    std::vector<Row> m_rows;
    QHash<QUuid, int> m_rowByID;
    quint64 m_nextSerial = 1;
    SearchTextPreparation m_preparation;
};
