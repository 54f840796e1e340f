/*
 * Builds the "Welcome" group with one row whose button calls the given resetOnboarding callback.
 */
#include "settings/views/GeneralSettingsView.h"

#include "style/AppButtonStyle.h"
#include "widgets/SettingsRow.h"

#include <QPushButton>

GeneralSettingsView::GeneralSettingsView(std::function<void()> resetOnboarding, QWidget *parent)
    : SettingsGroup(tr("Welcome"), parent)
{
    m_reset = new QPushButton(tr("Reset Onboarding"));
    m_reset->setObjectName(QStringLiteral("resetOnboardingButton"));
    appButtonStyle(m_reset, AppButtonStyle::secondary);
    connect(m_reset, &QPushButton::clicked, this, [resetOnboarding = std::move(resetOnboarding)] {
        // An empty std::function is skipped, so a default callback makes the button do nothing
        // instead of throwing bad_function_call.
        if (resetOnboarding)
            resetOnboarding();
    });
    auto *row = new SettingsRow(tr("Onboarding"),
                                tr("Start again with the welcome screen in the main window."), m_reset);
    row->setObjectName(QStringLiteral("onboardingRow"));
    addItem(row);
}
