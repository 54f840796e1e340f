/*
 * Presents the visible projects as a flat list model and draws its rows. The delegate looks up
 * each row's project through the model, caches row heights for the current content width, and
 * paints a rounded selection under ProjectRowView's content. A model reset clears the height
 * cache.
 */
#include "browser/ProjectListModel.h"

#include "browser/ProjectRowView.h"
#include "style/Theme.h"

#include <QListView>
#include <QPainter>

ProjectListModel::ProjectListModel(QObject *parent) : QAbstractListModel(parent) {}

void ProjectListModel::setProjects(const QList<Project> &projects)
{
    // A full reset, not row signals; it also fires modelReset, which clears the delegate's cached
    // heights.
    beginResetModel();
    m_projects = projects;
    endResetModel();
}

const Project *ProjectListModel::projectAt(int row) const
{
    // Rows out of range, including -1 from an invalid index, give nullptr; every caller checks.
    return row >= 0 && row < m_projects.size() ? &m_projects[row] : nullptr;
}

int ProjectListModel::rowOf(const QUuid &id) const
{
    // A linear scan; if ids repeat, the first row wins.
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        if (m_projects[i].id == id)
            return int(i);
    }
    return -1;
}

int ProjectListModel::rowCount(const QModelIndex &parent) const
{
    // Flat list: only the invalid root has rows.
    return parent.isValid() ? 0 : int(m_projects.size());
}

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    const Project *project = projectAt(index.row());
    if (!project || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return project->name;
    case Qt::AccessibleTextRole:
        return ProjectRowView::accessibleText(*project);
    case ProjectIDRole:
        return project->id;
    default:
        return {};
    }
}

ProjectRowDelegate::ProjectRowDelegate(QListView *view, ProjectListModel *model)
    : QStyledItemDelegate(view), m_view(view), m_model(model)
{
    // Heights are cached by row number, and after a reset a row may hold another project, so the
    // old heights would be wrong.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_heights.clear(); });
}

int ProjectRowDelegate::contentWidth() const
{
    const int viewport = m_view->viewport()->width();
    // Before layout the viewport can be 0 wide, so 260 is assumed. A 300-pixel viewport gives 300
    // - 36 = 264; an 80-pixel one gives 44, raised to 60.
    return std::max(60, (viewport > 0 ? viewport : 260) - 2 * rowInset);
}

QSize ProjectRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const Project *project = m_model->projectAt(index.row());
    if (!project)
        return {};
    const int width = contentWidth();
    // Row height depends on the width the text wraps in, so a new width drops every cached height.
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    auto cached = m_heights.constFind(index.row());
    int height = 0;
    if (cached != m_heights.constEnd()) {
        height = *cached;
    } else {
        // The 2 extra pixels leave room for the 1-pixel top and bottom margins that paint takes
        // off the content rectangle.
        height = ProjectRowView::rowHeight(*project, width) + 2;
        m_heights.insert(index.row(), height);
    }
    return QSize(width + 2 * rowInset, height);
}

void ProjectRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const Project *project = m_model->projectAt(index.row());
    if (!project)
        return;
    // Saved and restored so the render hint, pen and brush set here do not carry over to other
    // items.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    // Accent fill only while the view has focus and is enabled; the same flag lets ProjectRowView
    // draw its content to match.
    const bool emphasised = selected && m_view->hasFocus() && m_view->isEnabled();
    if (selected) {
        const QRectF shape = QRectF(option.rect).adjusted(selectionInset, 1, -selectionInset, -1);
        QColor fill;
        if (emphasised) {
            fill = option.palette.color(QPalette::Active, QPalette::Highlight);
        } else {
            fill = Theme::label(option.palette);
            // The faint grey is the label colour at low opacity, a little stronger on a dark
            // palette.
            fill.setAlphaF(Theme::isDark(option.palette) ? 0.14f : 0.09f);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(shape, 6, 6);
    }
    const QRect content = option.rect.adjusted(rowInset, 1, -rowInset, -1);
    ProjectRowView::paint(painter, content, *project, option.palette, emphasised);
    painter->restore();
}
