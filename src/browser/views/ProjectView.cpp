/*
 * Shows one project's page in a vertical scroll area: a header with a folder symbol, the name, an
 * optional Watch Demo button and an in-progress badge, then technologies when there are any, an
 * overview, and Open Project when there is a website. build makes all of the content anew on each
 * call and swaps it in, keeping the scroll offset and carrying focus to the matching control. From
 * the first show on, startPreparation asks the video cache to prepare the demo for each project,
 * through m_preparation.
 */
#include "browser/views/ProjectView.h"

#include "browser/ProjectRowText.h"
#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "video/VideoCaching.h"
#include "widgets/AdaptiveGridLayout.h"
#include "widgets/GroupBoxView.h"
#include "widgets/ReadableColumnLayout.h"
#include "widgets/SymbolImage.h"
#include "widgets/SymbolLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Waits for the cache to have the demo; the outcome, failures and cancellation included, is dropped:
// the player asks the cache again when the demo is opened.
QCoro::Task<void> prepareDemo(VideoCaching *cache, QUrl source, std::stop_token token)
{
    // The URL is taken by value, so the coroutine frame keeps its own copy across the suspension.
    co_await cache->prepare(source, false, token);
}

QLabel *dataLabel(const QString &text, TextStyle style, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text shows markup in project data as typed. Word wrap with height-for-width lets the
    // label grow taller as the column narrows.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(Theme::font(style, weight));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    Theme::applyForeground(label, Foreground::primary);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

ProjectView::ProjectView(const Project &project, bool isDemoPresented, ShowVideo onShowVideo,
                         BrowserServices services, QWidget *parent)
    : QWidget(parent), m_project(project), m_isDemoPresented(isDemoPresented),
      m_onShowVideo(std::move(onShowVideo)), m_services(std::move(services))
{
    Theme::applySurface(this, Surface::window);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("projectScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and with no horizontal bar, text wraps instead of
    // scrolling sideways. The unfilled viewport lets the window surface show through.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setFocusPolicy(Qt::StrongFocus);
    m_scrollArea->viewport()->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    // build runs last, once the scroll area it fills exists.
    build();
}

ProjectView::~ProjectView() = default;

QString ProjectView::watchDemoTitle()
{
    return tr("Watch Demo");
}

QString ProjectView::watchDemoAccessibleName(const ProjectVideo &video)
{
    // The translated prefix and the video's title are joined, so the button's accessible name
    // names the video.
    return tr("Watch ") + video.title;
}

QString ProjectView::watchDemoToolTip()
{
    return tr("Play this project’s video demo");
}

QString ProjectView::moreTechnologiesText(int count)
{
    // %Ln is replaced by count, and count selects the plural form a translation provides.
    return tr("+ %Ln more", nullptr, count);
}

QString ProjectView::openProjectToolTip(const QUrl &url)
{
    // The host in its ASCII (punycode) form: a look-alike name in another script never reads as the
    // familiar one.
    return tr("Open %1 in your browser").arg(url.host(QUrl::EncodeUnicode));
}

void ProjectView::build()
{
    const std::optional<ProjectVideo> video = m_project.video(m_services.websiteOrigin);
    const std::optional<QUrl> website = m_project.websiteURL();
    qsizetype moreTechnologies = 0;
    // The count of items left out of the returned list is written into moreTechnologies and feeds
    // the "+ n more" cell.
    const QStringList technologies = m_project.techStackItems(shownTechnologyCount, &moreTechnologies);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("projectContent"));
    content->setAutoFillBackground(false);
    auto *column = new QWidget(content);
    QSizePolicy columnPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    columnPolicy.setHeightForWidth(true);
    column->setSizePolicy(columnPolicy);
    auto *outer = new ReadableColumnLayout(1040, Qt::AlignHCenter, content);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addWidget(column);

    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(28);

    // Header: the folder, the name with "Watch Demo", the in-progress badge.
    auto *header = new QVBoxLayout;
    header->setSpacing(12);
    // The folder symbol is 1.05 times the large title's line height, rounded: 41 gives 43.
    const int folderSide = int(std::lround(QFontMetrics(Theme::font(TextStyle::largeTitle)).height() * 1.05));
    auto *folder = new SymbolImage(QStringLiteral("folder.fill"), folderSide, Foreground::accent, column);
    folder->setObjectName(QStringLiteral("projectFolderSymbol"));
    header->addWidget(folder, 0, Qt::AlignLeft);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(16);
    const QString shownName = ProjectRowText::shownName(m_project.name);
    auto *name = dataLabel(shownName, TextStyle::largeTitle, QFont::Bold, column);
    name->setObjectName(QStringLiteral("projectName"));
    name->setAccessibleName(shownName);
    titleRow->addWidget(name, 1, Qt::AlignVCenter);
    // Reset before rebuilding, because the previous button belongs to content that is about to be
    // replaced; a build without a video leaves it null.
    m_demoButton = nullptr;
    if (video) {
        auto *demo =
            new QPushButton(symbolIcon(QStringLiteral("play.circle.fill")), watchDemoTitle(), column);
        demo->setObjectName(QStringLiteral("watchDemoButton"));
        appButtonStyle(demo, AppButtonStyle::primary);
        demo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        demo->setAccessibleName(watchDemoAccessibleName(*video));
        demo->setToolTip(watchDemoToolTip());
        demo->setFocusPolicy(Qt::StrongFocus);
        // Capturing a copy ties the button to the video of the project as built, not to a later
        // project.
        const ProjectVideo shown = *video;
        connect(demo, &QPushButton::clicked, this, [this, shown] {
            // The callback may be empty, in which case a click does nothing.
            if (m_onShowVideo)
                m_onShowVideo(shown);
        });
        titleRow->addWidget(demo, 0, Qt::AlignVCenter);
        m_demoButton = demo;
    }
    header->addLayout(titleRow);
    if (m_project.isCurrent) {
        auto *badge = new SymbolLabel(QStringLiteral("hammer"), tr("In progress"), TextStyle::subheadline,
                                      Foreground::secondary, column);
        badge->setObjectName(QStringLiteral("inProgressBadge"));
        header->addWidget(badge, 0, Qt::AlignLeft);
    }
    stack->addLayout(header);

    // Technologies: an adaptive grid, one cell per item in order, the first shownTechnologyCount of
    // them and then one cell that counts the rest.
    if (!technologies.isEmpty()) {
        auto *box = new GroupBoxView(QStringLiteral("wrench.and.screwdriver"), tr("Technologies"), column);
        box->setObjectName(QStringLiteral("technologiesBox"));
        auto *grid = new QWidget(box->card());
        grid->setObjectName(QStringLiteral("technologiesGrid"));
        auto *gridLayout = new AdaptiveGridLayout(130, 8, 12, grid);
        gridLayout->setContentsMargins(8, 8, 8, 8);
        for (const QString &technology : technologies) {
            auto *item = new SymbolLabel(QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                         ProjectRowText::shownName(technology), TextStyle::callout,
                                         Foreground::primary, grid);
            item->setObjectName(QStringLiteral("technologyItem"));
            item->setWordWrap(true);
            gridLayout->addWidget(item);
        }
        if (moreTechnologies > 0) {
            // Clamped to INT_MAX because tr takes the count as an int.
            auto *more =
                new QLabel(moreTechnologiesText(int(std::min<qsizetype>(moreTechnologies, INT_MAX))), grid);
            more->setObjectName(QStringLiteral("moreTechnologies"));
            more->setTextFormat(Qt::PlainText);
            more->setFont(Theme::font(TextStyle::callout));
            Theme::applyForeground(more, Foreground::secondary);
            gridLayout->addWidget(more);
        }
        box->contentLayout()->addWidget(grid);
        stack->addWidget(box);
    }

    // Overview: always shown, also for an empty summary.
    auto *overview = new GroupBoxView(QStringLiteral("text.alignleft"), tr("Overview"), column);
    overview->setObjectName(QStringLiteral("overviewBox"));
    auto *summaryFrame = new QWidget(overview->card());
    auto *summaryLayout = new ReadableColumnLayout(760, Qt::AlignLeft, summaryFrame);
    summaryLayout->setContentsMargins(8, 8, 8, 8);
    auto *summary = dataLabel(ProjectRowText::shownSummary(m_project.summary), TextStyle::body, QFont::Normal,
                              summaryFrame);
    summary->setObjectName(QStringLiteral("projectSummary"));
    summaryLayout->addWidget(summary);
    overview->contentLayout()->addWidget(summaryFrame);
    stack->addWidget(overview);

    // The project's own website.
    m_openButton = nullptr;
    if (website) {
        auto *open =
            new QPushButton(symbolIcon(QStringLiteral("arrow.up.right")), tr("Open Project"), column);
        open->setObjectName(QStringLiteral("openProjectButton"));
        // Open Project is the primary button only when there is no Watch Demo button.
        appButtonStyle(open, video ? AppButtonStyle::secondary : AppButtonStyle::primary);
        open->setToolTip(openProjectToolTip(*website));
        open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QUrl url = *website;
        connect(open, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
        stack->addWidget(open, 0, Qt::AlignLeft);
        m_openButton = open;
    }

    // The old offset is read before the content is replaced. On the first build there is no
    // content yet, so the page starts at the top.
    const int scroll = m_content ? m_scrollArea->verticalScrollBar()->value() : 0;
    // A rebuild (the project changed under a refresh) replaces every control; focus inside the old
    // content moves to the control of the same name in the new one, or to the content when that
    // control is gone, so a keyboard or screen-reader user stays where they were.
    const QWidget *focused = window()->focusWidget();
    const bool hadFocus = focused && m_content && m_content->isAncestorOf(focused);
    const QString focusedName = hadFocus ? focused->objectName() : QString();
    // The old content leaves the scroll area now, and deleteLater deletes it on a later turn of
    // the event loop.
    if (QWidget *old = m_scrollArea->takeWidget())
        old->deleteLater();
    m_scrollArea->setWidget(content);
    m_content = content;
    m_scrollArea->verticalScrollBar()->setValue(scroll);
    if (hadFocus) {
        // Controls are matched by object name, so for a name several controls share, such as
        // technologyItem, focus goes to whichever one findChild returns. When nothing of that name
        // can take focus, focusContent decides.
        QWidget *same = focusedName.isEmpty() ? nullptr : content->findChild<QWidget *>(focusedName);
        if (same && same->focusPolicy() != Qt::NoFocus)
            same->setFocus(Qt::OtherFocusReason);
        else
            focusContent();
    }
}

void ProjectView::setProject(const Project &project)
{
    // An equal project rebuilds nothing and restarts no preparation.
    if (project == m_project)
        return;
    m_project = project;
    build();
    // Preparation waits for the first show; after that, each new project starts it again.
    if (m_shown)
        startPreparation();
}

void ProjectView::setDemoPresented(bool presented)
{
    const bool wasPresented = m_isDemoPresented;
    m_isDemoPresented = presented;
    // Focus moves only on the change from presented to not presented, and only when the project
    // has a demo button.
    if (wasPresented && !presented && m_demoButton) {
        // The overlay that "Watch Demo" opened has closed: give the button back its focus.
        m_demoButton->setFocus(Qt::OtherFocusReason);
    }
}

std::optional<QRectF> ProjectView::demoSourceFrame(const QWidget *space) const
{
    // There is no frame without a visible button or a widget to map into.
    if (!m_demoButton || !space || !m_demoButton->isVisible())
        return std::nullopt;
    QPointF origin;
    // Within the same widget tree mapTo is used; otherwise the point is mapped through global
    // coordinates.
    if (space == m_demoButton || space->isAncestorOf(m_demoButton))
        origin = m_demoButton->mapTo(space, QPointF(0, 0));
    else
        origin = space->mapFromGlobal(m_demoButton->mapToGlobal(QPointF(0, 0)));
    return QRectF(origin, QSizeF(m_demoButton->size()));
}

void ProjectView::focusContent()
{
    // Focus goes to the first control present: Watch Demo, then Open Project, then the scroll
    // area, which takes strong focus.
    if (m_demoButton)
        m_demoButton->setFocus(Qt::OtherFocusReason);
    else if (m_openButton)
        m_openButton->setFocus(Qt::OtherFocusReason);
    else
        m_scrollArea->setFocus(Qt::OtherFocusReason);
}

void ProjectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts preparation, so showing the view again after a hide does not
    // restart it.
    if (!m_shown) {
        m_shown = true;
        startPreparation();
    }
}

void ProjectView::startPreparation()
{
    const std::optional<ProjectVideo> video = m_project.video(m_services.websiteOrigin);
    VideoCaching *cache = m_services.videoCache;
    // Without a video or a cache, any preparation still running is stopped.
    if (!video || !cache) {
        m_preparation.stop();
        return;
    }
    const QUrl source = video->url;
    // start is given the source URL as a QVariant and a function that makes the task from a stop
    // token.
    m_preparation.start(QVariant(source),
                        [cache, source](std::stop_token token) { return prepareDemo(cache, source, token); });
}
