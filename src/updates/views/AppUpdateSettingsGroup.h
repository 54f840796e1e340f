#pragma once

#include "widgets/SettingsGroup.h"
#include "widgets/SettingsRow.h"

#include <QPointer>
#include <QString>

#include <functional>

class ActivityIndicator;
class AppUpdateStore;
class QLabel;
class QPushButton;

// The "App updates" group of the settings window: the running version with "Check for Updates…", and the
// update status with, the first that applies, a spinner while checking, "View Update" while an update is
// available, or the date of the last successful check. It reads the store and starts no check of its own:
// "Check for Updates…" asks for a manual check in the software update window (checkForUpdatesRequested),
// which whoever hosts the group answers by opening that window and checking there.
class AppUpdateSettingsGroup : public SettingsGroup {
    Q_OBJECT

public:
    // Opens a window by its identifier ("duvazuda-updates").
    using OpenWindow = std::function<void(const QString &identifier)>;

    AppUpdateSettingsGroup(AppUpdateStore *store, OpenWindow openWindow, QWidget *parent = nullptr);

    SettingsRow *versionRow() const { return m_versionRow; }
    SettingsRow *statusRow() const { return m_statusRow; }

signals:
    // "Check for Updates…": open the software update window and run a manual check there.
    void checkForUpdatesRequested();

private:
    void refresh();
    void openUpdates();

    QPointer<AppUpdateStore> m_store;
    OpenWindow m_openWindow;
    SettingsRow *m_versionRow;
    SettingsRow *m_statusRow;
    QPushButton *m_checkButton;
    ActivityIndicator *m_indicator;
    QPushButton *m_viewButton;
    QLabel *m_lastChecked;
};
