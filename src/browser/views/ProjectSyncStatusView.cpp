#include "browser/views/ProjectSyncStatusView.h"

#include "projects/ProjectViewModel.h"
#include "style/Theme.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ProjectSyncStatusView::ProjectSyncStatusView(ProjectViewModel *model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    Theme::applySurface(this, Surface::bar);

    m_updatingRow = new QWidget(this);
    m_indicator = new ActivityIndicator(ActivityIndicator::Size::small, m_updatingRow);
    auto *updating = new QLabel(updatingText(), m_updatingRow);
    updating->setObjectName(QStringLiteral("syncUpdatingLabel"));
    Theme::applyTextStyle(updating, TextStyle::caption, Foreground::secondary);
    auto *row = new QHBoxLayout(m_updatingRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_indicator, 0, Qt::AlignVCenter);
    row->addWidget(updating, 1, Qt::AlignVCenter);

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
    return !m_updatingRow->isHidden();
}

bool ProjectSyncStatusView::isShowingFailure() const
{
    return !m_failure->isHidden();
}

void ProjectSyncStatusView::refresh()
{
    const bool loading = m_model && m_model->isLoading();
    const bool failed = m_model && m_model->errorMessage().has_value() && !loading;
    m_updatingRow->setVisible(loading);
    m_failure->setVisible(failed);
    setAccessibleName(loading ? updatingText() : failed ? failureText() : QString());
}

void ProjectSyncStatusView::paintEvent(QPaintEvent *)
{
    // The bar's hairline along its top edge, under the list.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Theme::separator(palette()));
}
