#pragma once

// What the main window shows. The application keeps one main window per value, and `portfolio`, the only
// value, is also the value of a new main window, so there is a single main window.
enum class MainWindowValue { portfolio };
