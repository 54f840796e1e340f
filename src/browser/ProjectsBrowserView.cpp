/*
 * Presents the projects browser: a split view with a sidebar (search field, profile header,
 * project list with placeholders stacked over it, sync status) and a detail column (toolbar, then
 * the selected project's view or a placeholder). Projects flow from the view model through
 * m_filter, which applies the search text and the in-progress filter, into m_visibleProjects and
 * the list model. The selection is kept as a project ID and mirrored both ways with the list's
 * selection model; m_updatingListSelection mutes the echo of changes the view makes itself. The
 * contact sheet and the demo overlay are exclusive layers over the content, which is disabled
 * while either is shown. Each state change emits its own signal plus actionsChanged, so callers
 * re-read actions().
 */
#include "browser/ProjectsBrowserView.h"

#include "browser/ActivityIndicator.h"
#include "browser/ContentUnavailableView.h"
#include "browser/Divider.h"
#include "browser/ProfileHeaderView.h"
#include "browser/ProjectListModel.h"
#include "browser/ProjectSyncStatusView.h"
#include "browser/ProjectView.h"
#include "projects/ProjectViewModel.h"
#include "settings/ContactView.h"
#include "style/AppBrand.h"
#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "updates/AppUpdateBanner.h"
#include "updates/AppUpdateStore.h"
#include "video/ProjectVideoOverlay.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the search row and the detail toolbar, so the search field sits level with the
// toolbar.
constexpr int toolbarHeight = 52;

// The sidebar's list: repaints its selection when focus comes or goes (the selection is emphasised
// only while the list has focus), and reports Return on a row.
class SidebarListView : public QListView {
public:
    using QListView::QListView;
    // Set by buildSidebar; while it is empty, Return falls through to the list's default key
    // handling.
    std::function<void()> onReturn;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QListView::focusInEvent(event);
        // Repaints the whole viewport, not only the current row, since every selected row's look
        // can change with focus.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QListView::focusOutEvent(event);
        viewport()->update();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only a bare Return or Enter is taken; with any modifier the key goes to QListView as
        // usual.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier && onReturn) {
            onReturn();
            return;
        }
        QListView::keyPressEvent(event);
    }
};

// A one-line label that cuts its text with an ellipsis instead of growing.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // The Ignored horizontal policy lets the layout shrink the label below its text width;
        // paintEvent then cuts the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        // Elided against the current width on every paint, so a resize re-cuts the text while
        // text() keeps the full title.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown);
    }
};

// The split view's divider: a hairline on the detail column's side of a handle wide enough to grab.
class DividerHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::windowBackground(palette()));
        // The rest of the handle's width (3 pixels, set in the constructor) is filled in the
        // window colour, so only this one-pixel line shows.
        painter.fillRect(QRect(0, 0, 1, height()), Theme::separator(palette()));
    }
};

class BrowserSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter calls this for each handle it adds, so every handle between the columns is a
    // DividerHandle.
    QSplitterHandle *createHandle() override
    {
        auto *handle = new DividerHandle(orientation(), this);
        handle->setObjectName(QStringLiteral("sidebarDivider"));
        return handle;
    }
};

// The card the contact panel sits on: a rounded panel in the window colour with a hairline edge.
class SheetCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::separator(palette()), 1));
        painter.setBrush(Theme::windowBackground(palette()));
        // The half-pixel inset centres the one-pixel pen on whole pixels, so the edge is drawn
        // crisp and stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The contact panel's presentation: a dimmed layer over the browser that takes every click, with the
// panel on a floating card near the top.
class SheetLayer : public QWidget {
public:
    // Adding the panel to the card's layout reparents it into the card, so the layer owns it. The
    // shadow colour is the palette's Shadow at 35% opacity, blurred 40 and offset 14 down.
    SheetLayer(QWidget *panel, QWidget *parent) : QWidget(parent), m_card(new SheetCard(this))
    {
        setObjectName(QStringLiteral("contactSheet"));
        m_card->setObjectName(QStringLiteral("contactSheetCard"));
        auto *layout = new QVBoxLayout(m_card);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        auto *shadow = new QGraphicsDropShadowEffect(m_card);
        QColor shade = palette().color(QPalette::Shadow);
        shade.setAlphaF(0.35f);
        shadow->setColor(shade);
        shadow->setBlurRadius(40);
        shadow->setOffset(0, 14);
        m_card->setGraphicsEffect(shadow);
    }

    // The layer sits in no layout, so this must run on every parent resize (layoutLayers does it).
    // The card takes its size hint, bounded by the layer, and is centred 16 from the top; e.g.
    // layer 800×600, hint 500×400 gives the card at x 150, y 16.
    void relayout()
    {
        setGeometry(parentWidget()->rect());
        const QSize size = m_card->sizeHint().boundedTo(this->size());
        m_card->setGeometry((width() - size.width()) / 2, 16, size.width(), size.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor scrim = palette().color(QPalette::Shadow);
        scrim.setAlphaF(0.18f);
        // A light scrim (18% of the palette's Shadow) dims the browser behind the card.
        painter.fillRect(rect(), scrim);
    }
    // Accepting every press, including presses outside the card, keeps clicks from reaching the
    // disabled browser beneath.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    // Child of the layer, deleted with it.
    QWidget *m_card;
};

} // namespace

// --- Construction
// ---------------------------------------------------------------------------------------------

ProjectsBrowserView::ProjectsBrowserView(ProjectViewModel *viewModel, AppUpdateStore *appUpdates,
                                         QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_appUpdates(appUpdates)
{
    setObjectName(QStringLiteral("projectsBrowser"));
    Theme::applySurface(this, Surface::window);

    // m_content holds the splitter and any update banner. It is the widget that
    // updateContentEnabled disables; the sheet and overlay are children of this, not of m_content,
    // so they stay usable.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("browserContent"));
    m_splitter = new BrowserSplitter(Qt::Horizontal, m_content);
    m_splitter->setObjectName(QStringLiteral("browserSplitView"));
    // Set before the columns are added so neither can be dragged shut; the sidebar alone is made
    // collapsible again further down, which needs index 0 to exist. The stretch factors give extra
    // width on resize to the detail column only.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(3);
    m_sidebar = buildSidebar();
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(buildDetailColumn());
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(0, true);

    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_contentLayout->addWidget(m_splitter, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    // The view model may be null; every reader below then behaves as if there were no projects, no
    // loading and no error.
    if (m_viewModel) {
        connect(m_viewModel, &ProjectViewModel::projectsChanged, this,
                &ProjectsBrowserView::updateVisibleProjects);
        // Loading and error changes touch only the placeholder and the sync status; the visible
        // list changes only through projectsChanged.
        connect(m_viewModel, &ProjectViewModel::isLoadingChanged, this, [this] {
            updatePlaceholder();
            updateSyncStatus();
        });
        connect(m_viewModel, &ProjectViewModel::errorMessageChanged, this, [this] {
            updatePlaceholder();
            updateSyncStatus();
        });
    }
    if (m_appUpdates)
        connect(m_appUpdates, &AppUpdateStore::stateChanged, this, &ProjectsBrowserView::updateUpdateNotice);

    // Brings every derived part in line before the first show; this needs the widgets made by
    // buildSidebar and buildDetailColumn above.
    updateVisibleProjects();
    updateDetail();
    updateFilterControls();
    updateSyncStatus();
    updateUpdateNotice();
}

ProjectsBrowserView::~ProjectsBrowserView()
{
    // Children go before the state they read.
    delete m_overlay;
    // Deleting a null pointer does nothing, so this also holds when neither layer is shown.
    delete m_sheet;
}

QWidget *ProjectsBrowserView::buildSidebar()
{
    // Created without a parent; the splitter adopts it in the constructor.
    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    Theme::applySurface(sidebar, Surface::bar);

    // The search field, level with the toolbar.
    auto *searchRow = new QWidget(sidebar);
    searchRow->setFixedHeight(toolbarHeight);
    m_searchField = new QLineEdit(searchRow);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Search projects"));
    m_searchField->setAccessibleName(tr("Search projects"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(symbolIcon(QStringLiteral("magnifyingglass"), Foreground::secondary),
                             QLineEdit::LeadingPosition);
    m_searchField->setFont(Theme::font(TextStyle::body));
    // The filter lets Down and Escape act from the search field; see eventFilter.
    m_searchField->installEventFilter(this);
    // Every keystroke goes to setSearchText, which refilters the list at once.
    connect(m_searchField, &QLineEdit::textChanged, this, &ProjectsBrowserView::setSearchText);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(12, 0, 12, 0);
    searchLayout->addWidget(m_searchField);

    auto *header = new ProfileHeaderView(sidebar);
    header->setObjectName(QStringLiteral("profileHeader"));

    m_sectionHeader = new QLabel(sidebar);
    m_sectionHeader->setObjectName(QStringLiteral("sectionHeader"));
    m_sectionHeader->setFont(Theme::font(TextStyle::subheadline, QFont::DemiBold));
    Theme::applyForeground(m_sectionHeader, Foreground::secondary);
    // The left inset matches the rows' inset, so the header text lines up with the row text.
    m_sectionHeader->setContentsMargins(ProjectRowDelegate::rowInset, 6, 16, 4);

    // The list, with its placeholder laid over it.
    auto *listArea = new QWidget(sidebar);
    // The list and both placeholders all share cell 0,0 and are stacked in the order added; the
    // placeholders pass mouse events through, so clicks still reach the list.
    auto *listLayout = new QGridLayout(listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *list = new SidebarListView(listArea);
    m_list = list;
    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setAccessibleName(tr("Projects"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows vary in height; batched layout places rows 200 at a time between events, so a long list
    // does not block the window while it is laid out.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The model and the delegate are children of the list and go with it.
    m_model = new ProjectListModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ProjectRowDelegate(m_list, m_model));
    // Return commits the current row as the selection and moves focus to the detail; when
    // projectAt gives no project, nothing happens.
    list->onReturn = [this] {
        const QModelIndex current = m_list->currentIndex();
        if (const Project *project = m_model->projectAt(current.row())) {
            setSelectedProjectID(project->id);
            focusDetail();
        }
    };
    // Changes made by syncListSelection or by a model reset are skipped here, so they never feed
    // back into setSelectedProjectID.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_updatingListSelection)
            return;
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        const Project *project = rows.isEmpty() ? nullptr : m_model->projectAt(rows.first().row());
        // An emptied selection clears the stored ID.
        setSelectedProjectID(project ? std::optional<QUuid>(project->id) : std::nullopt);
    });

    m_loadingPlaceholder = new QWidget(listArea);
    m_loadingPlaceholder->setObjectName(QStringLiteral("loadingPlaceholder"));
    m_loadingPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *loadingLayout = new QVBoxLayout(m_loadingPlaceholder);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new ActivityIndicator(ActivityIndicator::Size::regular, m_loadingPlaceholder), 0,
                             Qt::AlignHCenter);
    loadingLayout->addSpacing(10);
    auto *loadingLabel = new QLabel(tr("Loading projects…"), m_loadingPlaceholder);
    loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    loadingLabel->setAlignment(Qt::AlignHCenter);
    Theme::applyTextStyle(loadingLabel, TextStyle::body, Foreground::secondary);
    loadingLayout->addWidget(loadingLabel);
    loadingLayout->addStretch(1);
    // The accessible name repeats the label, so assistive technologies announce the loading state.
    m_loadingPlaceholder->setAccessibleName(loadingLabel->text());

    // Created without a title or message; updatePlaceholder fills it in for each case.
    m_listPlaceholder = new ContentUnavailableView(QStringLiteral("folder"), QString(), QString(), listArea);
    m_listPlaceholder->setObjectName(QStringLiteral("listPlaceholder"));
    m_listPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);

    listLayout->addWidget(m_list, 0, 0);
    listLayout->addWidget(m_loadingPlaceholder, 0, 0);
    listLayout->addWidget(m_listPlaceholder, 0, 0);

    m_syncStatus = new ProjectSyncStatusView(m_viewModel, sidebar);
    m_syncStatus->setObjectName(QStringLiteral("syncStatus"));

    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchRow);
    layout->addWidget(new Divider(Qt::Horizontal, sidebar));
    layout->addWidget(header);
    layout->addWidget(m_sectionHeader);
    layout->addWidget(listArea, 1);
    layout->addWidget(m_syncStatus);
    return sidebar;
}

QWidget *ProjectsBrowserView::buildDetailColumn()
{
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("detailColumn"));
    Theme::applySurface(detail, Surface::window);

    // The toolbar: the column's title, then the filter menu and the contact button.
    auto *toolbar = new QWidget(detail);
    toolbar->setObjectName(QStringLiteral("browserToolbar"));
    toolbar->setFixedHeight(toolbarHeight);
    auto *title = new ElidedLabel(toolbar);
    m_titleLabel = title;
    m_titleLabel->setObjectName(QStringLiteral("navigationTitle"));
    Theme::applyTextStyle(m_titleLabel, TextStyle::headline);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Parented to this rather than to the menu. Its toggled signal drives setCurrentOnly;
    // updateFilterControls sets its check state back without re-emitting.
    m_inProgressOnlyAction = new QAction(tr("In Progress Only"), this);
    m_inProgressOnlyAction->setObjectName(QStringLiteral("inProgressOnlyAction"));
    m_inProgressOnlyAction->setCheckable(true);
    connect(m_inProgressOnlyAction, &QAction::toggled, this, &ProjectsBrowserView::setCurrentOnly);
    auto *filterMenu = new QMenu(this);
    filterMenu->setObjectName(QStringLiteral("filterMenu"));
    filterMenu->addAction(m_inProgressOnlyAction);

    m_filterButton = new QToolButton(toolbar);
    m_filterButton->setObjectName(QStringLiteral("filterProjectsButton"));
    m_filterButton->setProperty("toolbarItemID", QStringLiteral("filter-projects"));
    m_filterButton->setText(tr("Filter Projects"));
    m_filterButton->setIcon(symbolIcon(QStringLiteral("line.3.horizontal.decrease")));
    m_filterButton->setMenu(filterMenu);
    // InstantPopup makes a click open the menu at once; the button has no action of its own.
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    m_filterButton->setAccessibleName(tr("Filter Projects"));
    appButtonStyle(m_filterButton, AppButtonStyle::icon);

    m_contactButton = new QToolButton(toolbar);
    m_contactButton->setObjectName(QStringLiteral("contactButton"));
    m_contactButton->setProperty("toolbarItemID", QStringLiteral("contact"));
    m_contactButton->setText(tr("Contact"));
    m_contactButton->setIcon(symbolIcon(QStringLiteral("bubble.left.and.bubble.right")));
    appButtonStyle(m_contactButton, AppButtonStyle::secondary);
    m_contactButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_contactButton->setToolTip(tr("Contact Velmora or share feedback"));
    connect(m_contactButton, &QToolButton::clicked, this, &ProjectsBrowserView::presentContact);

    auto *toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(20, 0, 14, 0);
    toolbarLayout->setSpacing(6);
    // The title takes all leftover width (stretch 1), so the buttons keep their natural size and
    // the title is what gets cut.
    toolbarLayout->addWidget(m_titleLabel, 1);
    toolbarLayout->addWidget(m_filterButton);
    toolbarLayout->addWidget(m_contactButton);

    m_detailArea = new QWidget(detail);
    m_detailArea->setObjectName(QStringLiteral("detailArea"));
    m_detailLayout = new QVBoxLayout(m_detailArea);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    // Stays in the layout for good; project views are added after it and its visibility is toggled
    // in updateDetail.
    m_detailPlaceholder = new ContentUnavailableView(
        QStringLiteral("folder"), tr("Explore my projects"),
        tr("Select a project in the sidebar to see its story and technologies."), m_detailArea);
    m_detailPlaceholder->setObjectName(QStringLiteral("detailPlaceholder"));
    m_detailPlaceholder->setSymbolAccented(true);
    m_detailLayout->addWidget(m_detailPlaceholder);

    auto *layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(new Divider(Qt::Horizontal, detail));
    layout->addWidget(m_detailArea, 1);
    // With the splitter's children not collapsible, this keeps the detail column at least 360 wide
    // when the divider is dragged.
    detail->setMinimumWidth(360);
    return detail;
}

// --- Derived values
// --------------------------------------------------------------------------------------------

ProjectsBrowserView::ListPlaceholder ProjectsBrowserView::placeholderFor(bool visibleIsEmpty, bool isLoading,
                                                                         bool hasProjects, bool hasError,
                                                                         const QString &searchText,
                                                                         bool currentOnly)
{
    // The order of the tests sets the precedence. E.g. empty list, loading, no projects gives
    // loading; empty list, search "abc", error, no projects gives noSearchResults, because search
    // outranks the error; empty list, not loading, projects present, filter on, no search gives
    // noProjectsInProgress.
    if (!visibleIsEmpty)
        return ListPlaceholder::none;
    if (isLoading && !hasProjects)
        return ListPlaceholder::loading;
    if (!searchText.isEmpty())
        return ListPlaceholder::noSearchResults;
    if (hasError && !hasProjects)
        return ListPlaceholder::unavailable;
    if (currentOnly)
        return ListPlaceholder::noProjectsInProgress;
    return ListPlaceholder::noProjects;
}

ProjectsBrowserView::SidebarWidths ProjectsBrowserView::sidebarWidths(int browserWidth)
{
    // The three values rise in order: the first is a sixth of the width but at least 260, the
    // second at least 310, the third at least 380 and 120 above the first. E.g. 1200 gives {260,
    // 310, 380}; 2400 gives {400, 400, 520}.
    const int minimum = std::max(browserWidth / 6, 260);
    return {minimum, std::max(minimum, 310), std::max(minimum + 120, 380)};
}

QString ProjectsBrowserView::filterToolTip(bool currentOnly)
{
    return currentOnly ? tr("Showing projects in progress") : tr("Filter projects");
}

QString ProjectsBrowserView::noSearchResultsTitle(const QString &searchText)
{
    // Long search texts are shortened for the title; the text itself is never interpreted.
    QString shown = searchText;
    // E.g. a 70-character search is shown as its first 59 characters plus "…", 60 in all.
    if (shown.size() > 60)
        shown = shown.left(59) + QStringLiteral("…");
    return tr("No Results for “%1”").arg(shown);
}

std::optional<Project> ProjectsBrowserView::selectedProject() const
{
    // Looks the ID up among the visible projects only, so a selected project hidden by the filter
    // yields nothing. The result is a copy, made by a linear scan.
    if (!m_selectedProjectID)
        return std::nullopt;
    for (const Project &project : m_visibleProjects) {
        if (project.id == *m_selectedProjectID)
            return project;
    }
    return std::nullopt;
}

ProjectView *ProjectsBrowserView::projectView() const
{
    return m_projectView;
}

QString ProjectsBrowserView::navigationTitle() const
{
    const std::optional<Project> project = selectedProject();
    // With nothing selected, the title falls back to the brand name.
    return project ? project->name : AppBrand::name;
}

std::optional<ProjectBrowserActions> ProjectsBrowserView::actions() const
{
    // Gives no actions while the content is inactive or a panel covers it, so callers offer no
    // commands then.
    if (!m_contentActive || m_presentedVideo || m_contactPresented)
        return std::nullopt;
    // Each closure holds a guarded pointer, so a closure kept after this view is destroyed does
    // nothing. The set is a snapshot; actionsChanged tells holders to fetch a new one.
    const QPointer<ProjectsBrowserView> self(const_cast<ProjectsBrowserView *>(this));
    ProjectBrowserActions actions;
    actions.contact = [self] {
        if (self)
            self->presentContact();
    };
    const std::optional<Project> project = selectedProject();
    if (project) {
        // watchDemo is offered only when the selected project has a video.
        if (const std::optional<ProjectVideo> video = project->video()) {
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
    // Setting the same value returns at once, without signals.
    if (active == m_contentActive)
        return;
    m_contentActive = active;
    updateUpdateNotice();
    emit actionsChanged();
}

void ProjectsBrowserView::setVideoCache(VideoCaching *cache)
{
    // Only project views and overlays created after this call get the new cache; an existing
    // project view keeps the one it was given.
    m_videoCache = cache;
}

void ProjectsBrowserView::setSearchText(const QString &text)
{
    // This check ends the loop with the field: setText below re-enters through textChanged and
    // returns here, because m_searchText is already updated by then.
    if (text == m_searchText)
        return;
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    updateVisibleProjects();
    emit searchTextChanged(text);
}

void ProjectsBrowserView::setCurrentOnly(bool currentOnly)
{
    if (currentOnly == m_currentOnly)
        return;
    // The filter controls are updated before the list is refiltered.
    m_currentOnly = currentOnly;
    updateFilterControls();
    updateVisibleProjects();
    emit currentOnlyChanged(currentOnly);
    emit actionsChanged();
}

void ProjectsBrowserView::setSelectedProjectID(const std::optional<QUuid> &requested)
{
    // An ID with no row in the current list becomes none, so a project hidden by search or the
    // filter cannot be selected.
    std::optional<QUuid> id = requested;
    if (id && m_model->rowOf(*id) < 0)
        id.reset();
    // Even when the ID is unchanged, the list is resynced so it never shows a selection that
    // differs from the stored one.
    if (id == m_selectedProjectID) {
        syncListSelection();
        return;
    }
    m_selectedProjectID = id;
    syncListSelection();
    // A change of selection closes any demo.
    if (m_presentedVideo)
        dismissVideo();
    updateDetail();
    emit selectedProjectChanged();
    emit navigationTitleChanged(navigationTitle());
    emit actionsChanged();
}

void ProjectsBrowserView::updateVisibleProjects()
{
    m_filter.setProjects(m_viewModel ? m_viewModel->projects() : QList<Project>());
    const QList<Project> visible = m_filter.visibleProjects(m_currentOnly, m_searchText);
    // Taken from the old list, before m_visibleProjects changes, so a refreshed copy of the same
    // project can be told apart below.
    const std::optional<Project> before = selectedProject();
    if (visible != m_visibleProjects) {
        m_visibleProjects = visible;
        // A model reset can clear the list's selection; the flag keeps that from clearing
        // m_selectedProjectID.
        m_updatingListSelection = true;
        m_model->setProjects(visible);
        m_updatingListSelection = false;
    }

    // setSelectedProjectID then emits every selection signal itself, so the other branch emits
    // only for a changed copy.
    if (m_selectedProjectID && m_model->rowOf(*m_selectedProjectID) < 0) {
        // The selected project left the list: nothing is selected, and it stays so when it comes back.
        setSelectedProjectID(std::nullopt);
    } else {
        syncListSelection();
        if (selectedProject() != before) {
            // Same project, new data (a refresh changed it).
            updateDetail();
            emit navigationTitleChanged(navigationTitle());
            emit actionsChanged();
        }
    }
    m_sectionHeader->setText(m_currentOnly ? tr("In progress") : tr("Projects"));
    updatePlaceholder();
    updateSyncStatus();
}

void ProjectsBrowserView::syncListSelection()
{
    // -1 stands for no row, both for no selection and for an ID not in the model.
    const int row = m_selectedProjectID ? m_model->rowOf(*m_selectedProjectID) : -1;
    QItemSelectionModel *selection = m_list->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    // Returns when the list already matches, so the current index is not reset and the list does
    // not scroll.
    if ((row < 0 && selected.isEmpty()) || (selected.size() == 1 && selected.first().row() == row))
        return;
    m_updatingListSelection = true;
    if (row < 0) {
        selection->clearSelection();
    } else {
        const QModelIndex index = m_model->index(row);
        // ClearAndSelect makes the row both current and the only selected one; scrollTo brings it
        // into view.
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    }
    m_updatingListSelection = false;
}

void ProjectsBrowserView::updatePlaceholder()
{
    // Each fact counts as false when there is no view model.
    const bool loading = m_viewModel && m_viewModel->isLoading();
    const bool hasProjects = m_viewModel && !m_viewModel->projects().isEmpty();
    const bool hasError = m_viewModel && m_viewModel->errorMessage().has_value();
    m_placeholder = placeholderFor(m_visibleProjects.isEmpty(), loading, hasProjects, hasError, m_searchText,
                                   m_currentOnly);

    // The loading state has its own widget; every other case shares m_listPlaceholder with content
    // set per case.
    m_loadingPlaceholder->setVisible(m_placeholder == ListPlaceholder::loading);
    switch (m_placeholder) {
    case ListPlaceholder::none:
    case ListPlaceholder::loading:
        m_listPlaceholder->hide();
        return;
    case ListPlaceholder::noSearchResults:
        m_listPlaceholder->setContent(QStringLiteral("magnifyingglass"), noSearchResultsTitle(m_searchText),
                                      tr("Check the spelling or try a new search."));
        break;
    case ListPlaceholder::unavailable:
        m_listPlaceholder->setContent(
            QStringLiteral("wifi.exclamationmark"), tr("Projects unavailable"),
            tr("Check your connection. Projects will update automatically when you return to the app."));
        break;
    case ListPlaceholder::noProjectsInProgress:
        m_listPlaceholder->setContent(QStringLiteral("folder"), tr("No projects in progress"),
                                      tr("Turn off the filter to see all projects."));
        break;
    case ListPlaceholder::noProjects:
        m_listPlaceholder->setContent(QStringLiteral("folder"), tr("No projects yet"),
                                      tr("New projects will appear here."));
        break;
    }
    m_listPlaceholder->show();
}

void ProjectsBrowserView::updateSyncStatus()
{
    // Shown only when projects are on screen; with none, the list placeholder carries the loading
    // or error state instead.
    const bool show = m_viewModel && !m_viewModel->projects().isEmpty() &&
                      (m_viewModel->isLoading() || m_viewModel->errorMessage().has_value());
    m_syncStatus->setVisible(show);
}

void ProjectsBrowserView::updateDetail()
{
    const std::optional<Project> project = selectedProject();
    // The same project keeps its view and only gets the new data, which keeps the view's own
    // state.
    if (project && m_projectView && m_projectView->project().id == project->id) {
        m_projectView->setProject(*project);
    } else {
        if (m_projectView) {
            // Hidden at once so it leaves the screen now; deletion waits for the event loop.
            m_projectView->hide();
            m_projectView->deleteLater();
            m_projectView = nullptr;
        }
        if (project) {
            const QPointer<ProjectsBrowserView> self(this);
            m_projectView = new ProjectView(
                *project, m_presentedVideo.has_value(),
                [self](const ProjectVideo &video) {
                    if (self)
                        self->presentVideo(video);
                },
                m_videoCache, m_detailArea);
            m_projectView->setObjectName(QStringLiteral("projectView"));
            // Added after the placeholder, which is hidden below whenever a project is shown.
            m_detailLayout->addWidget(m_projectView);
        }
    }
    m_detailPlaceholder->setVisible(!project);
    if (m_projectView)
        m_projectView->show();
    m_titleLabel->setText(navigationTitle());
}

void ProjectsBrowserView::updateFilterControls()
{
    // Blocks toggled so that setChecked does not call setCurrentOnly again.
    const QSignalBlocker blocker(m_inProgressOnlyAction);
    m_inProgressOnlyAction->setChecked(m_currentOnly);
    m_filterButton->setToolTip(filterToolTip(m_currentOnly));
    m_filterButton->setIcon(m_currentOnly
                                ? symbolIcon(QStringLiteral("line.3.horizontal.decrease"), Foreground::accent)
                                : symbolIcon(QStringLiteral("line.3.horizontal.decrease")));
}

void ProjectsBrowserView::updateContentEnabled()
{
    // Disables the split view and every widget in it while either panel is shown.
    m_content->setEnabled(!m_presentedVideo && !m_contactPresented);
}

// --- Panels
// ----------------------------------------------------------------------------------------------------

void ProjectsBrowserView::presentContact()
{
    // Only one panel at a time; a second request while one is shown is ignored.
    if (m_contactPresented || m_presentedVideo)
        return;
    // Remembered so that dismissContact can give focus back.
    m_focusBeforeSheet = QApplication::focusWidget();
    m_contactPresented = true;
    auto *contact = new ContactView;
    contact->setObjectName(QStringLiteral("contactView"));
    auto *sheet = new SheetLayer(contact, this);
    connect(contact, &ContactView::dismissRequested, this, &ProjectsBrowserView::dismissContact);
    m_sheet = sheet;
    updateContentEnabled();
    sheet->relayout();
    sheet->show();
    // Raised so the sheet covers the content, which sits in this widget's layout.
    sheet->raise();
    if (m_overlay)
        m_overlay->raise();
    // Focus moves into the panel, so keys go to it rather than to the disabled content.
    contact->setFocus(Qt::OtherFocusReason);
    emit contactPresentedChanged(true);
    emit actionsChanged();
}

void ProjectsBrowserView::dismissContact()
{
    if (!m_contactPresented)
        return;
    m_contactPresented = false;
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    updateContentEnabled();
    // Content is re-enabled first, so the remembered widget can pass the enabled check; focus is
    // given back only if that widget is still enabled and visible.
    if (m_focusBeforeSheet && m_focusBeforeSheet->isEnabled() && m_focusBeforeSheet->isVisible())
        m_focusBeforeSheet->setFocus(Qt::OtherFocusReason);
    m_focusBeforeSheet = nullptr;
    emit contactPresentedChanged(false);
    emit actionsChanged();
}

void ProjectsBrowserView::presentVideo(const ProjectVideo &video)
{
    if (m_presentedVideo || m_contactPresented)
        return;
    // The demo's frame, in this view's coordinates, is read from the project view before anything
    // changes; with no project view it is none.
    const std::optional<QRectF> source = m_projectView ? m_projectView->demoSourceFrame(this) : std::nullopt;
    m_presentedVideo = video;
    updateContentEnabled();
    m_overlay = createDemoOverlay(video, source);
    if (m_overlay) {
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
    }
    // Tells the project view that its demo is now shown elsewhere.
    if (m_projectView)
        m_projectView->setDemoPresented(true);
    emit presentedVideoChanged();
    emit actionsChanged();
}

void ProjectsBrowserView::dismissVideo()
{
    if (!m_presentedVideo)
        return;
    m_presentedVideo.reset();
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    updateContentEnabled();
    if (m_projectView)
        m_projectView->setDemoPresented(false);
    emit presentedVideoChanged();
    emit actionsChanged();
}

void ProjectsBrowserView::updateUpdateNotice()
{
    std::optional<AppRelease> release;
    // A release is looked for only while the content is active and the store says a notice should
    // show.
    if (m_contentActive && m_appUpdates && m_appUpdates->shouldShowNotice())
        release = m_appUpdates->availableUpdate();
    // Nothing changes when the release is the same and a banner exists just when one is wanted; a
    // release whose banner could not be made is tried again on the next call.
    if (release == m_bannerRelease && (m_banner != nullptr) == release.has_value())
        return;
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    m_bannerRelease = release;
    if (release) {
        m_banner = createUpdateBanner(*release, m_content);
        if (m_banner) {
            m_banner->setObjectName(QStringLiteral("updateBanner"));
            // Added at the end of m_contentLayout, so the banner sits below the split view.
            m_contentLayout->addWidget(m_banner);
            m_banner->show();
        }
    }
}

// --- Layout and keys
// -------------------------------------------------------------------------------------------

void ProjectsBrowserView::applySidebarWidths()
{
    const SidebarWidths widths = sidebarWidths(width());
    m_sidebar->setMinimumWidth(widths.minimum);
    m_sidebar->setMaximumWidth(widths.maximum);
    // Minimum and maximum follow every resize, but the split is set only once, at the first time
    // the view is visible with a width, so a width the user drags is kept.
    if (!m_sidebarSized && width() > 0 && isVisible()) {
        m_sidebarSized = true;
        m_splitter->setSizes({widths.ideal, std::max(0, width() - widths.ideal)});
    }
}

void ProjectsBrowserView::layoutLayers()
{
    // m_sheet is only ever assigned a SheetLayer, in presentContact.
    if (auto *sheet = static_cast<SheetLayer *>(m_sheet.data()))
        sheet->relayout();
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

void ProjectsBrowserView::resizeEvent(QResizeEvent *event)
{
    // The layers sit in no layout, so they follow this widget's size here.
    QWidget::resizeEvent(event);
    applySidebarWidths();
    layoutLayers();
}

void ProjectsBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs only before the first sizing, that is on the first show; focus already inside this
    // view, other than in the search field, is left where it is.
    if (!m_sidebarSized) {
        // The keyboard starts in the sidebar's list, as in any sidebar.
        QWidget *focus = window()->focusWidget();
        if (!focus || focus == m_searchField || !isAncestorOf(focus))
            m_list->setFocus(Qt::OtherFocusReason);
    }
    // Sets m_sidebarSized when the view has a width, so later shows skip the focus step above.
    applySidebarWidths();
    layoutLayers();
}

bool ProjectsBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Down moves from the search field into the list. With no current row, row 0 is made
        // current; in single selection mode that also selects it, which selects the first project.
        if (key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
            m_list->setFocus(Qt::TabFocusReason);
            if (!m_list->currentIndex().isValid())
                m_list->setCurrentIndex(m_model->index(0));
            return true;
        }
        // Escape clears a non-empty search; with an empty field the key passes on.
        if (key->matches(QKeySequence::Cancel) && !m_searchField->text().isEmpty()) {
            m_searchField->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectsBrowserView::focusDetail()
{
    // With no project shown, the call does nothing.
    if (m_projectView)
        m_projectView->focusContent();
}

// --- Hook-ups to the demo overlay and the update notice
// ---------------------------------------------------------

QWidget *ProjectsBrowserView::createDemoOverlay(const ProjectVideo &video, std::optional<QRectF> sourceFrame)
{
    const QPointer<ProjectsBrowserView> self(this);
    // The overlay covers this whole view; a missing source frame is passed as a null rectangle.
    // Its dismiss callback is guarded, so it does nothing once this view is gone.
    auto *overlay = new ProjectVideoOverlay(
        video, sourceFrame.value_or(QRectF()), QSizeF(size()),
        [self] {
            if (self)
                self->dismissVideo();
        },
        this, m_videoCache);
    overlay->setObjectName(QStringLiteral("demoOverlay"));
    return overlay;
}

QWidget *ProjectsBrowserView::createUpdateBanner(const AppRelease &release, QWidget *parent)
{
    auto *banner = new AppUpdateBanner(m_appUpdates, release, parent);
    // The banner's request is forwarded as this view's own signal.
    connect(banner, &AppUpdateBanner::viewUpdateRequested, this, &ProjectsBrowserView::viewUpdateRequested);
    return banner;
}
