/*
 * Builds the browser's right-hand column: a fixed-height toolbar holding an elided title, a filter
 * menu button and a contact button, then a divider, then a detail area that shows either a
 * placeholder or one ProjectView. The "current only" filter flag lives in BrowserState: the menu
 * action writes it there, and updateFilterControls mirrors it back whenever the state signals a
 * change. The owner calls showProject with the current selection; it reuses the existing view when
 * the project id is the same and replaces the view otherwise. Clicks on the contact button go out
 * as contactRequested.
 */
#include "browser/views/ProjectDetailColumn.h"

#include "browser/BrowserState.h"
#include "browser/views/ProjectView.h"
#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "widgets/ContentUnavailableView.h"
#include "widgets/Divider.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int toolbarHeight = 52;

// A one-line label that cuts its text with an ellipsis instead of growing.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // An ignored horizontal policy lets the layout give the label any width, so a long title
        // never widens the toolbar; paintEvent cuts the text to whatever width it gets.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        // Text wider than the contents rectangle is cut at the right and ends in an ellipsis; text
        // that fits is drawn unchanged.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown);
    }
};

} // namespace

ProjectDetailColumn::ProjectDetailColumn(BrowserState *state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("detailColumn"));
    Theme::applySurface(this, Surface::window);

    m_detailArea = new QWidget(this);
    m_detailArea->setObjectName(QStringLiteral("detailArea"));
    m_detailLayout = new QVBoxLayout(m_detailArea);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    // The placeholder stays in the layout the whole time; project views are added after it, and
    // showProject switches which of them is visible.
    m_placeholder = new ContentUnavailableView(
        QStringLiteral("folder"), tr("Explore my projects"),
        tr("Select a project in the sidebar to see its story and technologies."), m_detailArea);
    m_placeholder->setObjectName(QStringLiteral("detailPlaceholder"));
    m_placeholder->setSymbolAccented(true);
    m_detailLayout->addWidget(m_placeholder);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addWidget(m_detailArea, 1);
    setMinimumWidth(360);

    connect(m_state, &BrowserState::currentOnlyChanged, this, &ProjectDetailColumn::updateFilterControls);
    // Called once here so the action, tooltip and icon match the state before any change signal
    // arrives.
    updateFilterControls();
}

QWidget *ProjectDetailColumn::buildToolbar()
{
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("browserToolbar"));
    toolbar->setFixedHeight(toolbarHeight);
    m_titleLabel = new ElidedLabel(toolbar);
    m_titleLabel->setObjectName(QStringLiteral("navigationTitle"));
    Theme::applyTextStyle(m_titleLabel, TextStyle::headline);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_inProgressOnlyAction = new QAction(tr("In Progress Only"), this);
    m_inProgressOnlyAction->setObjectName(QStringLiteral("inProgressOnlyAction"));
    m_inProgressOnlyAction->setCheckable(true);
    // Checking the menu item writes the flag to the state; the state's currentOnlyChanged then
    // calls updateFilterControls, which blocks this signal while it sets the check mark.
    connect(m_inProgressOnlyAction, &QAction::toggled, m_state, &BrowserState::setCurrentOnly);
    auto *filterMenu = new QMenu(this);
    filterMenu->setObjectName(QStringLiteral("filterMenu"));
    filterMenu->addAction(m_inProgressOnlyAction);

    m_filterButton = new QToolButton(toolbar);
    m_filterButton->setObjectName(QStringLiteral("filterProjectsButton"));
    m_filterButton->setProperty("toolbarItemID", QStringLiteral("filter-projects"));
    m_filterButton->setText(tr("Filter Projects"));
    m_filterButton->setMenu(filterMenu);
    // With an instant popup, a click anywhere on the button opens the filter menu instead of
    // triggering an action of the button itself.
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    m_filterButton->setAccessibleName(tr("Filter Projects"));
    appButtonStyle(m_filterButton, AppButtonStyle::icon);

    auto *contactButton = new QToolButton(toolbar);
    contactButton->setObjectName(QStringLiteral("contactButton"));
    contactButton->setProperty("toolbarItemID", QStringLiteral("contact"));
    contactButton->setText(tr("Contact"));
    contactButton->setIcon(symbolIcon(QStringLiteral("bubble.left.and.bubble.right")));
    appButtonStyle(contactButton, AppButtonStyle::secondary);
    contactButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    contactButton->setToolTip(tr("Contact Velmora or share feedback"));
    // Signal-to-signal connection: the column only forwards the click, and its receiver presents
    // the contact panel.
    connect(contactButton, &QToolButton::clicked, this, &ProjectDetailColumn::contactRequested);

    auto *toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(20, 0, 14, 0);
    toolbarLayout->setSpacing(6);
    toolbarLayout->addWidget(m_titleLabel, 1);
    toolbarLayout->addWidget(m_filterButton);
    toolbarLayout->addWidget(contactButton);
    return toolbar;
}

QString ProjectDetailColumn::filterToolTip(bool currentOnly)
{
    return currentOnly ? tr("Showing projects in progress") : tr("Filter projects");
}

void ProjectDetailColumn::updateFilterControls()
{
    const bool currentOnly = m_state->currentOnly();
    // Blocking the action's signals keeps setChecked from emitting toggled, which would call
    // setCurrentOnly again while the state is already notifying.
    const QSignalBlocker blocker(m_inProgressOnlyAction);
    m_inProgressOnlyAction->setChecked(currentOnly);
    m_filterButton->setToolTip(filterToolTip(currentOnly));
    // While the filter is on, the icon is drawn in the accent colour, so the active filter can be
    // seen without opening the menu.
    m_filterButton->setIcon(currentOnly
                                ? symbolIcon(QStringLiteral("line.3.horizontal.decrease"), Foreground::accent)
                                : symbolIcon(QStringLiteral("line.3.horizontal.decrease")));
}

void ProjectDetailColumn::showProject(const std::optional<Project> &project, const QString &title,
                                      bool demoPresented,
                                      const std::function<void(const ProjectVideo &)> &onShowVideo,
                                      const BrowserServices &services)
{
    // Same id: the existing view is kept and only given the new project data, so the widget is not
    // rebuilt for an update of the selected project.
    if (project && m_projectView && m_projectView->project().id == project->id) {
        m_projectView->setProject(*project);
    } else {
        if (m_projectView) {
            m_projectView->hide();
            // Hidden first so it leaves the screen at once; deletion is deferred to the event
            // loop.
            m_projectView->deleteLater();
            m_projectView = nullptr;
        }
        if (project) {
            // A new view receives the demo flag, the callback it calls to show a video, and the
            // services; the same-id branch above does not pass these again.
            m_projectView = new ProjectView(*project, demoPresented, onShowVideo, services, m_detailArea);
            m_projectView->setObjectName(QStringLiteral("projectView"));
            m_detailLayout->addWidget(m_projectView);
        }
    }
    // The placeholder shows exactly when no project is given, and the title is set in both cases.
    m_placeholder->setVisible(!project);
    if (m_projectView)
        m_projectView->show();
    m_titleLabel->setText(title);
}
