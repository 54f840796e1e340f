#pragma once

#include <QString>
#include <QWidget>

class ActivityIndicator;
class QLabel;

// A spinner with a line of plain text that says what is going on. The owner styles the text and
// names the parts (indicator(), label()); the spinner turns only while the widget is on screen.
class BusyLabel : public QWidget {
    Q_OBJECT

public:
    enum class Arrangement {
        beside, // a small spinner left of the text, both centred vertically; the text takes the width
        below,  // a regular spinner centred above the text, which is centred below it
    };

    // `gap`: beside, the space between spinner and text; below, the space added to the layout's
    // usual spacing between them.
    BusyLabel(const QString &text, Arrangement arrangement, int gap, QWidget *parent = nullptr);

    ActivityIndicator *indicator() const { return m_indicator; }
    QLabel *label() const { return m_label; }

private:
    ActivityIndicator *m_indicator;
    QLabel *m_label;
};
