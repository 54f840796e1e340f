/*
 * Lays out the update window and re-derives every text, visibility and the window size in
 * refresh(), called at construction and on each stateChanged of the store. Checks run through
 * m_checkTask under a key from an incrementing counter. A non-spontaneous show or "Check Again"
 * starts a run, and a non-spontaneous hide stops it. "Download Update" passes the available
 * release's absolute address to a replaceable open callback. Static helpers choose the heading and
 * the install text from the store's state and the release feed alone.
 */
#include "updates/views/AppUpdatesView.h"

#include "style/AppBrand.h"
#include "style/AppButtonStyle.h"
#include "style/GeneratedAssetSymbols.h"
#include "style/Theme.h"
#include "updates/AppUpdateStore.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/BusyLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Margin on all four sides of the main layout; refresh() subtracts it twice from fixedWidth to get
// the width the notes wrap at.
constexpr int padding = 28;
// Notes taller than this scroll inside their area instead of growing the window.
constexpr int notesMaximumHeight = 140;

// Plain text keeps store and feed strings from being interpreted as rich text.
QLabel *textLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Takes the store by QPointer, so a store destroyed before the coroutine runs makes it finish
// without checking.
QCoro::Task<void> runManualCheck(QPointer<AppUpdateStore> store, std::stop_token token)
{
    if (store)
        co_await store->checkForUpdates(true, token);
}

} // namespace

AppUpdatesView::AppUpdatesView(AppUpdateStore *store, QWidget *parent)
    : QWidget(parent), m_store(store),
      m_openURL([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setFixedWidth(fixedWidth);
    Theme::applySurface(this, Surface::window);

    // Header: the application icon, the heading and the running version.
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("updateIcon"));
    // Rendered at the widget's device pixel ratio so the 64×64 icon stays sharp on high-density
    // screens.
    icon->setPixmap(assetPixmap(GeneratedAssetSymbols::favicon, QSize(64, 64), devicePixelRatioF()));
    icon->setFixedSize(64, 64);
    m_title = textLabel(QStringLiteral("updateTitle"), this);
    m_title->setFont(Theme::font(TextStyle::title2, QFont::Bold));
    Theme::applyForeground(m_title, Foreground::primary);
    markAccessibleHeading(m_title);
    m_version = textLabel(QStringLiteral("updateVersion"), this);
    Theme::applyTextStyle(m_version, TextStyle::body, Foreground::secondary);
    auto *names = new QVBoxLayout;
    names->setSpacing(5);
    names->addWidget(m_title);
    names->addWidget(m_version);
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addLayout(names, 1);

    // Status: a spinner while checking, otherwise the store's status line.
    m_checkingRow = new BusyLabel(checkingText(), BusyLabel::Arrangement::beside, 12, this);
    m_checkingRow->setObjectName(QStringLiteral("updateCheckingRow"));
    m_checkingRow->indicator()->setAccessibleName(tr("Checking for updates"));
    QLabel *checking = m_checkingRow->label();
    checking->setObjectName(QStringLiteral("updateCheckingLabel"));
    checking->setWordWrap(true);
    checking->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Theme::applyTextStyle(checking, TextStyle::body, Foreground::secondary);

    m_status = textLabel(QStringLiteral("updateStatus"), this);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Theme::applyTextStyle(m_status, TextStyle::body, Foreground::primary);

    // The release notes (data from the feed): plain, selectable, scrolling beyond 140 high.
    m_notes = textLabel(QStringLiteral("updateReleaseNotes"), nullptr);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Theme::applyTextStyle(m_notes, TextStyle::body, Foreground::primary);
    m_notesArea = new QScrollArea(this);
    m_notesArea->setObjectName(QStringLiteral("updateReleaseNotesArea"));
    m_notesArea->setFrameShape(QFrame::NoFrame);
    m_notesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notesArea->setWidgetResizable(true);
    m_notesArea->setWidget(m_notes);
    // Background filling is turned off on the area, its viewport and the label so the window
    // surface shows through the notes.
    m_notesArea->setAutoFillBackground(false);
    m_notesArea->viewport()->setAutoFillBackground(false);
    m_notes->setAutoFillBackground(false);
    // Fixed vertical policy because refresh() sets the exact height from the notes' length.
    m_notesArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_notesArea->setAccessibleName(tr("Release notes"));

    m_instruction = textLabel(QStringLiteral("updateInstruction"), this);
    m_instruction->setText(installInstruction(m_store->releaseFeed()));
    Theme::applyTextStyle(m_instruction, TextStyle::callout, Foreground::secondary);

    // Buttons: "Download Update" or "Check Again", then "Done".
    m_download = new QPushButton(tr("Download Update"), this);
    m_download->setObjectName(QStringLiteral("download-app-update"));
    appButtonStyle(m_download, AppButtonStyle::primary);
    connect(m_download, &QPushButton::clicked, this, &AppUpdatesView::downloadUpdate);

    m_checkAgain = new QPushButton(tr("Check Again"), this);
    m_checkAgain->setObjectName(QStringLiteral("checkAgainButton"));
    appButtonStyle(m_checkAgain, AppButtonStyle::secondary);
    connect(m_checkAgain, &QPushButton::clicked, this, &AppUpdatesView::checkForUpdates);

    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("updateDoneButton"));
    appButtonStyle(m_done, AppButtonStyle::secondary);
    connect(m_done, &QPushButton::clicked, this, &AppUpdatesView::done);
    // Escape clicks "Done" anywhere in the window, so it takes the same path, including
    // closeRequested.
    auto *cancel = new QShortcut(QKeySequence::Cancel, this);
    cancel->setObjectName(QStringLiteral("updateCancelShortcut"));
    cancel->setContext(Qt::WindowShortcut);
    connect(cancel, &QShortcut::activated, m_done, &QPushButton::click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_download);
    buttons->addWidget(m_checkAgain);
    buttons->addStretch(1);
    buttons->addWidget(m_done);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(22);
    layout->addLayout(header);
    layout->addWidget(m_checkingRow);
    layout->addWidget(m_status);
    layout->addWidget(m_notesArea);
    layout->addWidget(m_instruction);
    layout->addLayout(buttons);

    if (m_store)
        connect(m_store, &AppUpdateStore::stateChanged, this, &AppUpdatesView::refresh);
    // Fills every label before the first stateChanged and sets the initial fixed size.
    refresh();
}

AppUpdatesView::~AppUpdatesView() = default;

void AppUpdatesView::setOpenURL(OpenURL openURL)
{
    // An empty callback is ignored, so m_openURL always holds a callable and downloadUpdate calls
    // it without a test.
    if (openURL)
        m_openURL = std::move(openURL);
}

QString AppUpdatesView::title(const AppUpdateStore &store)
{
    // Order matters: a running check outranks an earlier error or result, and "up to date" is
    // reached only when a check time exists and no error, update or incompatible update is
    // recorded.
    if (store.isChecking())
        return tr("Checking for updates…");
    if (store.errorMessage())
        return tr("Couldn’t check for updates");
    if (store.availableUpdate())
        return tr("An update is available");
    if (store.incompatibleUpdate())
        return tr("A newer macOS version is needed");
    if (!store.lastCheckedAt())
        return tr("Software Update");
    return tr("You’re up to date");
}

QString AppUpdatesView::checkingText()
{
    return tr("Checking Velmora’s website for a new release.");
}

QString AppUpdatesView::installInstruction(const ReleaseFeed &feed)
{
    // Any feed other than the Linux one gets the disk-image text.
    if (feed == ReleaseFeed::forLinux())
        return tr("Download the package, install it with your package manager, then restart the app.");
    return tr("Download the DMG, quit the app, then drag the new copy into Applications and choose Replace.");
}

QSize AppUpdatesView::sizeHint() const
{
    // The height is what heightForWidth gives at the fixed 500 width, so it grows with the wrapped
    // status and notes.
    return QSize(fixedWidth, heightForWidth(fixedWidth));
}

QSize AppUpdatesView::minimumSizeHint() const
{
    // Same as sizeHint, so a layout never squeezes the view below its content.
    return sizeHint();
}

void AppUpdatesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming on screen (not un-minimising, which the platform reports as a spontaneous show).
    if (!event->spontaneous())
        checkForUpdates();
}

void AppUpdatesView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide the application makes stops the run; minimising leaves the check going.
    if (!event->spontaneous())
        m_checkTask.stop();
}

void AppUpdatesView::checkForUpdates()
{
    if (!m_store)
        return;
    // A new key each time: the run still going is cancelled and another starts.
    m_checkTask.start(++m_checkRuns,
                      [store = m_store](std::stop_token token) { return runManualCheck(store, token); });
}

void AppUpdatesView::downloadUpdate()
{
    if (!m_store)
        return;
    // Reads the store at click time, so a release that vanished since the last refresh opens
    // nothing.
    const auto release = m_store->availableUpdate();
    if (!release)
        return;
    const QUrl address = release->downloadAddress();
    // A relative or malformed address is ignored, so the callback only ever sees an absolute URL.
    if (address.isValid() && !address.isRelative())
        m_openURL(address);
}

void AppUpdatesView::done()
{
    // The signal goes first so a host that embeds the view can close its own window; only a
    // top-level view closes itself.
    emit closeRequested();
    if (isWindow())
        close();
}

void AppUpdatesView::refresh()
{
    const bool checking = m_store && m_store->isChecking();
    const auto available = m_store ? m_store->availableUpdate() : std::nullopt;

    // With no store the heading falls back to the never-checked text.
    m_title->setText(m_store ? title(*m_store) : tr("Software Update"));
    // Example: version "2.1" and build 340 give the app name followed by "2.1 (340)"; with no
    // store, the name followed by " (0)".
    m_version->setText(tr("%1 %2 (%3)", "application name, version, build")
                           .arg(AppBrand::name, m_store ? m_store->currentVersion() : QString(),
                                QString::number(m_store ? m_store->currentBuild() : 0)));

    m_checkingRow->setVisible(checking);
    m_status->setVisible(!checking);
    m_status->setText(m_store ? m_store->statusText() : QString());

    // Download is offered only when an update is available and no check runs, so a new check hides
    // the notes, instruction and button even while an earlier update is still recorded.
    const bool offersDownload = available.has_value() && !checking;
    const QString notes = offersDownload ? available->releaseNotes.value_or(QString()) : QString();
    m_notes->setText(notes);
    // Missing or empty notes hide the whole area rather than leaving a blank gap.
    m_notesArea->setVisible(!notes.isEmpty());
    if (!notes.isEmpty()) {
        const int width = fixedWidth - 2 * padding;
        // Wrapped height at the content width, 500 − 2×28 = 444, capped at 140: notes needing 90
        // get 90, and notes needing 300 get 140 and scroll.
        m_notesArea->setFixedHeight(std::min(notesMaximumHeight, m_notes->heightForWidth(width)));
    }
    m_instruction->setVisible(offersDownload);

    m_download->setVisible(offersDownload);
    // "Check Again" takes the download button's place and is disabled, not hidden, while a check
    // runs.
    m_checkAgain->setVisible(!offersDownload);
    m_checkAgain->setEnabled(!checking);

    // The accessible name follows the heading so assistive tools announce the current state.
    setAccessibleName(m_title->text());
    updateGeometry();
    // Only a top-level view pins its own size; an embedded one relies on updateGeometry for the
    // host layout to pick up the new hint.
    if (isWindow())
        setFixedSize(sizeHint());
}
