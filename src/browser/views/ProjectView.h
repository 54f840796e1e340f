#pragma once

#include "async/BoundTask.h"
#include "browser/BrowserServices.h"
#include "projects/Project.h"

#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

// The detail column for one project: the folder symbol and the name as a large title with "Watch
// Demo" beside it when the project has a built-in demo, "In progress" for a project in progress, the
// Technologies box (an adaptive grid, items in order, repeats included, the first 50 and then "+ N
// more"), the Overview box with the summary, and "Open Project" for a project with a valid web link
// (the secondary look when "Watch Demo" is the main action, else the primary look). All data is shown
// as plain text; name, summary and technology names cut to their shown lengths (ProjectRowText).
//
// While on screen it asks the video cache to have the demo ready (a task bound to the demo's address,
// cancelled when the view goes); the result is not shown. The browser creates one view per selected
// project and tells it when a demo overlay is shown; when the overlay closes, keyboard focus returns to
// "Watch Demo".
class ProjectView : public QWidget {
    Q_OBJECT

public:
    using ShowVideo = std::function<void(const ProjectVideo &)>;

    // The demo is the project's on `services.websiteOrigin`; it is prepared in `services.videoCache`
    // (nothing is prepared while that is null).
    ProjectView(const Project &project, bool isDemoPresented, ShowVideo onShowVideo, BrowserServices services,
                QWidget *parent = nullptr);
    ~ProjectView() override;

    const Project &project() const { return m_project; }
    // Shows a new value of the same project (a refresh changed it); keeps the scroll position.
    void setProject(const Project &project);

    bool isDemoPresented() const { return m_isDemoPresented; }
    // Called by the browser whenever a demo overlay appears or goes. When it goes, focus returns to
    // "Watch Demo".
    void setDemoPresented(bool presented);

    // "Watch Demo", or null when the project has no demo.
    QPushButton *demoButton() const { return m_demoButton; }
    QPushButton *openProjectButton() const { return m_openButton; }
    // The bounds of "Watch Demo" in the coordinates of `space` (for the overlay to grow from); none
    // when there is no button.
    std::optional<QRectF> demoSourceFrame(const QWidget *space) const;
    // Moves keyboard focus into the view: "Watch Demo", else "Open Project", else the scroll area.
    void focusContent();

    // True while the background preparation of the demo runs.
    bool isPreparingDemo() const { return m_preparation.isRunning(); }

    static QString watchDemoTitle();
    // "Watch " + the demo's title, e.g. "Watch Orbit demo".
    static QString watchDemoAccessibleName(const ProjectVideo &video);
    static QString watchDemoToolTip();
    // "Open " + the link's host + " in your browser".
    static QString openProjectToolTip(const QUrl &url);
    // The technologies grid shows at most this many cells, then one cell that counts the rest.
    static constexpr int shownTechnologyCount = 50;
    // "+ N more", for the technologies the grid leaves out.
    static QString moreTechnologiesText(int count);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void startPreparation();

    Project m_project;
    bool m_isDemoPresented;
    ShowVideo m_onShowVideo;
    BrowserServices m_services;
    QScrollArea *m_scrollArea;
    QPointer<QWidget> m_content;
    QPointer<QPushButton> m_demoButton;
    QPointer<QPushButton> m_openButton;
    async::BoundTask m_preparation;
    bool m_shown = false;
};
