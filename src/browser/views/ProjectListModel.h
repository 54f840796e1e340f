#pragma once

#include "browser/LocalizedComparator.h"
#include "browser/LocalizedSearch.h"
#include "projects/Project.h"

#include <QAbstractListModel>
#include <QCollatorSortKey>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <optional>
#include <vector>

class ProjectViewModel;

// The view model's projects as list rows, in API order. A new list is applied as row removals,
// insertions, moves and changed data, matched by project id: a refresh that brings the same list
// changes nothing, and one changed project changes one row. Each row keeps what ordering and searching
// need, computed when the project enters the model (or changes): the sort key of its name and a serial
// number that identifies the row for as long as it exists. The searchable texts are prepared on first
// search, or shortly after a list arrives, in small steps between events. Main thread only.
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

    // Follows `viewModel`'s list (none: an empty model that setProjects fills).
    explicit ProjectListModel(ProjectViewModel *viewModel = nullptr, QObject *parent = nullptr,
                              const QLocale &locale = QLocale());

    void setProjects(const QList<Project> &projects);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const Project &projectAt(int row) const { return m_rows[size_t(row)].project; }
    // The row of the project with this id, or -1.
    int rowOf(const QUuid &id) const { return m_rowByID.value(id, -1); }
    const QCollatorSortKey &sortKeyAt(int row) const { return *m_rows[size_t(row)].sortKey; }
    quint64 serialAt(int row) const { return m_rows[size_t(row)].serial; }
    // The row's searchable text, prepared for search() on first use.
    const LocalizedSearch::PreparedText &preparedTextAt(int row);
    LocalizedSearch &search() { return m_search; }

    // The text a search looks in: name, summary and techStack joined by single blanks.
    static QString searchableText(const Project &project);

private:
    struct Row {
        Project project;
        std::optional<QCollatorSortKey> sortKey;
        std::optional<LocalizedSearch::PreparedText> search;
        quint64 serial = 0;
    };
    Row makeRow(const Project &project);
    void reindex(int from);
    // Prepares the searchable texts a few rows at a time while the application is idle, so that the
    // first search does not pay for it.
    void prepareSomeTexts();

    QPointer<ProjectViewModel> m_viewModel;
    LocalizedComparator m_comparator;
    LocalizedSearch m_search;
    std::vector<Row> m_rows;
    QHash<QUuid, int> m_rowByID;
    quint64 m_nextSerial = 1;
    QTimer m_preparation;
    int m_preparedUpTo = 0;
};
