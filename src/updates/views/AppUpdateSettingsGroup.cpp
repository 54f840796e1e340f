/*
 * Builds two rows from the update store and keeps them current by re-reading it in refresh(), once
 * at construction and again on every stateChanged. The version row shows the running version and
 * build beside the check button. The status row shows the store's status text with at most one of
 * three controls. The check button only emits a signal, and the view button goes through the
 * host's OpenWindow callback. A missing store is tolerated everywhere, leaving empty text and a
 * hidden control.
 */
#include "updates/views/AppUpdateSettingsGroup.h"

#include "platform/LocalizedDate.h"
#include "platform/WindowIdentifier.h"
#include "style/AppButtonStyle.h"
#include "style/Theme.h"
#include "updates/AppUpdateStore.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/SettingsDivider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

AppUpdateSettingsGroup::AppUpdateSettingsGroup(AppUpdateStore *store, OpenWindow openWindow, QWidget *parent)
    : SettingsGroup(tr("App updates"), parent), m_store(store), m_openWindow(std::move(openWindow))
{
    m_checkButton = new QPushButton(tr("Check for Updates…"));
    m_checkButton->setObjectName(QStringLiteral("settingsCheckForUpdatesButton"));
    appButtonStyle(m_checkButton, AppButtonStyle::secondary);
    // Only forwarded as a signal, so nothing happens unless the host connects to it.
    connect(m_checkButton, &QPushButton::clicked, this, &AppUpdateSettingsGroup::checkForUpdatesRequested);
    m_versionRow = new SettingsRow(
        QString(), tr("Checks for new versions once a day while the app is active."), m_checkButton);
    m_versionRow->setObjectName(QStringLiteral("appVersionRow"));

    // The status row's control: one of a spinner, "View Update" or the last check's date.
    auto *control = new QWidget;
    control->setObjectName(QStringLiteral("updateStatusControl"));
    // The three status controls are children of one container, so refresh() can hide the whole
    // control when none applies.
    m_indicator = new ActivityIndicator(ActivityIndicator::Size::small, control);
    m_indicator->setObjectName(QStringLiteral("settingsUpdateIndicator"));
    m_indicator->setAccessibleName(tr("Checking for updates"));
    m_viewButton = new QPushButton(tr("View Update"), control);
    m_viewButton->setObjectName(QStringLiteral("settingsViewUpdateButton"));
    appButtonStyle(m_viewButton, AppButtonStyle::secondary);
    connect(m_viewButton, &QPushButton::clicked, this, &AppUpdateSettingsGroup::openUpdates);
    m_lastChecked = new QLabel(control);
    m_lastChecked->setObjectName(QStringLiteral("settingsLastCheckedLabel"));
    m_lastChecked->setTextFormat(Qt::PlainText);
    Theme::applyTextStyle(m_lastChecked, TextStyle::callout, Foreground::secondary);
    auto *controlLayout = new QHBoxLayout(control);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    controlLayout->setSpacing(0);
    controlLayout->addWidget(m_indicator, 0, Qt::AlignVCenter);
    controlLayout->addWidget(m_viewButton, 0, Qt::AlignVCenter);
    controlLayout->addWidget(m_lastChecked, 0, Qt::AlignVCenter);
    m_statusRow = new SettingsRow(tr("Update status"), QString(), control);
    m_statusRow->setObjectName(QStringLiteral("updateStatusRow"));

    addItem(m_versionRow);
    addItem(new SettingsDivider);
    addItem(m_statusRow);

    if (m_store)
        connect(m_store, &AppUpdateStore::stateChanged, this, &AppUpdateSettingsGroup::refresh);
    // Fills the rows before any stateChanged arrives; without it they stay blank until the store
    // first changes.
    refresh();
}

void AppUpdateSettingsGroup::openUpdates()
{
    // An empty callback makes "View Update" do nothing.
    if (m_openWindow)
        m_openWindow(WindowIdentifier::updates);
}

void AppUpdateSettingsGroup::refresh()
{
    // QPointer reads null once the store is destroyed, so each value falls back to idle, nothing
    // available and never checked.
    const bool checking = m_store && m_store->isChecking();
    const bool available = m_store && m_store->availableUpdate().has_value();
    const auto lastChecked = m_store ? m_store->lastCheckedAt() : std::nullopt;

    // For version "2.1" and build 340 the title is "Version 2.1 (340)"; with no store it reads
    // "Version  (0)".
    m_versionRow->setTitle(tr("Version %1 (%2)")
                               .arg(m_store ? m_store->currentVersion() : QString())
                               .arg(m_store ? m_store->currentBuild() : 0));
    m_checkButton->setEnabled(!checking);

    m_statusRow->setDescription(m_store ? m_store->statusText() : QString());
    // The controls are exclusive, in priority order: checking hides the other two, an available
    // update hides the date, and the date shows only when neither applies and a check time is
    // known.
    m_indicator->setVisible(checking);
    m_viewButton->setVisible(!checking && available);
    const bool showsDate = !checking && !available && lastChecked.has_value();
    m_lastChecked->setText(showsDate ? monthDayHourMinute(*lastChecked) : QString());
    m_lastChecked->setVisible(showsDate);
    // Hiding the container when none of its children is visible keeps the row from reserving an
    // empty slot.
    m_statusRow->control()->setVisible(checking || available || showsDate);
}
