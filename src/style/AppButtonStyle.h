#pragma once

#include <optional>

class QAbstractButton;

// The application's three button looks. Every button and link button of the application takes one:
//
// - primary:   the main action of a screen (open the contact form, download an update): a capsule filled
//              with the accent colour, white title.
// - secondary: accompanying and closing actions ("Done", "Check Again", "View Update", "Visit Website"):
//              a bordered capsule in the control colour.
// - icon:      a close-cross and other icon-only actions: a bordered circle showing only the icon. The
//              title stays the button's text, so it is the accessible name, and it becomes the tooltip
//              unless the button already has one.
//
// All three are large controls (30 device-independent pixels high, plus a 3-pixel margin that holds the
// keyboard focus ring), give hover and pressed feedback, and take a muted look when the button is disabled;
// the look adds no state of its own. Symbol icons (symbolIcon) are redrawn in the title's colour.
enum class AppButtonStyle { primary, secondary, icon };

// Gives a QPushButton or QToolButton one of the looks; calling it again switches the look. Give an icon
// button its title before styling it: a button without a tooltip then gets the title as its tooltip (a
// tooltip set before or after is kept).
//
//     auto *done = new QPushButton(tr("Done"));
//     appButtonStyle(done, AppButtonStyle::secondary);
//
//     auto *dismiss = new QToolButton;
//     dismiss->setText(tr("Dismiss update notice"));
//     dismiss->setIcon(symbolIcon("xmark"));
//     appButtonStyle(dismiss, AppButtonStyle::icon);
//     dismiss->setToolTip(tr("Hide the notice for this version"));
//
// Buttons of any other class are left alone. The looks are drawn by the application's one style,
// ApplicationStyle, which this installs if the application has not yet (the application does at start).
void appButtonStyle(QAbstractButton *button, AppButtonStyle style);

// The look given to the button, if any.
std::optional<AppButtonStyle> appButtonStyleOf(const QAbstractButton *button);
