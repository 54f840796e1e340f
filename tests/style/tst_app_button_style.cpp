/*
 * Checks the looks that appButtonStyle gives push and tool buttons: that each look is recorded and
 * can be switched, how it sizes the button, and how it paints at rest, hovered, pressed, disabled
 * and with keyboard focus. Size checks read sizeHint from bare buttons. Paint checks render a
 * button with renderWidget, or grab it from a shown window, and sample pixels through fillOf,
 * comparing colours with distance and contentContrast. The application-wide ApplicationStyle is
 * expected to draw every look, so the button keeps the application's style. The snapshots test
 * lays each look and state out on one sheet and saves it in light and dark.
 */
#include "style/AppButtonStyle.h"
#include "style/ApplicationStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "support/ui/WidgetSnapshot.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// Lets AppButtonStyle serve as a data-table column type and be read back with QFETCH.
Q_DECLARE_METATYPE(AppButtonStyle)

namespace {

enum class ButtonKind { push, tool };

// Builds a bare, unparented button owned by the returned pointer; the icon defaults to a null
// QIcon, so callers without a symbol get a title-only button.
std::unique_ptr<QAbstractButton> makeButton(ButtonKind kind, const QString &title, const QIcon &icon = {})
{
    std::unique_ptr<QAbstractButton> button;
    if (kind == ButtonKind::push)
        button = std::make_unique<QPushButton>();
    else
        button = std::make_unique<QToolButton>();
    button->setText(title);
    button->setIcon(icon);
    return button;
}

qreal distance(const QColor &a, const QColor &b)
{
    // Sums the per-channel differences of the 0-to-1 red, green and blue values and ignores alpha,
    // so equal colours give 0 and black against white gives 3; the tests treat values over 0.03 to
    // 0.05 as visibly different.
    return std::abs(a.redF() - b.redF()) + std::abs(a.greenF() - b.greenF()) +
           std::abs(a.blueF() - b.blueF());
}

// The button's fill, sampled inside its shape clear of the title and icon.
QColor fillOf(const QImage &image, AppButtonStyle style)
{
    // The icon look samples row 9 of the centre column, and the capsules sample the middle row at
    // x 12; for a 30-pixel-high capsule that is pixel (12, 15).
    const int y = style == AppButtonStyle::icon ? 3 + 6 : image.height() / 2;
    const int x = style == AppButtonStyle::icon ? image.width() / 2 : 3 + 9;
    return image.pixelColor(x, y);
}

// How far the title and icon stand out from the fill: the largest colour distance inside the shape.
qreal contentContrast(const QImage &image, const QColor &fill)
{
    qreal strongest = 0;
    // Skips an 8-pixel band at the top and bottom and 12 pixels at each side, so the shape's
    // outline does not count; a black title on a white fill would score 3.0.
    for (int y = 8; y < image.height() - 8; ++y)
        for (int x = 12; x < image.width() - 12; ++x)
            strongest = std::max(strongest, distance(image.pixelColor(x, y), fill));
    return strongest;
}

} // namespace

class TestAppButtonStyle : public QObject {
    Q_OBJECT

private slots:
    void looksAreRecordedAndSwitchable_data();
    void looksAreRecordedAndSwitchable();
    void iconLookShowsOnlyTheIconAndKeepsTheTitle_data();
    void iconLookShowsOnlyTheIconAndKeepsTheTitle();
    void capsulesFitTheirTitle_data();
    void capsulesFitTheirTitle();
    void disabledAndPressedLooks_data();
    void disabledAndPressedLooks();
    void symbolIconsTakeTheTitleColour();
    void hoverHighlights();
    void keyboardFocusShowsARing();
    void otherButtonsAreLeftAlone();
    void snapshots_data();
    void snapshots();
};

void TestAppButtonStyle::looksAreRecordedAndSwitchable_data()
{
    // Each check runs for both button classes, since every look must work on both.
    QTest::addColumn<ButtonKind>("kind");
    QTest::newRow("push button") << ButtonKind::push;
    QTest::newRow("tool button") << ButtonKind::tool;
}

void TestAppButtonStyle::looksAreRecordedAndSwitchable()
{
    QFETCH(ButtonKind, kind);
    const auto button = makeButton(kind, QStringLiteral("Done"));
    // A fresh button carries no look, so appButtonStyleOf yields an empty value.
    QVERIFY(!appButtonStyleOf(button.get()));

    appButtonStyle(button.get(), AppButtonStyle::secondary);
    QCOMPARE(appButtonStyleOf(button.get()), AppButtonStyle::secondary);
    // Drawn by the application's one style, not by a style of the button's own.
    QVERIFY(qobject_cast<ApplicationStyle *>(QApplication::style()));
    // The look must not come from a style set on the button itself: the button still reports the
    // application's style.
    QCOMPARE(button->style(), QApplication::style());
    // The secondary capsule's size, kept to compare with the other looks.
    const QSize capsule = button->sizeHint();

    appButtonStyle(button.get(), AppButtonStyle::icon);
    QCOMPARE(appButtonStyleOf(button.get()), AppButtonStyle::icon);
    QVERIFY(button->sizeHint() != capsule);

    appButtonStyle(button.get(), AppButtonStyle::primary);
    QCOMPARE(appButtonStyleOf(button.get()), AppButtonStyle::primary);
    // Going back to a capsule look restores the capsule height, so primary and secondary share one
    // height whichever look came before.
    QCOMPARE(button->sizeHint().height(), capsule.height());
}

void TestAppButtonStyle::iconLookShowsOnlyTheIconAndKeepsTheTitle_data()
{
    QTest::addColumn<ButtonKind>("kind");
    QTest::addColumn<QString>("toolTipBefore");
    QTest::addColumn<QString>("expectedToolTip");
    // With no tooltip set, the icon look supplies the title as tooltip; a tooltip set beforehand
    // is kept (third row).
    QTest::newRow("push button, no tooltip")
        << ButtonKind::push << QString() << QStringLiteral("Dismiss update notice");
    QTest::newRow("tool button, no tooltip")
        << ButtonKind::tool << QString() << QStringLiteral("Dismiss update notice");
    QTest::newRow("tool button, own tooltip")
        << ButtonKind::tool << QStringLiteral("Hide the notice for this version")
        << QStringLiteral("Hide the notice for this version");
}

void TestAppButtonStyle::iconLookShowsOnlyTheIconAndKeepsTheTitle()
{
    QFETCH(ButtonKind, kind);
    QFETCH(QString, toolTipBefore);
    QFETCH(QString, expectedToolTip);

    const auto button =
        makeButton(kind, QStringLiteral("Dismiss update notice"), symbolIcon(QStringLiteral("xmark")));
    // Set before the look is applied, so the test covers what appButtonStyle does with an existing
    // tooltip, including an empty one.
    button->setToolTip(toolTipBefore);
    appButtonStyle(button.get(), AppButtonStyle::icon);

    // A circle, however long the title.
    const QSize hint = button->sizeHint();
    QCOMPARE(hint.width(), hint.height());
    // The circle must be narrower than the title's text, so the title is not laid out.
    QVERIFY(hint.width() < button->fontMetrics().horizontalAdvance(button->text()));

    // The title is hidden only in sizing and painting: the text, and the accessible name taken
    // from it, stay the title so the button can still be announced.
    QCOMPARE(button->text(), QStringLiteral("Dismiss update notice"));
    QCOMPARE(button->toolTip(), expectedToolTip);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(button.get());
    QVERIFY(element);
    QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Dismiss update notice"));
    QCOMPARE(element->role(), QAccessible::Button);
}

void TestAppButtonStyle::capsulesFitTheirTitle_data()
{
    QTest::addColumn<ButtonKind>("kind");
    // Only the two capsule looks are listed; the icon look is sized as a circle and checked in its
    // own test.
    QTest::addColumn<AppButtonStyle>("style");
    QTest::newRow("primary push button") << ButtonKind::push << AppButtonStyle::primary;
    QTest::newRow("secondary push button") << ButtonKind::push << AppButtonStyle::secondary;
    QTest::newRow("primary tool button") << ButtonKind::tool << AppButtonStyle::primary;
    QTest::newRow("secondary tool button") << ButtonKind::tool << AppButtonStyle::secondary;
}

void TestAppButtonStyle::capsulesFitTheirTitle()
{
    QFETCH(ButtonKind, kind);
    QFETCH(AppButtonStyle, style);

    const auto shortButton = makeButton(kind, QStringLiteral("Done"));
    const auto longButton = makeButton(kind, QStringLiteral("Open Contact Form"));
    const auto withIcon =
        makeButton(kind, QStringLiteral("Open Contact Form"), symbolIcon(QStringLiteral("arrow.up.right")));
    for (auto *button : {shortButton.get(), longButton.get(), withIcon.get()})
        appButtonStyle(button, style);

    const int titleWidth = longButton->fontMetrics().horizontalAdvance(longButton->text());
    // The capsule must be wider than its title by more than 24 pixels in total.
    QVERIFY(longButton->sizeHint().width() > titleWidth + 24);
    // An icon must widen the same title by at least 16 pixels.
    QVERIFY(withIcon->sizeHint().width() >= longButton->sizeHint().width() + 16);
    QVERIFY(shortButton->sizeHint().width() < longButton->sizeHint().width());
    QCOMPARE(shortButton->sizeHint().height(), longButton->sizeHint().height());
    QVERIFY(shortButton->sizeHint().height() >= 30);

    // Changing the title later resizes the capsule.
    shortButton->setText(longButton->text());
    // The short button must now report exactly the long one's hint, so the hint is recomputed from
    // the current title.
    QCOMPARE(shortButton->sizeHint(), longButton->sizeHint());
}

void TestAppButtonStyle::disabledAndPressedLooks_data()
{
    QTest::addColumn<ButtonKind>("kind");
    QTest::addColumn<AppButtonStyle>("style");
    QTest::addColumn<bool>("dark");
    // Each look is rendered once in the light and once in the dark palette, giving eight rows; the
    // icon look and one capsule use tool buttons.
    for (const bool dark : {false, true}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("primary, %s", scheme) << ButtonKind::push << AppButtonStyle::primary << dark;
        QTest::addRow("secondary, %s", scheme) << ButtonKind::push << AppButtonStyle::secondary << dark;
        QTest::addRow("icon, %s", scheme) << ButtonKind::tool << AppButtonStyle::icon << dark;
        QTest::addRow("primary tool button, %s", scheme)
            << ButtonKind::tool << AppButtonStyle::primary << dark;
    }
}

void TestAppButtonStyle::disabledAndPressedLooks()
{
    QFETCH(ButtonKind, kind);
    QFETCH(AppButtonStyle, style);
    QFETCH(bool, dark);

    const auto button = makeButton(kind, QStringLiteral("Check Again"), symbolIcon(QStringLiteral("xmark")));
    appButtonStyle(button.get(), style);
    // Resizing to the hint gives the rendered image the button's real shape, which fillOf's fixed
    // coordinates rely on.
    button->resize(button->sizeHint());
    // The palette renderWidget paints this scheme with, so the accent can be compared with the
    // painted fill.
    const QPalette palette = snapshotPalette(dark);

    const QImage enabled = renderWidget(button.get(), dark);
    const QColor enabledFill = fillOf(enabled, style);
    if (style == AppButtonStyle::primary) {
        QVERIFY2(distance(enabledFill, Theme::accent(palette)) < 0.05, qPrintable(enabledFill.name()));
    } else {
        // Bordered controls stand on the window background in the palette's own lightness.
        QCOMPARE(enabledFill.lightnessF() < 0.5, dark);
    }

    // setDown paints the pressed state without a mouse; it is cleared straight after so the
    // disabled image below is not also pressed.
    button->setDown(true);
    const QImage pressed = renderWidget(button.get(), dark);
    button->setDown(false);
    QVERIFY2(distance(fillOf(pressed, style), enabledFill) > 0.05, "pressing shows no feedback");

    button->setEnabled(false);
    const QImage disabled = renderWidget(button.get(), dark);
    const QColor disabledFill = fillOf(disabled, style);
    // A disabled fill must be near grey, with HSL saturation under 0.2 whatever the look's enabled
    // colour.
    QVERIFY2(disabledFill.hslSaturationF() < 0.2, qPrintable(disabledFill.name()));
    // If the enabled title stands out from its fill by 2.0, the disabled one must stay under 1.5.
    QVERIFY2(contentContrast(disabled, disabledFill) < contentContrast(enabled, enabledFill) * 0.75,
             "a disabled title should be muted");
}

void TestAppButtonStyle::symbolIconsTakeTheTitleColour()
{
    // On the orange fill the symbol is drawn white, like the title, not in the palette's text colour.
    QPushButton button;
    // The button has no title, so the pixel sampled just left of centre can only lie on the
    // symbol.
    button.setIcon(symbolIcon(QStringLiteral("play.circle.fill")));
    appButtonStyle(&button, AppButtonStyle::primary);
    button.resize(button.sizeHint());
    const QImage image = renderWidget(&button);
    const QColor centre = image.pixelColor(image.width() / 2 - 3, image.height() / 2);
    QVERIFY2(centre.lightnessF() > 0.9, qPrintable(centre.name()));
}

void TestAppButtonStyle::hoverHighlights()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    // Margins of 40 and spacing of 30 keep the point (5, 5) inside the window but clear of every
    // button, giving the mouse a resting place.
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(30);
    QList<std::pair<QToolButton *, AppButtonStyle>> buttons;
    for (const auto style : {AppButtonStyle::primary, AppButtonStyle::secondary, AppButtonStyle::icon}) {
        auto *button = new QToolButton;
        button->setText(QStringLiteral("View Update"));
        button->setIcon(symbolIcon(QStringLiteral("xmark")));
        appButtonStyle(button, style);
        layout->addWidget(button);
        buttons.append({button, style});
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseMove(&window, QPoint(5, 5));

    for (const auto &[button, style] : buttons) {
        // From the second button on, the mouse still rests on the previous button, so this button
        // is out from under it before its resting fill is sampled; QTRY waits because hover state
        // arrives through events.
        QTRY_VERIFY(!button->underMouse());
        const QColor resting = fillOf(button->grab().toImage(), style);
        QTest::mouseMove(button, QPoint(button->width() / 2, button->height() / 2));
        QTRY_VERIFY(button->underMouse());
        // The hovered fill must differ from the resting fill by more than 0.03, polled until the
        // repaint lands.
        QTRY_VERIFY2(distance(fillOf(button->grab().toImage(), style), resting) > 0.03,
                     "hovering shows no feedback");
    }
}

void TestAppButtonStyle::keyboardFocusShowsARing()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QPushButton(QStringLiteral("Visit Website"));
    auto *second = new QPushButton(QStringLiteral("Explore Projects"));
    layout->addWidget(first);
    layout->addWidget(second);
    appButtonStyle(first, AppButtonStyle::secondary);
    appButtonStyle(second, AppButtonStyle::primary);
    window.show();
    // Keyboard focus and Tab handling need an active window, not only an exposed one.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const auto ringPixel = [second] {
        const QImage image = second->grab().toImage();
        // Row 1 at the middle of the second button's top edge, where a ring drawn round the
        // capsule shows.
        return image.pixelColor(image.width() / 2, 1);
    };
    const QColor withoutFocus = ringPixel();

    first->setFocus();
    // Focus reaches the second button by Tab, which is the keyboard focus the ring is for.
    QTest::keyClick(&window, Qt::Key_Tab);
    QTRY_VERIFY(second->hasFocus());
    const QColor withFocus = ringPixel();
    QVERIFY2(distance(withFocus, withoutFocus) > 0.2,
             qPrintable(withFocus.name() + " vs " + withoutFocus.name()));
    QVERIFY(withFocus.red() > withFocus.blue());
    // Also saves the focused window in the light scheme; an empty path means nothing was written.
    QVERIFY(!saveSnapshot(&window, QStringLiteral("app-button-focus-ring"), false, 2.0).isEmpty());
}

void TestAppButtonStyle::otherButtonsAreLeftAlone()
{
    QCheckBox checkBox(QStringLiteral("In Progress Only"));
    QStyle *const before = checkBox.style();
    // A check box is a QAbstractButton but neither a push nor a tool button, so the call must
    // record nothing and leave its style as it was.
    appButtonStyle(&checkBox, AppButtonStyle::primary);
    QVERIFY(!appButtonStyleOf(&checkBox));
    QCOMPARE(checkBox.style(), before);
    // A null widget must be accepted without crashing; the test passes just by returning.
    appButtonStyle(nullptr, AppButtonStyle::secondary);
}

void TestAppButtonStyle::snapshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestAppButtonStyle::snapshots()
{
    QFETCH(bool, dark);

    QWidget sheet;
    // Row 0 holds the state headers and column 0 the look names, so each button sits at row r + 1,
    // column state + 1.
    auto *grid = new QGridLayout(&sheet);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const QStringList states{QStringLiteral("Enabled"), QStringLiteral("Pressed"),
                             QStringLiteral("Disabled")};
    for (int column = 0; column < states.size(); ++column) {
        auto *header = new QLabel(states[column]);
        Theme::applyTextStyle(header, TextStyle::caption, Foreground::secondary);
        grid->addWidget(header, 0, column + 1, Qt::AlignCenter);
    }
    struct Row {
        QString name;
        AppButtonStyle style;
        QString title;
        QString symbol;
    };
    const QList<Row> rows{
        {QStringLiteral("primary"), AppButtonStyle::primary, QStringLiteral("Explore Projects"), QString()},
        {QStringLiteral("primary + symbol"), AppButtonStyle::primary, QStringLiteral("Watch Demo"),
         QStringLiteral("play.circle.fill")},
        {QStringLiteral("secondary"), AppButtonStyle::secondary, QStringLiteral("Done"), QString()},
        {QStringLiteral("secondary + symbol"), AppButtonStyle::secondary, QStringLiteral("Open Project"),
         QStringLiteral("arrow.up.right")},
        {QStringLiteral("icon"), AppButtonStyle::icon, QStringLiteral("Dismiss update notice"),
         QStringLiteral("xmark")},
    };
    for (int r = 0; r < rows.size(); ++r) {
        auto *name = new QLabel(rows[r].name);
        Theme::applyTextStyle(name, TextStyle::callout, Foreground::secondary);
        grid->addWidget(name, r + 1, 0);
        for (int column = 0; column < states.size(); ++column) {
            QAbstractButton *button = nullptr;
            // The icon look is shown on a tool button, the capsules on push buttons.
            if (rows[r].style == AppButtonStyle::icon)
                button = new QToolButton;
            else
                button = new QPushButton;
            button->setText(rows[r].title);
            if (!rows[r].symbol.isEmpty())
                button->setIcon(symbolIcon(rows[r].symbol));
            appButtonStyle(button, rows[r].style);
            // Column 1 is the pressed state and column 2 the disabled one; column 0 is enabled and
            // not pressed.
            button->setDown(column == 1);
            button->setEnabled(column != 2);
            grid->addWidget(button, r + 1, column + 1, Qt::AlignCenter);
        }
    }
    // saveSnapshot writes the sheet in the chosen scheme and returns its path, empty when nothing
    // was written.
    QVERIFY(!saveSnapshot(&sheet, QStringLiteral("app-button-styles"), dark, 2.0).isEmpty());
}

QTEST_MAIN(TestAppButtonStyle)
#include "tst_app_button_style.moc"
