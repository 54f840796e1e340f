#pragma once

#include <QPointer>
#include <QWidget>

class BusyLabel;
class ProjectViewModel;
class QLabel;
class SymbolLabel;

// The strip under the sidebar's list while a refresh runs ("Updating projects…" with a small progress
// indicator) or after a refresh failed while saved projects are shown ("Couldn’t update projects.
// Showing saved projects."). It never shows the failure's own message. While a refresh runs only the
// first line is shown. Reads the model's isLoading and errorMessage and follows their changes.
class ProjectSyncStatusView : public QWidget {
    Q_OBJECT

public:
    explicit ProjectSyncStatusView(ProjectViewModel *model, QWidget *parent = nullptr);

    bool isShowingUpdating() const;
    bool isShowingFailure() const;

    static QString updatingText();
    static QString failureText();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<ProjectViewModel> m_model;
    BusyLabel *m_updatingRow;
    SymbolLabel *m_failure;
};
