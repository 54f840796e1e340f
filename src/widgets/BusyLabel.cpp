/*
 * Builds a spinner-and-text widget whose layout is chosen once, in the constructor, from the
 * arrangement; the arrangement also sets the spinner's size, small when beside the text and
 * regular when below it.
 */
#include "widgets/BusyLabel.h"

#include "widgets/ActivityIndicator.h"

#include <QBoxLayout>
#include <QLabel>

BusyLabel::BusyLabel(const QString &text, Arrangement arrangement, int gap, QWidget *parent)
    : QWidget(parent),
      m_indicator(new ActivityIndicator(arrangement == Arrangement::beside ? ActivityIndicator::Size::small
                                                                           : ActivityIndicator::Size::regular,
                                        this)),
      m_label(new QLabel(text, this))
{
    // Plain text, so that text looking like markup shows as written.
    m_label->setTextFormat(Qt::PlainText);
    switch (arrangement) {
    case Arrangement::beside: {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(gap);
        layout->addWidget(m_indicator, 0, Qt::AlignVCenter);
        // Stretch 1 gives the label all the spare width, while the spinner keeps its hint size.
        layout->addWidget(m_label, 1, Qt::AlignVCenter);
        break;
    }
    case Arrangement::below: {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_indicator, 0, Qt::AlignHCenter);
        layout->addSpacing(gap);
        // Centres the text within the label, which spans the layout's full width.
        m_label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(m_label);
        break;
    }
    }
}
