#pragma once

#include "async/BoundTask.h"
#include "updates/ReleaseFeed.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppUpdateStore;
class BusyLabel;
class QLabel;
class QPushButton;
class QScrollArea;

// The content of the software update window ("duvazuda-updates"). It reads everything from the update
// store: a heading for the store's state, the running version, the status line, the available release's
// notes and install instruction, and "Download Update" (or "Check Again" when there is nothing to
// download). Each time it comes on screen it runs a manual check, and again on every checkForUpdates()
// ("Check Again", or "Check for Updates…" while the window is open), which cancels the run still going.
// The check is cancelled when the view goes off screen. "Done" (and Escape) asks for the window to be
// closed.
class AppUpdatesView : public QWidget {
    Q_OBJECT

public:
    // Opens an address with the system (the browser downloads the disk image).
    using OpenURL = std::function<bool(const QUrl &url)>;

    explicit AppUpdatesView(AppUpdateStore *store, QWidget *parent = nullptr);
    ~AppUpdatesView() override;

    // Replaces how the download address is opened (tests); the default is QDesktopServices::openUrl.
    void setOpenURL(OpenURL openURL);

    // Runs a manual check now, cancelling this view's run that is still going.
    void checkForUpdates();

    // The heading for the store's state, the first that applies: checking, failed, update available,
    // incompatible update, never checked, up to date.
    static QString title(const AppUpdateStore &store);
    static QString checkingText();
    // How to install a download of `feed`: a disk image on macOS, a Debian package on Linux.
    static QString installInstruction(const ReleaseFeed &feed);

    // 500 wide and as tall as the content needs: the window is fixed to this size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int fixedWidth = 500;

signals:
    // "Done" or Escape: the update window should close. A view that is itself a window also closes itself.
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void downloadUpdate();
    void done();

    QPointer<AppUpdateStore> m_store;
    OpenURL m_openURL;
    async::BoundTask m_checkTask;
    int m_checkRuns = 0;

    QLabel *m_title;
    QLabel *m_version;
    BusyLabel *m_checkingRow;
    QLabel *m_status;
    QScrollArea *m_notesArea;
    QLabel *m_notes;
    QLabel *m_instruction;
    QPushButton *m_download;
    QPushButton *m_checkAgain;
    QPushButton *m_done;
};
