// The pass that refuses JSON text too deep or too dense for its size before QJsonDocument parses it.

#include "network/JSONBounds.h"

#include <QTest>

namespace {

// `depth` arrays, each opened with "[ " and closed with " ]": four bytes per value.
QByteArray spacedNesting(int depth)
{
    return QByteArray("[ ").repeated(depth) + QByteArray(" ]").repeated(depth);
}

// An array of `count` zeros, four bytes per value ("0,  "), and `padding` blanks after it.
QByteArray spacedZeros(int count, int padding)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
        text += i ? ",  0" : "0";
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

    QTest::newRow("empty text") << QByteArray() << QString();
    QTest::newRow("empty list") << QByteArray("[]") << QString();
    QTest::newRow("a list of projects") << "[" + project("Orbit") + "," + project("Kest") + "]" << QString();
    QTest::newRow("a cache file") << "{\"schemaVersion\":1,\"projects\":[" + project("Orbit") +
                                         "],\"fetchedAt\":737000000.125}"
                                  << QString();

    // Depth.
    QTest::newRow("64 levels") << spacedNesting(64) << QString();
    QTest::newRow("65 levels") << spacedNesting(65) << tooDeep;
    QTest::newRow("64 levels of objects")
        << QByteArray("{\"a\": ").repeated(63) + "{ }" + QByteArray(" }").repeated(63) << QString();
    QTest::newRow("65 levels of objects and arrays")
        << QByteArray("{\"a\": [ ").repeated(32) + "{ }" + QByteArray(" ] }").repeated(32) << tooDeep;
    QTest::newRow("the issue's text") << nestedArrays(1000) << tooDense;
    QTest::newRow("1100 levels") << spacedNesting(1100) << tooDeep;
    QTest::newRow("only opened, never closed") << QByteArray(1000, '[') << tooDeep;
    QTest::newRow("closings first do not make room") << QByteArray(100, ']') + spacedNesting(65) << tooDeep;

    // Strings are skipped, escapes included.
    QTest::newRow("brackets in a string") << "[\"" + QByteArray(1000, '[') + "\"]" << QString();
    QTest::newRow("brackets in a key") << "{\"" + QByteArray(1000, '{') + "\": 1}" << QString();
    QTest::newRow("brackets after an escaped quote")
        << "[\"a\\\"" + QByteArray(1000, '[') + "\"]" << QString();
    QTest::newRow("an escaped backslash ends before the quote")
        << "[\"a\\\\\", " + spacedNesting(65) + "]" << tooDeep;
    QTest::newRow("commas and zeros in a string")
        << "[\"" + QByteArray("0,").repeated(1000) + "\"]" << QString();
    QTest::newRow("a string left open") << "[\"" + QByteArray(1000, '[') << QString();
    QTest::newRow("a backslash at the end") << QByteArray("[\"\\") << QString();

    // Values per byte.
    QTest::newRow("one value per 4 bytes") << spacedZeros(999, 5) << QString();
    QTest::newRow("one value too many") << spacedZeros(999, 4) << tooDense;
    QTest::newRow("two bytes per value") << "[" + QByteArray("0,").repeated(1000) + "0]" << tooDense;
    QTest::newRow("literals are values") << "[" + QByteArray("0,true,").repeated(1000) + "null]" << tooDense;
    QTest::newRow("empty strings are values")
        << "[" + QByteArray("\"\",").repeated(1000) + "\"\"]" << tooDense;
    // An object member of five bytes holds one value: its key is no value.
    QTest::newRow("keys are no values")
        << "{" + QByteArray("\"\":0,").repeated(1000) + "\"\":0}" << QString();
    QTest::newRow("values inside arrays inside objects")
        << "{\"a\":[" + QByteArray("0,").repeated(1000) + "0]}" << tooDense;
    QTest::newRow("sixteen values in any text") << QByteArray("[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]") << QString();
    QTest::newRow("seventeen in 33 bytes") << QByteArray("[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]") << tooDense;
}

void TestJSONBounds::bounds()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, exceeded);
    QCOMPARE(JSONBounds::exceeded(json).value_or(QString()), exceeded);
}

QTEST_GUILESS_MAIN(TestJSONBounds)
#include "tst_json_bounds.moc"
