#pragma once

#include "platform/DesktopPlatform.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class ProjectViewModel;
class QLabel;
class SettingsGroup;
class StorageFolderRow;
class SymbolLabel;

// The "Project Data" page of the settings window: when the projects were last updated, that they are kept
// on this computer, the automatic refresh policy, the two storage folders, and any current loading problem
// (the "Status" group, present only while the view model has an error message or a cache warning). It only
// reads the view model and follows its changes.
class ProjectDataSettingsView : public QWidget {
    Q_OBJECT

public:
    struct Folders {
        QString projectData; // the project cache's folder
        QString demoVideos;  // the video cache's folder
        // The folders the project cache and the video cache use.
        static Folders defaults();
    };

    explicit ProjectDataSettingsView(ProjectViewModel *viewModel, QWidget *parent = nullptr);
    ProjectDataSettingsView(ProjectViewModel *viewModel, const Folders &folders, QWidget *parent = nullptr);

    StorageFolderRow *projectDataRow() const { return m_projectDataRow; }
    StorageFolderRow *demoVideosRow() const { return m_demoVideosRow; }
    // The "Status" group (hidden while there is nothing to report).
    SettingsGroup *statusGroup() const { return m_statusGroup; }

    static QString notYetUpdatedText();
    // The texts that name the computer or what its system does, as `platform` words them.
    static QString projectStorageText(DesktopPlatform platform = nativeDesktopPlatform());
    static QString demoVideosDescription(DesktopPlatform platform = nativeDesktopPlatform());

private:
    void refresh();

    QPointer<ProjectViewModel> m_viewModel;
    QLabel *m_lastUpdated;
    StorageFolderRow *m_projectDataRow;
    StorageFolderRow *m_demoVideosRow;
    SettingsGroup *m_statusGroup;
    SymbolLabel *m_errorLabel;
    SymbolLabel *m_cacheWarningLabel;
};
