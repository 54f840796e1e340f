// Headings, modal dialogs and hidden content as assistive technologies see them through Qt's accessible
// interfaces (what the platform bridges, AT-SPI among them, read).

#include "widgets/AccessibleHeading.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Each check asks for the element again instead of keeping one, so the role and text it reads are
// the ones Qt reports at that moment.
QAccessibleInterface *element(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data feeds its rows one at a
// time to the test of the same name.
class TestAccessibilityTraits : public QObject {
    Q_OBJECT

private slots:
    void headingsHaveTheRoleAndTheText_data();
    void headingsHaveTheRoleAndTheText();
    void modalDialog();
    void hiddenContentLeavesTheTree();
};

void TestAccessibilityTraits::headingsHaveTheRoleAndTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::TextFormat>("format");
    // When true, the label's element is queried before the label is marked, so the interface
    // already exists when the heading mark is applied.
    QTest::addColumn<bool>("seenBefore");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << QStringLiteral("Settings") << Qt::PlainText << false
                           << QStringLiteral("Settings");
    // With PlainText the tags and the ampersand are not parsed, so the spoken name is exactly the
    // typed string.
    QTest::newRow("markup-looking plain text stays as it is")
        << QStringLiteral("<b>Tom & Jerry</b>") << Qt::PlainText << false
        << QStringLiteral("<b>Tom & Jerry</b>");
    // With RichText the name is the visible words only, so "<b>Project</b> Data" is read as
    // "Project Data".
    QTest::newRow("rich text reads as its words")
        << QStringLiteral("<b>Project</b> Data") << Qt::RichText << false << QStringLiteral("Project Data");
    // Qt creates a label's element as soon as its text is set while an assistive technology listens: a
    // heading marked afterwards must still reach it.
    QTest::newRow("element made before marking")
        << QStringLiteral("General") << Qt::PlainText << true << QStringLiteral("General");
}

void TestAccessibilityTraits::headingsHaveTheRoleAndTheText()
{
    QFETCH(QString, text);
    QFETCH(Qt::TextFormat, format);
    QFETCH(bool, seenBefore);
    QFETCH(QString, name);

    QWidget window;
    auto *label = new QLabel(&window);
    label->setTextFormat(format);
    label->setText(text);
    // This first query makes the element while the label is still plain static text, and marking
    // it afterwards must still turn it into a heading.
    if (seenBefore)
        QCOMPARE(element(label)->role(), QAccessible::StaticText);
    markAccessibleHeading(label);
    QVERIFY(isAccessibleHeading(label));
    QCOMPARE(element(label)->role(), QAccessible::Heading);
    QCOMPARE(element(label)->text(QAccessible::Name), name);
    // Still one of the window's children, found from there too.
    QAccessibleInterface *parent = element(&window);
    // Index 0, because the label is the window's only child.
    QCOMPARE(parent->indexOfChild(element(label)), 0);
    QCOMPARE(parent->child(0)->role(), QAccessible::Heading);
}

void TestAccessibilityTraits::modalDialog()
{
    QWidget window;
    auto *panel = new QWidget(&window);
    // Checked before marking, so the modal state seen later comes from markAccessibleModal and not
    // from the plain widget.
    QCOMPARE(element(panel)->state().modal, false);
    markAccessibleModal(panel);
    // The name is set after marking and is still read through the Dialog element.
    panel->setAccessibleName(QStringLiteral("Orbit demo"));
    QCOMPARE(element(panel)->role(), QAccessible::Dialog);
    QVERIFY(element(panel)->state().modal);
    QCOMPARE(element(panel)->text(QAccessible::Name), QStringLiteral("Orbit demo"));
}

void TestAccessibilityTraits::hiddenContentLeavesTheTree()
{
    QWidget window;
    auto *content = new QWidget(&window);
    auto *column = new QVBoxLayout(content);
    auto *button = new QPushButton(QStringLiteral("Contact"));
    column->addWidget(button);
    column->addWidget(new QLabel(QStringLiteral("Projects")));
    window.show();
    // The window must be shown and exposed so the children have on-screen positions for the
    // childAt hit test further down.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The role is recorded before hiding, because hiding must keep it; only the state and the
    // children change.
    const QAccessible::Role role = element(content)->role();
    // The button and the label become children of content through its layout, which gives two.
    QCOMPARE(element(content)->childCount(), 2);

    setHiddenFromAccessibility(content, true);
    QVERIFY(isHiddenFromAccessibility(content));
    QAccessibleInterface *hidden = element(content);
    QCOMPARE(hidden->role(), role);
    QVERIFY(hidden->state().invisible);
    // While hidden, every route to a child yields nothing: the count, child(0), indexOfChild and a
    // hit test at a point two pixels inside the button.
    QCOMPARE(hidden->childCount(), 0);
    QCOMPARE(hidden->child(0), nullptr);
    QCOMPARE(hidden->indexOfChild(element(button)), -1);
    QCOMPARE(hidden->childAt(button->mapToGlobal(QPoint(2, 2)).x(), button->mapToGlobal(QPoint(2, 2)).y()),
             nullptr);
    // Only the accessible tree loses the content; the widget itself stays visible.
    QVERIFY(content->isVisible()); // still on screen

    setHiddenFromAccessibility(content, false);
    QVERIFY(!isHiddenFromAccessibility(content));
    QVERIFY(!element(content)->state().invisible);
    QCOMPARE(element(content)->childCount(), 2);
    // Un-hiding restores the children in layout order, so the button comes first.
    QCOMPARE(element(content)->child(0)->text(QAccessible::Name), QStringLiteral("Contact"));
}

QTEST_MAIN(TestAccessibilityTraits)
#include "tst_accessibility_traits.moc"
