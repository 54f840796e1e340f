/*
 * Checks how BusyLabel places its ActivityIndicator and its text label in the beside and below
 * arrangements, and that the spinner animates only while shown. Each test puts the busy label in a
 * window, shows it and waits for exposure, so the layout geometry is final before it is read.
 */
#include "widgets/ActivityIndicator.h"
#include "widgets/BusyLabel.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

class TestBusyLabel : public QObject {
    Q_OBJECT

private slots:
    // Beside: a small spinner left of the text, `gap` apart, both centred on one line. Below: a regular
    // spinner centred over the text, at least `gap` above it.
    void arrangement_data()
    {
        QTest::addColumn<BusyLabel::Arrangement>("arrangement");
        QTest::addColumn<int>("gap");

        QTest::newRow("beside, 8") << BusyLabel::Arrangement::beside << 8;
        QTest::newRow("beside, 12") << BusyLabel::Arrangement::beside << 12;
        QTest::newRow("below, 10") << BusyLabel::Arrangement::below << 10;
    }

    void arrangement()
    {
        QFETCH(BusyLabel::Arrangement, arrangement);
        QFETCH(int, gap);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The gap under test goes straight to the constructor, and the geometry checks below
        // measure it.
        auto *busy = new BusyLabel(QStringLiteral("Loading projects…"), arrangement, gap);
        layout->addWidget(busy);
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(busy->label()->text(), QStringLiteral("Loading projects…"));
        const QRect spinner = busy->indicator()->geometry();
        const QRect text = busy->label()->geometry();
        // These indicators are never shown; they exist only to supply each size's sizeHint, so the
        // expected sizes follow the indicator instead of fixed numbers.
        const ActivityIndicator small(ActivityIndicator::Size::small);
        const ActivityIndicator regular(ActivityIndicator::Size::regular);
        QVERIFY(small.sizeHint().height() < regular.sizeHint().height());
        if (arrangement == BusyLabel::Arrangement::beside) {
            QCOMPARE(spinner.size(), small.sizeHint());
            // QRect::right() is left + width - 1, so the empty pixels between them are left -
            // right - 1; with the spinner ending at x 15 and a gap of 8, the text starts at x 24.
            QCOMPARE(text.left() - spinner.right() - 1, gap);
            // One pixel of slack allows for integer centres when the two heights differ by an odd
            // amount.
            QVERIFY(qAbs(spinner.center().y() - text.center().y()) <= 1);
            // The text takes the rest of the width.
            QCOMPARE(text.right(), busy->width() - 1);
        } else {
            QCOMPARE(spinner.size(), regular.sizeHint());
            // At least the gap rather than exactly, since the column may give the text more height
            // than it needs.
            QVERIFY(text.top() - spinner.bottom() - 1 >= gap);
            // busy->width() / 2 is integer division, hence the one-pixel tolerance.
            QVERIFY(qAbs(spinner.center().x() - busy->width() / 2) <= 1);
            QCOMPARE(busy->label()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
    }

    // The spinner turns only while the busy label is on screen.
    void turnsOnlyWhileShown()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *busy = new BusyLabel(QStringLiteral("Updating projects…"), BusyLabel::Arrangement::beside, 8);
        layout->addWidget(busy);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(busy->indicator()->isAnimating());
        busy->hide();
        QVERIFY(!busy->indicator()->isAnimating());
        busy->show();
        QVERIFY(busy->indicator()->isAnimating());
        // Hiding the window stops the animation even though the busy label itself was not hidden.
        window.hide();
        QVERIFY(!busy->indicator()->isAnimating());
    }
};

QTEST_MAIN(TestBusyLabel)
#include "tst_busy_label.moc"
