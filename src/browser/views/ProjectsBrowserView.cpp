/*
 * Builds the working screen as a horizontal split of sidebar and detail column inside a content
 * widget, with an overlay host above it for the contact sheet and the demo overlay. The selection
 * is never copied: selectedProject reads the sidebar list's selection model, and followSelection
 * compares it with m_shownProject to decide whether to rebuild the detail column, close a demo and
 * emit the title and action signals. The contact sheet and the demo overlay exclude each other,
 * and either one disables the content beneath while open. The update banner is rebuilt only when
 * the release to show changes, and the sidebar's width bounds are applied again on every resize
 * and show.
 */
#include "browser/views/ProjectsBrowserView.h"

#include "browser/views/BrowserOverlayHost.h"
#include "browser/views/ProjectDetailColumn.h"
#include "browser/views/ProjectListModel.h"
#include "browser/views/ProjectListProxyModel.h"
#include "browser/views/ProjectView.h"
#include "browser/views/ProjectsSidebarView.h"
#include "projects/ProjectViewModel.h"
#include "settings/views/ContactView.h"
#include "style/AppBrand.h"
#include "style/Theme.h"
#include "updates/AppUpdateStore.h"
#include "updates/views/AppUpdateBanner.h"
#include "video/views/ProjectVideoOverlay.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The split view's divider: a hairline on the detail column's side of a handle wide enough to grab.
class DividerHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The whole handle is first filled with the window background, so only the 1-pixel column
        // at x = 0 shows as a line; the other pixels of the 3-pixel handle widen the grab area
        // without being seen.
        painter.fillRect(rect(), Theme::windowBackground(palette()));
        painter.fillRect(QRect(0, 0, 1, height()), Theme::separator(palette()));
    }
};

class BrowserSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle *createHandle() override
    {
        // QSplitter gets each of its handles from here, so every divider in this splitter paints
        // as a DividerHandle; the object name lets the divider be found by name.
        auto *handle = new DividerHandle(orientation(), this);
        handle->setObjectName(QStringLiteral("sidebarDivider"));
        return handle;
    }
};

} // namespace

ProjectsBrowserView::ProjectsBrowserView(ProjectViewModel *viewModel, AppUpdateStore *appUpdates,
                                         BrowserServices services, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_appUpdates(appUpdates), m_services(std::move(services)),
      m_state(new BrowserState(this))
{
    setObjectName(QStringLiteral("projectsBrowser"));
    Theme::applySurface(this, Surface::window);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("browserContent"));
    m_splitter = new BrowserSplitter(Qt::Horizontal, m_content);
    m_splitter->setObjectName(QStringLiteral("browserSplitView"));
    m_splitter->setHandleWidth(3);
    m_sidebar = new ProjectsSidebarView(m_viewModel, m_state);
    m_detail = new ProjectDetailColumn(m_state);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    // With these stretch factors the detail column takes all extra width when the browser grows,
    // and the sidebar keeps its size.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Dragging the divider stops at the sidebar's minimum width: only the sidebar command hides it.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);

    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_contentLayout->addWidget(m_splitter, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    // Created after the layout's content as a child of this widget, so the layers sit above
    // m_content.
    m_layers = new BrowserOverlayHost(this);

    connect(m_state, &BrowserState::searchTextChanged, this, &ProjectsBrowserView::searchTextChanged);
    // The filter is also read by the published actions bundle, so its change has to announce new
    // actions as well.
    connect(m_state, &BrowserState::currentOnlyChanged, this, [this](bool currentOnly) {
        emit currentOnlyChanged(currentOnly);
        emit actionsChanged();
    });
    connect(m_state, &BrowserState::sidebarVisibleChanged, this, &ProjectsBrowserView::applySidebarVisible);
    connect(m_detail, &ProjectDetailColumn::contactRequested, this, &ProjectsBrowserView::presentContact);
    // Return on a row selects it the same way a click does and then moves keyboard focus into the
    // project's detail view.
    connect(m_sidebar, &ProjectsSidebarView::rowActivated, this, [this](const QModelIndex &index) {
        setSelectedProjectID(index.data(ProjectListModel::ProjectIDRole).toUuid());
        if (ProjectView *view = projectView())
            view->focusContent();
    });

    // The selection is the list's; whatever changes it or the rows under it, the browser follows.
    QListView *list = m_sidebar->list();
    ProjectListProxyModel *visible = m_sidebar->visibleProjects();
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProjectsBrowserView::followSelection);
    // Removed, inserted or reordered rows, a reset, or changed data can each change which project
    // lies under the selected row; followSelection returns early when the result is unchanged.
    for (const auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(visible, signal, this, &ProjectsBrowserView::followSelection);
    connect(visible, &QAbstractItemModel::layoutChanged, this, &ProjectsBrowserView::followSelection);
    connect(visible, &QAbstractItemModel::modelReset, this, &ProjectsBrowserView::followSelection);
    connect(visible, &QAbstractItemModel::dataChanged, this, &ProjectsBrowserView::followSelection);
    if (m_appUpdates)
        connect(m_appUpdates, &AppUpdateStore::stateChanged, this, &ProjectsBrowserView::updateUpdateNotice);

    // m_shownProject is still empty here, so the detail column starts with no project and the
    // application's name as its title.
    updateDetail();
    updateUpdateNotice();
}

ProjectsBrowserView::~ProjectsBrowserView()
{
    // The layers go before the state they read.
    m_layers->clear();
}

// --- Derived values
// --------------------------------------------------------------------------------------------

ProjectsBrowserView::SidebarWidths ProjectsBrowserView::sidebarWidths(int browserWidth)
{
    // Example: a 1200-pixel browser gives minimum max(200, 260) = 260, ideal 310 and maximum 380;
    // a 2400-pixel browser gives minimum 400, ideal 400 and maximum 520.
    const int minimum = std::max(browserWidth / 6, 260);
    return {minimum, std::max(minimum, 310), std::max(minimum + 120, 380)};
}

QString ProjectsBrowserView::filterToolTip(bool currentOnly)
{
    return ProjectDetailColumn::filterToolTip(currentOnly);
}

QString ProjectsBrowserView::noSearchResultsTitle(const QString &searchText)
{
    return ProjectsSidebarView::noSearchResultsTitle(searchText);
}

QList<Project> ProjectsBrowserView::visibleProjects() const
{
    return m_sidebar->visibleProjects()->visibleProjects();
}

std::optional<QUuid> ProjectsBrowserView::selectedProjectID() const
{
    const std::optional<Project> project = selectedProject();
    return project ? std::optional<QUuid>(project->id) : std::nullopt;
}

std::optional<Project> ProjectsBrowserView::selectedProject() const
{
    // The list is single-selection, so the first selected row is the only one; projectAt returns
    // null for a row it has no project for, which counts as no selection.
    const QModelIndexList rows = m_sidebar->list()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    if (const Project *project = m_sidebar->visibleProjects()->projectAt(rows.first().row()))
        return *project;
    return std::nullopt;
}

ProjectView *ProjectsBrowserView::projectView() const
{
    return m_detail->projectView();
}

QString ProjectsBrowserView::navigationTitle() const
{
    const std::optional<Project> project = selectedProject();
    return project ? project->name : AppBrand::name;
}

std::optional<ProjectBrowserActions> ProjectsBrowserView::actions() const
{
    // Publishing nothing here disables every menu command while a panel or the launch animation
    // covers the content.
    if (!m_contentActive || m_presentedVideo || m_contactPresented)
        return std::nullopt;
    // The closures outlive this call in the menu, so they hold a guarded pointer and do nothing
    // once the browser is gone; the const_cast is needed because they call non-const methods.
    const QPointer<ProjectsBrowserView> self(const_cast<ProjectsBrowserView *>(this));
    ProjectBrowserActions actions;
    actions.contact = [self] {
        if (self)
            self->presentContact();
    };
    const std::optional<Project> project = selectedProject();
    if (project) {
        // watchDemo is left empty when the selected project has no demo on the configured website.
        if (const std::optional<ProjectVideo> video = project->video(m_services.websiteOrigin)) {
            actions.watchDemo = [self, demo = *video] {
                if (self)
                    self->presentVideo(demo);
            };
        }
        actions.projectURL = project->websiteURL();
    }
    actions.currentOnly = [self] { return self && self->currentOnly(); };
    actions.setCurrentOnly = [self](bool on) {
        if (self)
            self->setCurrentOnly(on);
    };
    return actions;
}

// --- State changes
// ---------------------------------------------------------------------------------------------

void ProjectsBrowserView::setContentActive(bool active)
{
    // Returning on an unchanged value keeps the update notice and the actions from being
    // recomputed and re-announced.
    if (active == m_contentActive)
        return;
    m_contentActive = active;
    updateUpdateNotice();
    emit actionsChanged();
}

void ProjectsBrowserView::setSelectedProjectID(const std::optional<QUuid> &id)
{
    QListView *list = m_sidebar->list();
    // An id that is not among the visible rows gives a negative row and clears the selection.
    const int row = id ? m_sidebar->visibleProjects()->rowOf(*id) : -1;
    if (row < 0) {
        list->selectionModel()->clearSelection();
    } else {
        const QModelIndex index = m_sidebar->visibleProjects()->index(row, 0);
        // Setting the current index as well as the selection lets the arrow keys continue from the
        // chosen row.
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list->scrollTo(index);
    }
    // Called directly as well as through selectionChanged so that a cleared or repeated selection
    // still refreshes; the second call returns early because nothing differs.
    followSelection();
}

void ProjectsBrowserView::followSelection()
{
    const std::optional<Project> project = selectedProject();
    // Whole Project values are compared, so new data for the same project still gets past this
    // check.
    if (project == m_shownProject)
        return;
    // Only ids are compared here. Example: a refresh changes the selected project's summary, so
    // otherProject is false; the detail column is rebuilt but no demo closes and
    // selectedProjectChanged is not emitted.
    const bool otherProject = (project ? std::optional<QUuid>(project->id) : std::nullopt) !=
                              (m_shownProject ? std::optional<QUuid>(m_shownProject->id) : std::nullopt);
    m_shownProject = project;
    // A change of selection closes any demo; new data for the same project does not.
    if (otherProject && m_presentedVideo)
        dismissVideo();
    updateDetail();
    if (otherProject)
        emit selectedProjectChanged();
    emit navigationTitleChanged(navigationTitle());
    emit actionsChanged();
}

void ProjectsBrowserView::updateDetail()
{
    const QPointer<ProjectsBrowserView> self(this);
    // The new detail view is told whether an overlay is up, so it can return focus to "Watch Demo"
    // when that overlay closes.
    m_detail->showProject(
        m_shownProject, navigationTitle(), m_presentedVideo.has_value(),
        [self](const ProjectVideo &video) {
            if (self)
                self->presentVideo(video);
        },
        m_services);
}

void ProjectsBrowserView::updateContentEnabled()
{
    // The content is disabled while either panel is open, so clicks and keys cannot reach the list
    // or detail column beneath.
    m_content->setEnabled(!m_presentedVideo && !m_contactPresented);
}

// --- Panels
// ----------------------------------------------------------------------------------------------------

void ProjectsBrowserView::presentContact()
{
    // Only one panel at a time: a second request, or any request while a demo is shown, is
    // ignored.
    if (m_contactPresented || m_presentedVideo)
        return;
    m_contactPresented = true;
    auto *contact = new ContactView(PortfolioLinks::on(m_services.websiteOrigin));
    contact->setObjectName(QStringLiteral("contactView"));
    connect(contact, &ContactView::dismissRequested, this, &ProjectsBrowserView::dismissContact);
    // The sheet notes where focus was before the content beneath it is disabled.
    m_layers->presentSheet(contact);
    updateContentEnabled();
    emit contactPresentedChanged(true);
    emit actionsChanged();
}

void ProjectsBrowserView::dismissContact()
{
    if (!m_contactPresented)
        return;
    m_contactPresented = false;
    updateContentEnabled();
    m_layers->dismissSheet();
    emit contactPresentedChanged(false);
    emit actionsChanged();
}

void ProjectsBrowserView::presentVideo(const ProjectVideo &video)
{
    // Without a video cache there is nothing to play from, so no overlay is opened.
    if (m_presentedVideo || m_contactPresented || !m_services.videoCache)
        return;
    ProjectView *view = projectView();
    // The button's frame is taken in this widget's coordinates before the content is disabled;
    // with no button the overlay starts from an empty rectangle.
    const std::optional<QRectF> source = view ? view->demoSourceFrame(this) : std::nullopt;
    m_presentedVideo = video;
    updateContentEnabled();
    const QPointer<ProjectsBrowserView> self(this);
    auto *overlay = new ProjectVideoOverlay(
        video, source.value_or(QRectF()), QSizeF(size()),
        [self] {
            if (self)
                self->dismissVideo();
        },
        *m_services.videoCache, m_services.motion, this);
    overlay->setObjectName(QStringLiteral("demoOverlay"));
    // The overlay's close callback goes through dismissVideo, which also resets the state set
    // above.
    m_layers->presentOverlay(overlay);
    if (view)
        view->setDemoPresented(true);
    emit presentedVideoChanged();
    emit actionsChanged();
}

void ProjectsBrowserView::dismissVideo()
{
    if (!m_presentedVideo)
        return;
    // Content is enabled again before the view is told, because a disabled "Watch Demo" button
    // could not take the focus that setDemoPresented(false) returns to it.
    m_presentedVideo.reset();
    m_layers->dismissOverlay();
    updateContentEnabled();
    if (ProjectView *view = projectView())
        view->setDemoPresented(false);
    emit presentedVideoChanged();
    emit actionsChanged();
}

void ProjectsBrowserView::updateUpdateNotice()
{
    std::optional<AppRelease> release;
    // A release is shown only when the content is active, a store exists and the store asks for
    // the notice.
    if (m_contentActive && m_appUpdates && m_appUpdates->shouldShowNotice())
        release = m_appUpdates->availableUpdate();
    // Nothing is rebuilt when the release is the same and a banner exists exactly when one is
    // wanted; a banner destroyed elsewhere clears the guarded pointer, so the same release builds
    // a new one.
    if (release == m_bannerRelease && (m_banner != nullptr) == release.has_value())
        return;
    if (m_banner) {
        // Hidden at once so the layout drops it now; deleteLater frees it only after the current
        // event.
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    m_bannerRelease = release;
    if (release) {
        auto *banner = new AppUpdateBanner(m_appUpdates, *release, m_content);
        connect(banner, &AppUpdateBanner::viewUpdateRequested, this,
                &ProjectsBrowserView::viewUpdateRequested);
        banner->setObjectName(QStringLiteral("updateBanner"));
        m_banner = banner;
        // Added to the content layout after the splitter, so the notice sits along the bottom and
        // is disabled with the rest of the content.
        m_contentLayout->addWidget(banner);
        banner->show();
    }
}

// --- Layout
// ----------------------------------------------------------------------------------------------------

void ProjectsBrowserView::applySidebarWidths()
{
    const SidebarWidths widths = sidebarWidths(width());
    m_sidebar->setMinimumWidth(widths.minimum);
    m_sidebar->setMaximumWidth(widths.maximum);
    // The split sizes are set only once, when the browser first has a real width; after that the
    // user's divider position is kept. Example: width 1200 gives sizes {310, 890}.
    if (!m_sidebarSized && width() > 0 && isVisible()) {
        m_sidebarSized = true;
        m_splitter->setSizes({widths.ideal, std::max(0, width() - widths.ideal)});
    }
}

void ProjectsBrowserView::applySidebarVisible(bool visible)
{
    // Read before hiding, because hiding the sidebar takes focus away from it.
    const bool hadFocus = m_sidebar->isAncestorOf(QApplication::focusWidget());
    m_sidebar->setVisible(visible);
    if (!visible && hadFocus) {
        if (ProjectView *view = projectView())
            view->focusContent();
        else
            m_detail->setFocus(Qt::OtherFocusReason);
    } else if (visible && isVisible()) {
        // The list only takes focus when the browser is on screen.
        m_sidebar->list()->setFocus(Qt::OtherFocusReason);
    }
    emit sidebarVisibleChanged(visible);
}

void ProjectsBrowserView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySidebarWidths();
}

void ProjectsBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only before the first sizing, so later shows keep whatever focus the user had.
    if (!m_sidebarSized) {
        // The keyboard starts in the sidebar's list, as in any sidebar.
        QWidget *focus = window()->focusWidget();
        // Focus moves to the list when nothing has focus, when the search field has it, or when it
        // lies outside the browser.
        if (!focus || focus == m_sidebar->searchField() || !isAncestorOf(focus))
            m_sidebar->list()->setFocus(Qt::OtherFocusReason);
    }
    applySidebarWidths();
}
