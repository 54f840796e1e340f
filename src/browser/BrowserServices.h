#pragma once

#include <QUrl>

class MotionSetting;
class VideoCaching;

// What the projects browser and its views take from the application besides the two state owners.
// The application makes each service once and hands the same ones to every main window; a view never
// reaches for a process-wide instance of its own.
struct BrowserServices {
    // The website the built-in demos are served from (Project::video).
    QUrl websiteOrigin;
    // Where demos are prepared ahead of time and played from; null: no demo is prepared or presented.
    VideoCaching *videoCache = nullptr;
    // The reduce-motion setting the demo overlay follows; null: full motion.
    MotionSetting *motion = nullptr;
};
