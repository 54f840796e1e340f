#pragma once

class QWidget;

// Accessibility traits that Qt's widgets do not express by themselves. Each one takes effect on the
// widget's accessible interface at once, also when assistive technologies were given one before (Qt creates
// a label's interface as soon as its text is set while an assistive technology listens), so they may be
// set at any time.

// Marks a widget (usually a label) as a heading for assistive technologies: role Heading, name = its
// accessible name or, for a label, its text as plain text.
void markAccessibleHeading(QWidget *widget);
// Whether the widget was marked as a heading.
bool isAccessibleHeading(const QWidget *widget);

// Marks a widget as a modal dialog for assistive technologies (role Dialog, state modal): they keep to it
// while it is shown.
void markAccessibleModal(QWidget *widget);

// Hides a widget and everything inside it from assistive technologies, or brings it back: while hidden
// its accessible element reports no children and is not visible. The widget itself stays on screen.
void setHiddenFromAccessibility(QWidget *widget, bool hidden);
bool isHiddenFromAccessibility(const QWidget *widget);

// Makes every top-level window of the application a window for assistive technologies: a plain widget
// shown as a window (the help, settings and update windows) would otherwise be a nameless "filler"
// (Client) to them. Windows of type Qt::Dialog get the role Dialog, other windows the role Window, both
// named by their window titles; Qt's own dialogs, main windows and popups keep their elements. Install
// once, before the first window is shown.
void installAccessibleWindowRoles();
