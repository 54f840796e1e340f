#pragma once

#include "updates/AppRelease.h"

#include <QPointer>
#include <QWidget>

class AppUpdateStore;
class QLabel;
class QPushButton;
class QToolButton;

// The one-line notice at the bottom of the main window while a newer release is available and its notice
// has not been dismissed: "Version … is available." with "View Update" and a dismiss cross. The host shows
// it only while the store's shouldShowNotice is true, with the store's availableUpdate as `release`.
//
// "View Update" emits viewUpdateRequested() (the application opens the update window from it); the cross
// calls the store's dismissNotice(). The banner holds no update state of its own.
class AppUpdateBanner : public QWidget {
    Q_OBJECT

public:
    AppUpdateBanner(AppUpdateStore *store, const AppRelease &release, QWidget *parent = nullptr);

    const AppRelease &release() const { return m_release; }
    void setRelease(const AppRelease &release);

    // "Version " + the release's version + " is available."
    static QString noticeText(const AppRelease &release);

signals:
    void viewUpdateRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateSymbol();

    QPointer<AppUpdateStore> m_store;
    AppRelease m_release;
    QLabel *m_symbol;
    QLabel *m_text;
    QPushButton *m_viewButton;
    QToolButton *m_dismissButton;
};
