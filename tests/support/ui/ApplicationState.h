#pragma once

class QWidget;

// Plays the windowing system's part in changes of the application's state, for tests on the offscreen
// platform.
namespace ApplicationState {

// Another application comes to the front: no window of ours keeps the focus, so the application becomes
// inactive, as the platform reports it when the user switches away.
void activateAnotherApplication();

// The user comes back to `window`: it takes the focus and the application is active again. False when the
// window did not become active.
bool activate(QWidget *window);

// Delivers what the platform has reported and not yet delivered (window states, activation), so that a
// change a test makes next is not undone by an older report arriving after it.
void deliverPlatformEvents();

} // namespace ApplicationState
