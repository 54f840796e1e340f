#include "browser/views/ProjectsSidebarView.h"

#include "browser/BrowserState.h"
#include "browser/views/ProfileHeaderView.h"
#include "browser/views/ProjectListModel.h"
#include "browser/views/ProjectListProxyModel.h"
#include "browser/views/ProjectRowDelegate.h"
#include "browser/views/ProjectSyncStatusView.h"
#include "projects/ProjectViewModel.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/BusyLabel.h"
#include "widgets/ContentUnavailableView.h"
#include "widgets/Divider.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The height of the search row, level with the detail column's toolbar.
constexpr int searchRowHeight = 52;

// The sidebar's list: repaints its selection when focus comes or goes (the selection is emphasised
// only while the list has focus), and reports Return on a row. A selected row that leaves the list
// leaves nothing selected (a list view would otherwise select the next row in its place).
class SidebarListView : public QListView {
public:
    using QListView::QListView;
    std::function<void()> onReturn;

protected:
    // A list view lays out all its rows again after any change of data, as row heights might change.
    // Here the delegate asks for that itself when a changed row's height changes (sizeHintChanged), so a
    // changed project only repaints its row.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles) override
    {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    }
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override
    {
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.parent() == parent && current.row() >= start && current.row() <= end)
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        QListView::rowsAboutToBeRemoved(parent, start, end);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QListView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QListView::focusOutEvent(event);
        viewport()->update();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier && onReturn) {
            onReturn();
            return;
        }
        // With nothing selected, the first Down arrow selects the first row. Qt makes the first row current
        // (unselected) when the list takes focus and would move on to the second.
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && model() &&
            model()->rowCount(rootIndex()) > 0 && !selectionModel()->hasSelection()) {
            setCurrentIndex(model()->index(0, 0, rootIndex()));
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

ProjectsSidebarView::ProjectsSidebarView(ProjectViewModel *viewModel, BrowserState *state, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_state(state)
{
    setObjectName(QStringLiteral("sidebar"));
    Theme::applySurface(this, Surface::bar);

    auto *header = new ProfileHeaderView(this);
    header->setObjectName(QStringLiteral("profileHeader"));

    m_sectionHeader = new QLabel(this);
    m_sectionHeader->setObjectName(QStringLiteral("sectionHeader"));
    m_sectionHeader->setFont(Theme::font(TextStyle::subheadline, QFont::DemiBold));
    Theme::applyForeground(m_sectionHeader, Foreground::secondary);
    m_sectionHeader->setContentsMargins(ProjectRowDelegate::rowInset, 6, 16, 4);

    m_syncStatus = new ProjectSyncStatusView(m_viewModel, this);
    m_syncStatus->setObjectName(QStringLiteral("syncStatus"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSearchRow());
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addWidget(header);
    layout->addWidget(m_sectionHeader);
    layout->addWidget(buildListArea(), 1);
    layout->addWidget(m_syncStatus);

    connect(m_state, &BrowserState::searchTextChanged, this, [this](const QString &text) {
        if (m_searchField->text() != text)
            m_searchField->setText(text);
        applyFilter();
    });
    connect(m_state, &BrowserState::currentOnlyChanged, this, &ProjectsSidebarView::applyFilter);
    connect(m_state, &BrowserState::listPlaceholderChanged, this, &ProjectsSidebarView::updatePlaceholder);
    // Rows that come and go, from a refresh or a search, may empty or fill the list.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_visible, signal, this, &ProjectsSidebarView::updatePlaceholder);
    connect(m_visible, &QAbstractItemModel::layoutChanged, this, &ProjectsSidebarView::updatePlaceholder);
    connect(m_visible, &QAbstractItemModel::modelReset, this, &ProjectsSidebarView::updatePlaceholder);
    if (m_viewModel) {
        for (const auto signal : {&ProjectViewModel::isLoadingChanged, &ProjectViewModel::errorMessageChanged,
                                  &ProjectViewModel::projectsChanged}) {
            connect(m_viewModel, signal, this, [this] {
                updatePlaceholder();
                updateSyncStatus();
            });
        }
    }
    applyFilter();
    updateSyncStatus();
}

QWidget *ProjectsSidebarView::buildSearchRow()
{
    auto *searchRow = new QWidget(this);
    searchRow->setFixedHeight(searchRowHeight);
    m_searchField = new QLineEdit(searchRow);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Search projects"));
    m_searchField->setAccessibleName(tr("Search projects"));
    // The clear button: our own symbol rather than Qt's, whose look-up in the desktop's icon theme
    // costs several milliseconds at start-up; shown only while there is text, named like every control.
    auto *clear = m_searchField->addAction(symbolIcon(QStringLiteral("xmark"), Foreground::secondary),
                                           QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearchAction"));
    clear->setText(tr("Clear search"));
    clear->setToolTip(tr("Clear search"));
    clear->setVisible(false);
    for (QObject *object : clear->associatedObjects()) {
        if (auto *button = qobject_cast<QToolButton *>(object)) {
            button->setObjectName(QStringLiteral("searchClearButton"));
            button->setAccessibleName(tr("Clear search"));
        }
    }
    connect(clear, &QAction::triggered, m_searchField, &QLineEdit::clear);
    connect(m_searchField, &QLineEdit::textChanged, clear,
            [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    // The magnifying glass only decorates the field: its button does nothing, so assistive
    // technologies skip it instead of announcing an unnamed push button.
    QAction *magnifier = m_searchField->addAction(
        symbolIcon(QStringLiteral("magnifyingglass"), Foreground::secondary), QLineEdit::LeadingPosition);
    for (QObject *object : magnifier->associatedObjects()) {
        if (auto *button = qobject_cast<QToolButton *>(object)) {
            button->setFocusPolicy(Qt::NoFocus);
            setHiddenFromAccessibility(button, true);
        }
    }
    m_searchField->setFont(Theme::font(TextStyle::body));
    m_searchField->installEventFilter(this);
    connect(m_searchField, &QLineEdit::textChanged, m_state, &BrowserState::setSearchText);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(12, 0, 12, 0);
    searchLayout->addWidget(m_searchField);
    return searchRow;
}

QWidget *ProjectsSidebarView::buildListArea()
{
    auto *listArea = new QWidget(this);
    auto *listLayout = new QGridLayout(listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *list = new SidebarListView(listArea);
    m_list = list;
    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setAccessibleName(tr("Projects"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    // A new list's rows are measured in batches between events; a batch of 50 takes about a
    // millisecond, so a key press that comes while a large list is still being laid out hardly waits.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(50);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The search texts are prepared from just after the list has first painted with rows.
    m_projects =
        new ProjectListModel(m_viewModel, this, QLocale(), ProjectListModel::PreparationStart::whenAsked);
    m_visible = new ProjectListProxyModel(m_projects, this);
    m_list->setModel(m_visible);
    m_list->setItemDelegate(new ProjectRowDelegate(m_list));
    m_list->viewport()->installEventFilter(this);
    list->onReturn = [this] {
        const QModelIndex current = m_list->currentIndex();
        if (current.isValid())
            emit rowActivated(current);
    };

    m_loadingPlaceholder = new QWidget(listArea);
    m_loadingPlaceholder->setObjectName(QStringLiteral("loadingPlaceholder"));
    m_loadingPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_loadingPlaceholder->hide();
    auto *loading =
        new BusyLabel(tr("Loading projects…"), BusyLabel::Arrangement::below, 10, m_loadingPlaceholder);
    QLabel *loadingLabel = loading->label();
    loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    Theme::applyTextStyle(loadingLabel, TextStyle::body, Foreground::secondary);
    auto *loadingLayout = new QVBoxLayout(m_loadingPlaceholder);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(loading);
    loadingLayout->addStretch(1);
    m_loadingPlaceholder->setAccessibleName(loadingLabel->text());

    m_listPlaceholder = new ContentUnavailableView(QStringLiteral("folder"), QString(), QString(), listArea);
    m_listPlaceholder->setObjectName(QStringLiteral("listPlaceholder"));
    m_listPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_listPlaceholder->hide();

    listLayout->addWidget(m_list, 0, 0);
    listLayout->addWidget(m_loadingPlaceholder, 0, 0);
    listLayout->addWidget(m_listPlaceholder, 0, 0);
    return listArea;
}

void ProjectsSidebarView::applyFilter()
{
    m_visible->setFilter(m_state->currentOnly(), m_state->searchText());
    m_sectionHeader->setText(m_state->currentOnly() ? tr("In progress") : tr("Projects"));
    updatePlaceholder();
}

QString ProjectsSidebarView::noSearchResultsTitle(const QString &searchText)
{
    // Long search texts are shortened for the title; the text itself is never interpreted.
    QString shown = searchText;
    if (shown.size() > 60)
        shown = shown.left(59) + QStringLiteral("…");
    return tr("No Results for “%1”").arg(shown);
}

void ProjectsSidebarView::updatePlaceholder()
{
    const bool loading = m_viewModel && m_viewModel->isLoading();
    const bool hasProjects = m_viewModel && !m_viewModel->projects().isEmpty();
    const bool hasError = m_viewModel && m_viewModel->errorMessage().has_value();
    const QString searchText = m_state->searchText();
    const BrowserState::ListPlaceholder placeholder = BrowserState::placeholderFor(
        m_visible->rowCount() == 0, loading, hasProjects, hasError, searchText, m_state->currentOnly());
    m_state->setListPlaceholder(placeholder);

    using Placeholder = BrowserState::ListPlaceholder;
    m_loadingPlaceholder->setVisible(placeholder == Placeholder::loading);
    switch (placeholder) {
    case Placeholder::none:
    case Placeholder::loading:
        m_listPlaceholder->hide();
        return;
    case Placeholder::noSearchResults:
        m_listPlaceholder->setContent(QStringLiteral("magnifyingglass"), noSearchResultsTitle(searchText),
                                      tr("Check the spelling or try a new search."));
        break;
    case Placeholder::unavailable:
        m_listPlaceholder->setContent(
            QStringLiteral("wifi.exclamationmark"), tr("Projects unavailable"),
            tr("Check your connection. Projects will update automatically when you return to the app."));
        break;
    case Placeholder::noProjectsInProgress:
        m_listPlaceholder->setContent(QStringLiteral("folder"), tr("No projects in progress"),
                                      tr("Turn off the filter to see all projects."));
        break;
    case Placeholder::noProjects:
        m_listPlaceholder->setContent(QStringLiteral("folder"), tr("No projects yet"),
                                      tr("New projects will appear here."));
        break;
    }
    m_listPlaceholder->show();
}

void ProjectsSidebarView::updateSyncStatus()
{
    const bool show = m_viewModel && !m_viewModel->projects().isEmpty() &&
                      (m_viewModel->isLoading() || m_viewModel->errorMessage().has_value());
    m_syncStatus->setVisible(show);
}

bool ProjectsSidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Paint && m_projects->rowCount() > 0) {
        // Queued: this paint is shown before the worker thread starts.
        m_list->viewport()->removeEventFilter(this);
        QMetaObject::invokeMethod(
            m_projects, [projects = m_projects] { projects->startSearchTextPreparation(); },
            Qt::QueuedConnection);
    }
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && m_visible->rowCount() > 0) {
            m_list->setFocus(Qt::TabFocusReason);
            if (!m_list->currentIndex().isValid())
                m_list->setCurrentIndex(m_visible->index(0, 0));
            return true;
        }
        if (key->matches(QKeySequence::Cancel) && !m_searchField->text().isEmpty()) {
            m_searchField->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
