#pragma once

#include "widgets/SettingsGroup.h"

#include <functional>

class QPushButton;

// The "General" page's own group: "Welcome", with "Reset Onboarding", which calls `resetOnboarding`.
class GeneralSettingsView : public SettingsGroup {
    Q_OBJECT

public:
    explicit GeneralSettingsView(std::function<void()> resetOnboarding, QWidget *parent = nullptr);

    QPushButton *resetOnboardingButton() const { return m_reset; }

private:
    QPushButton *m_reset;
};
