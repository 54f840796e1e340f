// The pass that refuses JSON text too deep or too dense for its size before QJsonDocument parses it.

#include "network/JSONBounds.h"

#include <QTest>

namespace {

// `depth` arrays, each opened with "[ " and closed with " ]".
QByteArray spacedNesting(int depth)
{
    return QByteArray("[ ").repeated(depth) + QByteArray(" ]").repeated(depth);
}

// An array of `count` times `value`, with `blanks` blanks after each comma, and `padding` blanks after it.
QByteArray spacedArray(const QByteArray &value, int count, int blanks, int padding)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
        text += i ? "," + QByteArray(blanks, ' ') + value : value;
    return text + "]" + QByteArray(padding, ' ');
}

QByteArray project(const QByteArray &name)
{
    return "{\"id\":\"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3041\",\"name\":\"" + name +
           "\",\"summary\":\"Notes in orbit.\",\"techStack\":\"Swift, "
           "Metal\",\"url\":null,\"isCurrent\":true}";
}

// The text the issue was found with: nested empty arrays, twenty deep, in one array.
QByteArray nestedArrays(int groups)
{
    return "[" + QByteArray("[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]],").repeated(groups).chopped(1) + "]";
}

} // namespace

class TestJSONBounds : public QObject {
    Q_OBJECT
private slots:
    void bounds_data();
    void bounds();
};

void TestJSONBounds::bounds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("exceeded"); // empty: within the bounds
    const QString tooDeep = QStringLiteral("arrays and objects nested deeper than 64 levels");
    const QString tooDense = QStringLiteral("more than one value per 4 bytes");
    const QByteArray room(1800, ' '); // room for 64 arrays of eight values each

    QTest::newRow("empty text") << QByteArray() << QString();
    QTest::newRow("empty list") << QByteArray("[]") << QString();
    QTest::newRow("a list of projects") << "[" + project("Orbit") + "," + project("Kest") + "]" << QString();
    QTest::newRow("a cache file") << "{\"schemaVersion\":1,\"projects\":[" + project("Orbit") +
                                         "],\"fetchedAt\":737000000.125}"
                                  << QString();
    QTest::newRow("an empty cache file")
        << QByteArray("{\"schemaVersion\":1,\"projects\":[],\"fetchedAt\":0}") << QString();

    // Depth.
    QTest::newRow("64 levels") << spacedNesting(64) + room << QString();
    QTest::newRow("65 levels") << spacedNesting(65) + room << tooDeep;
    QTest::newRow("64 levels of objects")
        << QByteArray("{\"a\": ").repeated(63) + "{ }" + QByteArray(" }").repeated(63) + room << QString();
    QTest::newRow("65 levels of objects and arrays")
        << QByteArray("{\"a\": [ ").repeated(32) + "{ }" + QByteArray(" ] }").repeated(32) + room << tooDeep;
    QTest::newRow("1100 levels") << spacedNesting(1100) << tooDeep;
    QTest::newRow("only opened, never closed") << QByteArray(1000, '[') + room << tooDeep;
    QTest::newRow("closings first do not make room")
        << QByteArray(100, ']') + spacedNesting(65) + room << tooDeep;

    // Strings are skipped, escapes included.
    QTest::newRow("brackets in a string") << "[\"" + QByteArray(1000, '[') + "\"]" << QString();
    QTest::newRow("brackets in a key") << "{\"" + QByteArray(1000, '{') + "\": 1}" << QString();
    QTest::newRow("brackets after an escaped quote")
        << "[\"a\\\"" + QByteArray(1000, '[') + "\"]" << QString();
    QTest::newRow("an escaped backslash ends before the quote")
        << "[\"a\\\\\", " + spacedNesting(64) + "]" + room << tooDeep;
    QTest::newRow("commas and zeros in a string")
        << "[\"" + QByteArray("0,").repeated(1000) + "\"]" << QString();
    QTest::newRow("a string left open") << "[\"" + QByteArray(1000, '[') << QString();
    QTest::newRow("a backslash at the end") << QByteArray("[\"\\") << QString();

    // Values per byte: 4 bytes for a number or a literal, 8 for a string, 32 for an array or an object
    // (the outer array included).
    QTest::newRow("numbers, at the limit") << spacedArray("0", 3000, 2, 33) << QString();
    QTest::newRow("numbers, a byte short") << spacedArray("0", 3000, 2, 32) << tooDense;
    QTest::newRow("strings, at the limit") << spacedArray("\"ab\"", 1500, 3, 34) << QString();
    QTest::newRow("strings, a byte short") << spacedArray("\"ab\"", 1500, 3, 33) << tooDense;
    QTest::newRow("arrays, at the limit") << spacedArray("[]", 400, 29, 60) << QString();
    QTest::newRow("arrays, a byte short") << spacedArray("[]", 400, 29, 59) << tooDense;
    QTest::newRow("objects, a byte short") << spacedArray("{}", 400, 29, 59) << tooDense;
    QTest::newRow("the issue's text") << nestedArrays(1000) << tooDense;
    QTest::newRow("two bytes per number") << "[" + QByteArray("0,").repeated(5000) + "0]" << tooDense;
    QTest::newRow("literals are values") << "[" + QByteArray("0,true,").repeated(1000) + "null]" << tooDense;
    // An object member of five bytes holds one value: its key is no value.
    QTest::newRow("keys are no values")
        << "{" + QByteArray("\"\":0,").repeated(1000) + "\"\":0}" << QString();
    QTest::newRow("values inside arrays inside objects")
        << "{\"a\":[" + QByteArray("0,").repeated(5000) + "0]}" << tooDense;
    QTest::newRow("1024 values in any text") << "[" + QByteArray("0,").repeated(1015) + "0]" << QString();
    QTest::newRow("1025 in 2035 bytes") << "[" + QByteArray("0,").repeated(1016) + "0]" << tooDense;
}

void TestJSONBounds::bounds()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, exceeded);
    QCOMPARE(JSONBounds::exceeded(json).value_or(QString()), exceeded);
}

QTEST_GUILESS_MAIN(TestJSONBounds)
#include "tst_json_bounds.moc"
