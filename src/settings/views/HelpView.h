#pragma once

#include "network/PortfolioLinks.h"

#include <QKeySequence>
#include <QUrl>
#include <QWidget>

#include <functional>

// The content of the help window ("duvazuda-help"): who the application is for, three short help topics
// and a link to the website's contact page (of `links`). Fixed at 540 wide; long texts wrap instead of
// widening it. "Done" (and Escape) asks for the window to be closed; following the link leaves the window
// open. The topic on automatic updates names `settingsShortcut`, the settings command's shortcut, as the
// platform writes it ("⌘," on macOS, "Ctrl+," elsewhere).
class HelpView : public QWidget {
    Q_OBJECT

public:
    // Opens an address in the user's browser.
    using OpenURL = std::function<bool(const QUrl &url)>;

    HelpView(PortfolioLinks links, const QKeySequence &settingsShortcut, QWidget *parent = nullptr);

    // Replaces how links are opened (tests); the default is QDesktopServices::openUrl.
    void setOpenURL(OpenURL openURL);

    // 540 wide and as tall as the wrapped texts need: the help window is fixed to this size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int fixedWidth = 540;

    // The description of the "Automatic project updates" topic, naming `settingsShortcut` in the
    // platform's own notation.
    static QString automaticUpdatesDescription(const QKeySequence &settingsShortcut);

signals:
    // "Done" or Escape: the help window should close. A view that is itself a window also closes itself.
    void closeRequested();

private:
    void done();

    OpenURL m_openURL;
};
