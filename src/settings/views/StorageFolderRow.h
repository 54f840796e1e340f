#pragma once

#include "platform/DesktopPlatform.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMessageBox;
class QPushButton;
class QTextEdit;

// One storage folder on the "Project Data" page: its name and what it holds, a "Show in Finder" button
// ("Show in File Manager" outside macOS) that reveals the folder in the file manager, and the folder's full
// path as plain, selectable text. A folder that does not exist yet is never created from here: the button
// shows the "Folder not created yet" alert with the row's creation description instead.
class StorageFolderRow : public QWidget {
    Q_OBJECT

public:
    // Reveals an existing item in the file manager.
    using Reveal = std::function<void(const QString &path)>;

    StorageFolderRow(const QString &title, const QString &description, const QString &directory,
                     const QString &creationDescription, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString directory() const { return m_directory; }
    QString creationDescription() const { return m_creationDescription; }
    // The path as the row shows it.
    QString displayedPath() const;

    // Replaces how an existing folder is revealed (tests); the default opens the folder in the file
    // manager (on macOS, Finder with the folder selected).
    void setReveal(Reveal reveal);

    // Whether the missing-folder alert is on screen.
    bool showsMissingFolder() const { return m_showsMissingFolder; }
    // The alert while it is shown, otherwise null.
    QMessageBox *missingFolderAlert() const;

    // Reveals the folder when an item exists at its path, otherwise shows the alert.
    void reveal();

    static QString missingFolderTitle();
    // The reveal button's label, and its accessible name for the folder called `title`, as `platform`
    // names its file manager.
    static QString showButtonText(DesktopPlatform platform = nativeDesktopPlatform());
    static QString showButtonAccessibleName(const QString &title,
                                            DesktopPlatform platform = nativeDesktopPlatform());
    // Shows the item in the file manager: selected in Finder on macOS; elsewhere the folder is opened (an
    // item that is not a folder: its containing folder).
    static void revealInFileManager(const QString &path);

signals:
    void showsMissingFolderChanged(bool shows);

private:
    void setShowsMissingFolder(bool shows);

    QString m_title;
    QString m_directory;
    QString m_creationDescription;
    Reveal m_reveal;
    bool m_showsMissingFolder = false;
    QPushButton *m_showButton;
    QTextEdit *m_path;
    QMessageBox *m_alert = nullptr;
};
