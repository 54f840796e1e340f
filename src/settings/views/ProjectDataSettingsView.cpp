/*
 * Builds the Project Data settings page from four SettingsGroups stacked in one vertical layout
 * (saved projects, updates, storage folders and status) and keeps its changing parts in step with
 * a ProjectViewModel. The constructor connects the model's lastUpdatedChanged, errorMessageChanged
 * and cacheWarningChanged signals to refresh, then calls refresh once so the page is right before
 * any signal arrives. refresh is the only code that rewrites the last-updated text and the status
 * labels; every other text is set once at construction. The model is held through a QPointer, so
 * once it is destroyed, or if none was given, refresh shows "Not yet updated" and hides the status
 * group.
 */
#include "settings/views/ProjectDataSettingsView.h"

#include "platform/LocalizedDate.h"
#include "projects/ProjectCache.h"
#include "projects/ProjectViewModel.h"
#include "settings/views/StorageFolderRow.h"
#include "style/Theme.h"
#include "video/ProjectVideoCache.h"
#include "widgets/SettingsDivider.h"
#include "widgets/SettingsGroup.h"
#include "widgets/SettingsRow.h"
#include "widgets/SymbolLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The trailing value of a settings row: right-aligned, secondary colour and plain text, so a '<'
// in the text is shown as is and never read as markup.
QLabel *secondaryValue(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::applyTextStyle(label, TextStyle::body, Foreground::secondary);
    return label;
}

} // namespace

// Asks each cache for its own default directory, so the rows name the folders the caches really
// use; the other constructor takes explicit folders instead.
ProjectDataSettingsView::Folders ProjectDataSettingsView::Folders::defaults()
{
    return {ProjectCache::defaultDirectory(), ProjectVideoCache::defaultDirectory()};
}

ProjectDataSettingsView::ProjectDataSettingsView(ProjectViewModel *viewModel, QWidget *parent)
    : ProjectDataSettingsView(viewModel, Folders::defaults(), parent)
{
}

ProjectDataSettingsView::ProjectDataSettingsView(ProjectViewModel *viewModel, const Folders &folders,
                                                 QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    // Saved projects.
    m_lastUpdated = secondaryValue(notYetUpdatedText(), QStringLiteral("lastUpdatedValue"));
    // A long localized date wraps inside the row instead of widening it.
    m_lastUpdated->setWordWrap(true);
    auto *saved = new SettingsGroup(tr("Saved projects"), this);
    saved->setObjectName(QStringLiteral("savedProjectsGroup"));
    saved->addItem(new SettingsRow(tr("Last updated"), tr("The last successful update from the website."),
                                   m_lastUpdated));
    saved->addItem(new SettingsDivider);
    saved->addItem(new SettingsRow(
        tr("Project storage"), tr("Projects are saved after each successful update for offline access."),
        secondaryValue(projectStorageText(), QStringLiteral("projectStorageValue"))));

    // Updates.
    auto *updates = new SettingsGroup(tr("Updates"), this);
    updates->setObjectName(QStringLiteral("projectUpdatesGroup"));
    updates->addItem(new SettingsRow(
        tr("Automatic refresh"),
        tr("Projects refresh automatically when you open or return to the app after 24 hours."),
        secondaryValue(tr("After 24 hours"), QStringLiteral("automaticRefreshValue"))));

    // Storage folders.
    m_projectDataRow = new StorageFolderRow(
        tr("Project data"), tr("The saved project list and its last update time."), folders.projectData,
        tr("The project data folder is created when projects are first downloaded automatically."));
    m_projectDataRow->setObjectName(QStringLiteral("projectDataFolderRow"));
    m_demoVideosRow = new StorageFolderRow(
        tr("Demo videos"), demoVideosDescription(), folders.demoVideos,
        tr("The video folder is created when a project demo finishes downloading. Open a project with a demo "
           "to "
           "prepare its video."));
    m_demoVideosRow->setObjectName(QStringLiteral("demoVideosFolderRow"));
    auto *storage = new SettingsGroup(tr("Storage folders"), this);
    storage->setObjectName(QStringLiteral("storageFoldersGroup"));
    storage->addItem(m_projectDataRow);
    storage->addItem(new SettingsDivider);
    storage->addItem(m_demoVideosRow);

    // Status: the view model's messages, verbatim.
    m_errorLabel = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), TextStyle::callout,
                                   Foreground::primary);
    m_errorLabel->setObjectName(QStringLiteral("projectErrorLabel"));
    m_errorLabel->setWordWrap(true);
    m_cacheWarningLabel = new SymbolLabel(QStringLiteral("externaldrive.badge.exclamationmark"), QString(),
                                          TextStyle::callout, Foreground::primary);
    m_cacheWarningLabel->setObjectName(QStringLiteral("cacheWarningLabel"));
    m_cacheWarningLabel->setWordWrap(true);
    auto *messages = new QWidget;
    messages->setObjectName(QStringLiteral("statusMessages"));
    auto *messageLayout = new QVBoxLayout(messages);
    messageLayout->setContentsMargins(20, 20, 20, 20);
    messageLayout->setSpacing(12);
    messageLayout->addWidget(m_errorLabel);
    messageLayout->addWidget(m_cacheWarningLabel);
    m_statusGroup = new SettingsGroup(tr("Status"), this);
    m_statusGroup->setObjectName(QStringLiteral("statusGroup"));
    m_statusGroup->addItem(messages);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    layout->addWidget(saved);
    layout->addWidget(updates);
    layout->addWidget(storage);
    layout->addWidget(m_statusGroup);
    layout->addStretch(1);

    // With no view model no connections are made, and the page stays at "Not yet updated" with the
    // status group hidden.
    if (m_viewModel) {
        connect(m_viewModel, &ProjectViewModel::lastUpdatedChanged, this, &ProjectDataSettingsView::refresh);
        connect(m_viewModel, &ProjectViewModel::errorMessageChanged, this, &ProjectDataSettingsView::refresh);
        connect(m_viewModel, &ProjectViewModel::cacheWarningChanged, this, &ProjectDataSettingsView::refresh);
    }
    // Fills the page from the model's current state; the connections above only cover later
    // changes.
    refresh();
}

QString ProjectDataSettingsView::notYetUpdatedText()
{
    return tr("Not yet updated");
}

QString ProjectDataSettingsView::projectStorageText(DesktopPlatform platform)
{
    // The platform defaults to the native one (see the header), so callers can ask for either
    // wording.
    return platform == DesktopPlatform::macOS ? tr("On this Mac") : tr("On this computer");
}

QString ProjectDataSettingsView::demoVideosDescription(DesktopPlatform platform)
{
    // macOS purges a caches folder when the disk runs low; a free desktop's cache folder is left alone, and
    // the video cache trims itself.
    return platform == DesktopPlatform::macOS
               ? tr("Downloaded recordings. macOS may clear this cache to free up space.")
               : tr("Downloaded recordings. The app keeps this cache small, and deleting it is safe.");
}

void ProjectDataSettingsView::refresh()
{
    // Falls back to std::nullopt when the QPointer is null, which shows the "not yet updated"
    // text.
    const auto lastUpdated = m_viewModel ? m_viewModel->lastUpdated() : std::nullopt;
    m_lastUpdated->setText(lastUpdated ? abbreviatedDateShortTime(*lastUpdated) : notYetUpdatedText());

    const auto error = m_viewModel ? m_viewModel->errorMessage() : std::nullopt;
    const auto warning = m_viewModel ? m_viewModel->cacheWarning() : std::nullopt;
    // A message that is present but empty counts as none, so an empty QString hides its label just
    // as std::nullopt does.
    const bool hasError = error && !error->isEmpty();
    const bool hasWarning = warning && !warning->isEmpty();
    m_errorLabel->setText(hasError ? *error : QString());
    // Each label is shown only with its own text; for example an error with no cache warning shows
    // the error label alone inside the status group.
    m_errorLabel->setVisible(hasError);
    m_cacheWarningLabel->setText(hasWarning ? *warning : QString());
    m_cacheWarningLabel->setVisible(hasWarning);
    // The whole status group disappears when neither message is shown, so an empty "Status"
    // heading never appears.
    m_statusGroup->setVisible(hasError || hasWarning);
}
