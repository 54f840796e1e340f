/*
 * Shows under the project list either an updating row with a busy indicator or a failure line,
 * from the model's isLoading and errorMessage. refresh recomputes both when either signal fires,
 * and once at construction.
 */
#include "browser/views/ProjectSyncStatusView.h"

#include "projects/ProjectViewModel.h"
#include "style/Theme.h"
#include "widgets/BusyLabel.h"
#include "widgets/SymbolLabel.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ProjectSyncStatusView::ProjectSyncStatusView(ProjectViewModel *model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    Theme::applySurface(this, Surface::bar);

    m_updatingRow = new BusyLabel(updatingText(), BusyLabel::Arrangement::beside, 8, this);
    m_updatingRow->label()->setObjectName(QStringLiteral("syncUpdatingLabel"));
    Theme::applyTextStyle(m_updatingRow->label(), TextStyle::caption, Foreground::secondary);

    m_failure = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), failureText(), TextStyle::caption,
                                Foreground::secondary, this);
    m_failure->setObjectName(QStringLiteral("syncFailureLabel"));
    m_failure->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_updatingRow);
    layout->addWidget(m_failure);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Without a model neither line shows. m_model is a QPointer, so once the model is destroyed
    // refresh sees null.
    if (m_model) {
        connect(m_model, &ProjectViewModel::isLoadingChanged, this, &ProjectSyncStatusView::refresh);
        connect(m_model, &ProjectViewModel::errorMessageChanged, this, &ProjectSyncStatusView::refresh);
    }
    refresh();
}

QString ProjectSyncStatusView::updatingText()
{
    return tr("Updating projects…");
}

QString ProjectSyncStatusView::failureText()
{
    return tr("Couldn’t update projects. Showing saved projects.");
}

bool ProjectSyncStatusView::isShowingUpdating() const
{
    // isHidden reflects what refresh set, even while the bar itself is not on screen, unlike
    // isVisible.
    return !m_updatingRow->isHidden();
}

bool ProjectSyncStatusView::isShowingFailure() const
{
    return !m_failure->isHidden();
}

void ProjectSyncStatusView::refresh()
{
    const bool loading = m_model && m_model->isLoading();
    // A failure is hidden while a refresh runs, so at most one line shows.
    const bool failed = m_model && m_model->errorMessage().has_value() && !loading;
    m_updatingRow->setVisible(loading);
    m_failure->setVisible(failed);
    // The accessible name follows the line that is shown, and it is empty when neither line shows.
    setAccessibleName(loading ? updatingText() : failed ? failureText() : QString());
}

void ProjectSyncStatusView::paintEvent(QPaintEvent *)
{
    // The bar's hairline along its top edge, under the list.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Theme::separator(palette()));
}
