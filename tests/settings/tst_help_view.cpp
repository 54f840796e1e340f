/*
 * Checks that HelpView shows its fixed title, introduction, three topics and closing question
 * under known object names, marks the titles as accessible headings, and keeps every label inside
 * a 540-pixel width. The settings shortcut passed to the constructor must appear in the third
 * topic in the platform's native notation. The contact button hands its URL to the injected opener
 * without closing the view. Escape and Done each emit closeRequested once and then hide the view.
 */
#include "support/ui/WidgetSnapshot.h"

#include "settings/views/HelpView.h"
#include "widgets/AccessibleHeading.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every test builds the view over links rooted at the same origin, so the contact button's
// expected URL and tool tip are derived from that origin plus the contact path.
PortfolioLinks links()
{
    return PortfolioLinks::on(QUrl(QStringLiteral("https://www.duvazuda.example")));
}

// Under Qt, CTRL maps to Command on macOS, so this one sequence yields the platform's usual
// settings key on every host.
QKeySequence settingsShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Comma);
}

} // namespace

class TestHelpView : public QObject {
    Q_OBJECT

private slots:
    void contents()
    {
        HelpView view(links(), settingsShortcut());
        // findChild is dereferenced without a check, so a renamed or missing label crashes the
        // test instead of failing a comparison.
        const auto text = [&](const QString &name) { return view.findChild<QLabel *>(name)->text(); };
        QCOMPARE(text(QStringLiteral("helpTitle")), QStringLiteral("Velmora’s Duvazuda"));
        QVERIFY(isAccessibleHeading(view.findChild<QLabel *>(QStringLiteral("helpTitle"))));
        QCOMPARE(text(QStringLiteral("helpSubtitle")), QStringLiteral("Help"));
        QCOMPARE(text(QStringLiteral("helpIntroduction")),
                 QStringLiteral(
                     "Explore the apps Velmora Dravent has built, the technologies behind them, and video "
                     "demos of his work."));

        // Each entry is a title and description pair; the third description builds in the shortcut
        // with the same native-text formatting the view is expected to use.
        const QStringList topics[] = {
            {QStringLiteral("Find a project"),
             QStringLiteral(
                 "Choose a project in the sidebar. Search by name or technology, or use Filter Projects "
                 "to show work in progress.")},
            {QStringLiteral("Watch a demo"),
             QStringLiteral(
                 "Choose Watch Demo when it’s available. Use the video controls to pause or skip ahead, "
                 "and press Escape to return to the project.")},
            {QStringLiteral("Automatic project updates"),
             QStringLiteral(
                 "Projects refresh automatically when you open or return to the app after 24 hours. "
                 "Saved projects stay available offline. Open Settings (%1) for storage folders and "
                 "onboarding.")
                 .arg(settingsShortcut().toString(QKeySequence::NativeText))},
        };
        // Topic widgets are found by names built from a 1-based index, e.g. i = 0 looks up
        // helpTopic1Title and helpTopic1Description.
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("helpTopic%1").arg(i + 1);
            QCOMPARE(text(name + QStringLiteral("Title")), topics[i][0]);
            QVERIFY(isAccessibleHeading(view.findChild<QLabel *>(name + QStringLiteral("Title"))));
            QCOMPARE(text(name + QStringLiteral("Description")), topics[i][1]);
        }
        QCOMPARE(text(QStringLiteral("helpQuestionsTitle")), QStringLiteral("Questions or feedback?"));
        QCOMPARE(text(QStringLiteral("helpQuestions")),
                 QStringLiteral("Use the contact page to get in touch with Velmora."));

        // Fixed at 540 wide; the texts wrap to fit.
        QCOMPARE(view.sizeHint().width(), 540);
        view.resize(view.sizeHint());
        // Each label's right edge, in its parent's coordinates, must stay below 513, leaving a
        // 27-pixel margin so wrapped text never reaches the edge.
        for (QLabel *label : view.findChildren<QLabel *>())
            QVERIFY2(label->geometry().right() < 540 - 27, qPrintable(label->objectName()));

        // Saves the light rendering, then the dark one, which the third argument selects.
        QVERIFY(!saveSnapshot(&view, QStringLiteral("help")).isEmpty());
        QVERIFY(!saveSnapshot(&view, QStringLiteral("help"), true).isEmpty());
    }

    // The topic on automatic updates names the shortcut it is given, in the platform's notation: "⌘," on
    // macOS, "Ctrl+," elsewhere; never a key of another platform.
    void settingsShortcutInUpdatesTopic_data()
    {
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("written");
#ifdef Q_OS_MACOS
        QTest::newRow("Command-comma") << QKeySequence(Qt::CTRL | Qt::Key_Comma) << QStringLiteral("⌘,");
        QTest::newRow("Shift-Command-P")
            << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) << QStringLiteral("⇧⌘P");
#else
        QTest::newRow("Ctrl-comma") << QKeySequence(Qt::CTRL | Qt::Key_Comma) << QStringLiteral("Ctrl+,");
        QTest::newRow("Ctrl-Shift-P")
            << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) << QStringLiteral("Ctrl+Shift+P");
#endif
    }

    void settingsShortcutInUpdatesTopic()
    {
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, written);
        HelpView view(links(), shortcut);
        // Only the third topic names the shortcut, so only its description is searched for the
        // expected written form.
        const QString description = view.findChild<QLabel *>(QStringLiteral("helpTopic3Description"))->text();
        QVERIFY2(description.contains(QStringLiteral("Open Settings (%1) for storage folders").arg(written)),
                 qPrintable(description));
#ifndef Q_OS_MACOS
        // Off macOS the Command symbol must not appear anywhere in the description, whatever
        // shortcut is passed.
        QVERIFY2(!description.contains(QStringLiteral("⌘")), qPrintable(description));
#endif
    }

    // The contact link opens the contact page and leaves the window open.
    void contactLink()
    {
        HelpView view(links(), settingsShortcut());
        QList<QUrl> opened;
        // The injected opener records each URL and reports success, so no browser is launched
        // during the test.
        view.setOpenURL([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QSignalSpy closing(&view, &HelpView::closeRequested);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *contact = view.findChild<QPushButton *>(QStringLiteral("helpContactButton"));
        QCOMPARE(contact->text(), QStringLiteral("Contact Velmora"));
        QCOMPARE(contact->toolTip(), QStringLiteral("Opens www.duvazuda.example/contact in your browser"));
        QTest::mouseClick(contact, Qt::LeftButton);
        // Exactly one URL is requested, with no close signal and the view still visible
        // afterwards.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.duvazuda.example/contact"))});
        QCOMPARE(closing.count(), 0);
        QVERIFY(view.isVisible());
    }

    void escapeAndDoneClose_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Done") << false;
    }

    void escapeAndDoneClose()
    {
        QFETCH(bool, escape);
        HelpView view(links(), settingsShortcut());
        QSignalSpy closing(&view, &HelpView::closeRequested);
        view.show();
        view.activateWindow();
        // Activation is awaited so that the Escape press reaches a window that has focus.
        QVERIFY(QTest::qWaitForWindowActive(&view));

        if (escape)
            QTest::keyClick(&view, Qt::Key_Escape);
        else
            QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("helpDoneButton")),
                              Qt::LeftButton);
        // Both paths must emit closeRequested exactly once, already by the time the click or key
        // press returns.
        QCOMPARE(closing.count(), 1);
        // Hiding can follow the signal through the event loop, so visibility is polled rather than
        // checked once.
        QTRY_VERIFY(!view.isVisible());
    }
};

QTEST_MAIN(TestHelpView)
#include "tst_help_view.moc"
