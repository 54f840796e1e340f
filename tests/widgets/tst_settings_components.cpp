/*
 * Checks that a SettingsRow keeps its minimum height, grows for wrapped descriptions and leaves
 * its control at its ideal width, and renders a SettingsGroup of two rows and a divider to
 * snapshot images. Each row is built with a styled button or a label as its trailing control. The
 * sizing test places the row at the top of a column and shows and exposes it before any size is
 * read.
 */
#include "support/ui/WidgetSnapshot.h"

#include "style/AppButtonStyle.h"
#include "widgets/SettingsDivider.h"
#include "widgets/SettingsGroup.h"
#include "widgets/SettingsRow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class TestSettingsComponents : public QObject {
    Q_OBJECT

private slots:
    // A row is at least 76 high; a long description wraps and makes it taller, never truncated; the
    // control keeps its ideal width however narrow the row gets.
    void rowSizing_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("width");
        // True when the description is expected to wrap enough to push the row past
        // SettingsRow::minimumRowHeight.
        QTest::addColumn<bool>("taller");

        const QString shortText = QStringLiteral("Start again with the welcome screen in the main window.");
        const QString longText = QStringLiteral(
            "Downloaded recordings are kept here between runs so that a demo starts at once. The folder is "
            "trimmed to a fixed budget, oldest recordings first, and the system may clear it to free up "
            "space.");
        QTest::newRow("short, wide") << shortText << 700 << false;
        QTest::newRow("long, wide") << longText << 700 << true;
        // The same long text at 380 wide wraps into more lines and also squeezes the control's
        // space.
        QTest::newRow("long, narrow") << longText << 380 << true;
    }

    void rowSizing()
    {
        QFETCH(QString, description);
        QFETCH(int, width);
        QFETCH(bool, taller);

        QWidget container;
        auto *layout = new QVBoxLayout(&container);
        // Zero margins make the row exactly as wide as the container's width under test.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *button = new QPushButton(QStringLiteral("Reset Onboarding"));
        appButtonStyle(button, AppButtonStyle::secondary);
        auto *row = new SettingsRow(QStringLiteral("Onboarding"), description, button);
        layout->addWidget(row);
        // The stretch takes the spare height, so the row keeps its own height instead of being
        // spread over the 600.
        layout->addStretch(1);
        container.resize(width, 600);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));

        if (taller)
            QVERIFY2(row->height() > SettingsRow::minimumRowHeight,
                     qPrintable(QString::number(row->height())));
        else
            QCOMPARE(row->height(), SettingsRow::minimumRowHeight);
        // Even at 380 wide the button is not narrowed below its size hint.
        QCOMPARE(button->width(), button->sizeHint().width());
        QLabel *text = row->descriptionLabel();
        // The description label is at least as tall as its wrapped text needs at its current
        // width, so no line is cut off.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(row->accessibleName(), QStringLiteral("Onboarding"));
    }

    void groupSnapshot()
    {
        SettingsGroup group(QStringLiteral("Welcome"));
        auto *button = new QPushButton(QStringLiteral("Reset Onboarding"));
        appButtonStyle(button, AppButtonStyle::secondary);
        group.addItem(new SettingsRow(
            QStringLiteral("Onboarding"),
            QStringLiteral("Start again with the welcome screen in the main window."), button));
        group.addItem(new SettingsDivider);
        auto *value = new QLabel(QStringLiteral("On this Mac"));
        group.addItem(new SettingsRow(QStringLiteral("Project storage"),
                                      QStringLiteral("Projects are saved after each successful update for "
                                                     "offline access."),
                                      value));
        // The group is given the height it reports for 560 wide, so all wrapped rows fit in the
        // snapshot.
        group.resize(560, group.heightForWidth(560));
        QVERIFY(!saveSnapshot(&group, QStringLiteral("settings-group")).isEmpty());
        // A second snapshot of the same group is taken with true as the third argument, and both
        // calls must return a non-empty result.
        QVERIFY(!saveSnapshot(&group, QStringLiteral("settings-group"), true).isEmpty());
    }
};

QTEST_MAIN(TestSettingsComponents)
#include "tst_settings_components.moc"
