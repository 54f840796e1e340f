/*
 * Builds the main window's content from two stacked layers. The outer layer holds the content and,
 * while launching, the launch view on top of it. The inner layer holds the current screen and,
 * during a switch, a ScreenTransition overlay. The first screen follows the onboarding flag, and
 * later flag changes call showScreen, which replaces the screen widget, grabs pictures of both
 * screens and plays the transition. finishLaunch clears the launch state, reveals the content and
 * fades the launch view out. updateContentState applies the launch state to whichever screen is
 * current.
 */
#include "app/views/RootView.h"

#include "app/views/AppLaunchView.h"
#include "app/views/OnboardingView.h"
#include "browser/views/ProjectsBrowserView.h"
#include "network/PortfolioLinks.h"
#include "platform/PersistentFlag.h"
#include "projects/ProjectViewModel.h"
#include "style/AppBrand.h"
#include "style/Theme.h"
#include "updates/AppUpdateStore.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QVariantAnimation>

// The switch between the two screens, drawn from pictures of both: the leaving screen as it was, the
// arriving one as it is laid out now. The browser is always drawn below onboarding. The real arriving
// screen is already in place underneath; this layer covers it (and takes its clicks) until the switch is
// over, then removes itself.
class ScreenTransition : public QWidget {
public:
    // `screen` chooses the motion a layer gets; `arriving` chooses whether it fades in or out.
    struct Layer {
        RootView::Screen screen;
        QPixmap picture;
        bool arriving;
    };

    ScreenTransition(QList<Layer> layers, bool reduceMotion, std::chrono::milliseconds duration,
                     QWidget *parent)
        : QWidget(parent), m_layers(std::move(layers)), m_reduceMotion(reduceMotion)
    {
        setObjectName(QStringLiteral("screenTransition"));
        // paintEvent fills the whole rectangle itself, so Qt does not need to clear the background
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_progress.setStartValue(0.0);
        m_progress.setEndValue(1.0);
        m_progress.setDuration(int(duration.count()));
        m_progress.setEasingCurve(easeInOutCurve());
        connect(&m_progress, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        // Deletes itself when done; RootView's QPointer then turns null and isSwitchingScreens
        // becomes false.
        connect(&m_progress, &QVariantAnimation::finished, this, &QObject::deleteLater);
    }

    void start() { m_progress.start(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), Theme::windowBackground(palette()));
        // Eased progress from 0 to 1.
        const qreal t = m_progress.currentValue().toReal();
        for (const Layer &layer : std::as_const(m_layers)) {
            painter.save();
            // The arriving layer fades in while the leaving one fades out. At t = 0.25 their
            // opacities are 0.25 and 0.75.
            painter.setOpacity(layer.arriving ? t : 1 - t);
            if (!m_reduceMotion) {
                // The browser's shift shrinks from 18 points at t = 0, to 9 at t = 0.5, to 0 at t
                // = 1.
                if (layer.screen == RootView::Screen::browser && layer.arriving)
                    painter.translate(RootView::browserEntryOffset * (1 - t), 0);
                if (layer.screen == RootView::Screen::onboarding && !layer.arriving) {
                    // The scale goes from 1 at t = 0, to 1.01 at t = 0.5, to 1.02 at t = 1.
                    const qreal scale = 1 + (RootView::onboardingExitScale - 1) * t;
                    const QPointF centre = QRectF(rect()).center();
                    // Translating to the centre and back makes the scaling grow from the middle,
                    // not from the top-left corner.
                    painter.translate(centre);
                    painter.scale(scale, scale);
                    painter.translate(-centre);
                }
            }
            // Layers are painted in list order, so later layers cover earlier ones.
            painter.drawPixmap(rect(), layer.picture);
            painter.restore();
        }
    }

    // Empty handlers keep the mouse events accepted, so they do not propagate to the parent.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}

private:
    QList<Layer> m_layers;
    bool m_reduceMotion;
    QVariantAnimation m_progress;
};

RootView::RootView(ProjectViewModel *projectViewModel, AppUpdateStore *appUpdates,
                   PersistentFlag *hasOnboarded, Binding<bool> showsLaunchAnimation, BrowserServices services,
                   QWidget *parent)
    : QWidget(parent), m_projectViewModel(projectViewModel), m_appUpdates(appUpdates),
      m_hasOnboarded(hasOnboarded), m_showsLaunchAnimation(std::move(showsLaunchAnimation)),
      m_services(std::move(services)), m_motion(m_services.motion)
{
    setObjectName(QStringLiteral("rootView"));
    setMinimumSize(minimumContentSize);
    Theme::applySurface(this, Surface::window);

    // StackAll keeps every child visible at once, with the current one on top; this lets the
    // launch view and the transition lie over what is beneath them.
    m_layers = new QStackedLayout(this);
    m_layers->setStackingMode(QStackedLayout::StackAll);
    m_layers->setContentsMargins(0, 0, 0, 0);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("rootContent"));
    m_contentLayers = new QStackedLayout(m_content);
    m_contentLayers->setStackingMode(QStackedLayout::StackAll);
    m_contentLayers->setContentsMargins(0, 0, 0, 0);
    m_layers->addWidget(m_content);

    // Read once from the binding; an empty getter counts as not launching.
    m_launching = m_showsLaunchAnimation.get && m_showsLaunchAnimation.get();
    // A null flag means onboarding is shown.
    m_screen = m_hasOnboarded && m_hasOnboarded->value() ? Screen::browser : Screen::onboarding;
    m_screenWidget = makeScreen(m_screen);
    m_contentLayers->addWidget(m_screenWidget);

    if (m_launching) {
        m_launchView = new AppLaunchView([this] { finishLaunch(); }, m_motion, this);
        m_layers->addWidget(m_launchView);
        // Puts the launch view above the content.
        m_layers->setCurrentWidget(m_launchView);
    }
    // Hides and disables the content while launching.
    updateContentState();

    // Without a flag the screen never changes after construction.
    if (m_hasOnboarded) {
        connect(m_hasOnboarded, &PersistentFlag::valueChanged, this,
                [this](bool onboarded) { showScreen(onboarded ? Screen::browser : Screen::onboarding); });
    }
}

RootView::~RootView() = default;

AppLaunchView *RootView::launchView() const
{
    return m_launchView;
}

OnboardingView *RootView::onboardingView() const
{
    // Returns null while the browser is shown, and after the screen widget is deleted.
    return qobject_cast<OnboardingView *>(m_screenWidget);
}

ProjectsBrowserView *RootView::browserView() const
{
    return qobject_cast<ProjectsBrowserView *>(m_screenWidget);
}

std::optional<ProjectBrowserActions> RootView::projectBrowserActions() const
{
    if (const ProjectsBrowserView *browser = browserView())
        return browser->actions();
    return std::nullopt;
}

QString RootView::navigationTitle() const
{
    if (const ProjectsBrowserView *browser = browserView())
        return browser->navigationTitle();
    return AppBrand::name;
}

QWidget *RootView::makeScreen(Screen screen)
{
    // The browser's three signals are re-emitted as RootView's own, so listeners connect once.
    if (screen == Screen::browser) {
        auto *browser = new ProjectsBrowserView(m_projectViewModel, m_appUpdates, m_services, m_content);
        connect(browser, &ProjectsBrowserView::actionsChanged, this, &RootView::projectBrowserActionsChanged);
        connect(browser, &ProjectsBrowserView::navigationTitleChanged, this,
                &RootView::navigationTitleChanged);
        connect(browser, &ProjectsBrowserView::viewUpdateRequested, this, &RootView::viewUpdateRequested);
        return browser;
    }
    // Onboarding animates only when not launching; finishLaunch turns it on later through
    // updateContentState.
    return new OnboardingView(
        !m_launching,
        [flag = m_hasOnboarded] {
            if (flag)
                flag->setValue(true);
        },
        m_motion, PortfolioLinks::on(m_services.websiteOrigin).website, m_content);
}

void RootView::showScreen(Screen screen)
{
    // Asking for the screen already shown does nothing.
    if (screen == m_screen && m_screenWidget)
        return;
    // A transition still running is removed at once; it would otherwise show pictures of screens
    // that are no longer current.
    if (m_transition) {
        m_contentLayers->removeWidget(m_transition);
        delete m_transition;
    }

    // Animates only when something visible is being replaced, and not beneath the launch
    // animation.
    const bool animate = isVisible() && !m_launching && m_screenWidget && m_screenWidget->isVisible();
    QList<ScreenTransition::Layer> layers;
    if (animate)
        layers.append({m_screen, m_screenWidget->grab(), false});

    QWidget *leaving = m_screenWidget;
    m_screen = screen;
    m_screenWidget = makeScreen(screen);
    m_contentLayers->addWidget(m_screenWidget);
    m_contentLayers->setCurrentWidget(m_screenWidget);
    if (leaving) {
        m_contentLayers->removeWidget(leaving);
        // Hidden at once but deleted later, since this call can come from the leaving screen's own
        // handler: onboarding's button sets the flag, which calls showScreen.
        leaving->hide();
        leaving->deleteLater();
    }
    updateContentState();

    if (animate) {
        // Lay the arriving screen out now, so that its picture shows it as it will be.
        m_contentLayers->activate();
        // Flushes pending layout requests, so nested layouts are sized before the grab.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layers.append({screen, m_screenWidget->grab(), true});
        // The browser is the lower layer, onboarding the upper one.
        std::sort(layers.begin(), layers.end(), [](const auto &a, const auto &b) {
            return a.screen == Screen::browser && b.screen == Screen::onboarding;
        });
        const bool reduceMotion = m_motion && m_motion->reduceMotion();
        auto *transition =
            new ScreenTransition(std::move(layers), reduceMotion,
                                 reduceMotion ? reducedSwitchDuration : switchDuration, m_content);
        m_transition = transition;
        m_contentLayers->addWidget(transition);
        m_contentLayers->setCurrentWidget(transition);
        transition->start();
    }

    // Emitted whether or not the switch animates; the bundle becomes empty when onboarding
    // arrives.
    emit screenChanged(screen);
    emit projectBrowserActionsChanged();
    emit navigationTitleChanged(navigationTitle());
}

void RootView::finishLaunch()
{
    // Extra calls after the first do nothing.
    if (!m_launching)
        return;
    m_launching = false;
    // The setter may be empty; then only this view's state changes.
    if (m_showsLaunchAnimation.set)
        m_showsLaunchAnimation.set(false);
    updateContentState();

    // The launch view fades out over the revealed content and lets clicks through meanwhile.
    if (AppLaunchView *launch = m_launchView) {
        launch->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *opacity = new QGraphicsOpacityEffect(launch);
        opacity->setOpacity(1);
        launch->setGraphicsEffect(opacity);
        auto *fade = new QPropertyAnimation(opacity, "opacity", launch);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(int(launchFadeDuration.count()));
        fade->setEasingCurve(easeOutCurve());
        // Once the fade ends the launch view is deleted, and m_launchView turns null.
        connect(fade, &QPropertyAnimation::finished, launch, &QObject::deleteLater);
        // The animation deletes itself when it stops; it is also parented to the launch view.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit launchAnimationFinished();
    // Lets the menu re-read the bundle now that the screen is active.
    emit projectBrowserActionsChanged();
}

void RootView::updateContentState()
{
    // Under the launch animation the screen is built but hidden (so that assistive technologies skip it),
    // disabled and told that it is not active.
    const bool covered = m_launching;
    m_content->setEnabled(!covered);
    m_content->setVisible(!covered);
    if (ProjectsBrowserView *browser = browserView())
        browser->setContentActive(!covered);
    if (OnboardingView *onboarding = onboardingView())
        onboarding->setAnimatesArtwork(!covered);
}
