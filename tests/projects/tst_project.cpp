/*
 * Tests Project's JSON decoding and encoding, both for one object and for lists through
 * decodeProjects and encodeProjects, and its derived values: website address, technology items,
 * demo key and demo video. The anonymous-namespace helpers build one reference project in two
 * matching forms, fullObject and fullProject, and pair rawProject with orbit for hand-written JSON
 * text. Each _data slot pairs an input with either the expected projects or a fragment of the
 * DecodingError detail, and its test slot accepts only that outcome. The list table also probes
 * the text layer: white space, escapes, UTF-8, nesting and value-density bounds, and number forms.
 */
#include "async/Failure.h"
#include "projects/CachedProjects.h"
#include "projects/Project.h"

#include "ProjectTestSupport.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

namespace {

// Canonical lower-case text; several rows alter it (capitals, braces, no dashes, a first letter
// out of range) and expect the altered text back in the error detail.
const QString kId = QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3041");

// A complete project object with all eight keys.
QJsonObject fullObject()
{
    // Must stay field-for-field equal to fullProject(), since the decoding rows and the encoding
    // test compare one against the other.
    return QJsonObject{
        {"id", kId},
        {"name", "Orbit Notes App"},
        {"summary", "Notes in orbit."},
        {"techStack", "Swift, SwiftUI"},
        {"url", "https://orbit.example/notes"},
        {"isCurrent", true},
        {"logoSlug", "orbit"},
        {"projectType", "personal"},
    };
}

// All three optional fields (url, logoSlug, projectType) hold values here, so rows can clear each
// one on its own.
Project fullProject()
{
    Project project;
    project.id = QUuid(kId);
    project.name = QStringLiteral("Orbit Notes App");
    project.summary = QStringLiteral("Notes in orbit.");
    project.techStack = QStringLiteral("Swift, SwiftUI");
    project.url = QStringLiteral("https://orbit.example/notes");
    project.isCurrent = true;
    project.logoSlug = QStringLiteral("orbit");
    project.projectType = QStringLiteral("personal");
    return project;
}

// fullObject() with `key` replaced by `value`; an undefined value removes the key.
QByteArray withKey(const QString &key, const QJsonValue &value)
{
    QJsonObject object = fullObject();
    // Passing QJsonValue::Null keeps the key with a null value, which the rows tell apart from a
    // removed key.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    // Compact text; decodesValidObjects wraps it in brackets to get a one-element list.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Both optional fields default to nullopt, so a call with only a name also clears logoSlug and
// projectType, and demoKey and video then fall back to the name.
Project withName(const QString &name, std::optional<QString> logoSlug = std::nullopt,
                 std::optional<QString> projectType = std::nullopt)
{
    Project project = fullProject();
    project.name = name;
    project.logoSlug = std::move(logoSlug);
    project.projectType = std::move(projectType);
    return project;
}

// Raw JSON text for the list table: a project object with the five required keys (the id kId, the
// summary "Notes in orbit.", the technologies "Swift", current); `name` is raw JSON text, `more` raw
// members appended after them (starting with a comma).
QByteArray rawProject(const QByteArray &name = "\"Orbit\"", const QByteArray &more = {})
{
    // Built by plain concatenation rather than through QJsonDocument, so rows can inject
    // malformed, duplicated or escaped text verbatim; for example rawProject("1") makes the name
    // the number 1, and more set to "," leaves a trailing comma.
    return "{\"id\":\"" + kId.toUtf8() + "\",\"name\":" + name +
           ",\"summary\":\"Notes in orbit.\",\"techStack\":\"Swift\",\"isCurrent\":true" + more + "}";
}

QByteArray rawList(const QByteArray &element)
{
    return "[" + element + "]";
}

QByteArray nested(int depth, const QByteArray &inner = {})
{
    // nested(2) gives "[[]]": depth opening brackets, the inner text, then depth closing brackets.
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// The project rawProject() describes, named `name`.
Project orbit(const QString &name = QStringLiteral("Orbit"))
{
    // url, logoSlug and projectType stay empty, matching the five keys rawProject writes.
    Project project;
    project.id = QUuid(kId);
    project.name = name;
    project.summary = QStringLiteral("Notes in orbit.");
    project.techStack = QStringLiteral("Swift");
    project.isCurrent = true;
    return project;
}

QList<Project> orbitList(const QString &name = QStringLiteral("Orbit"))
{
    return {orbit(name)};
}

// The text of a UTF-16 literal, a byte order mark at its start included (QString::fromUtf16 drops it).
QString utf16(const char16_t *text)
{
    // The length counts char16_t units, so a character outside the BMP is copied as its two
    // surrogates and nothing is converted or dropped.
    return QString(reinterpret_cast<const QChar *>(text),
                   qsizetype(std::char_traits<char16_t>::length(text)));
}

} // namespace

// Each _data slot fills a table that the slot of the same name reads row by row through QFETCH.
class TestProject : public QObject {
    Q_OBJECT
private slots:
    void decodesValidObjects_data();
    void decodesValidObjects();
    void rejectsInvalidObjects_data();
    void rejectsInvalidObjects();
    void encodesOptionalKeysOnlyWithAValue();
    void decodesAndEncodesLists();
    void decodesListText_data();
    void decodesListText();
    void readsBackWhatItWrites();
    void equalityAndHashingTakeEveryField();
    void websiteURL_data();
    void websiteURL();
    void techStackItems_data();
    void techStackItems();
    void demoKey_data();
    void demoKey();
    void video_data();
    void video();
    void videoAddressAndTitle();
};

void TestProject::decodesValidObjects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Project>("expected");

    // Compact here, while the next rows use indented toJson output; both layouts must decode
    // alike.
    const QByteArray full = QJsonDocument(fullObject()).toJson(QJsonDocument::Compact);
    QTest::newRow("all eight keys") << full << fullProject();

    Project noOptionals = fullProject();
    noOptionals.url.reset();
    noOptionals.logoSlug.reset();
    noOptionals.projectType.reset();
    QJsonObject bare = fullObject();
    bare.remove("url");
    bare.remove("logoSlug");
    bare.remove("projectType");
    // Absent and null optional keys both decode to empty optionals; bare is reused below for the
    // null row after the three keys are put back as null.
    QTest::newRow("optional keys absent") << QJsonDocument(bare).toJson() << noOptionals;
    bare.insert("url", QJsonValue::Null);
    bare.insert("logoSlug", QJsonValue::Null);
    bare.insert("projectType", QJsonValue::Null);
    QTest::newRow("optional keys null") << QJsonDocument(bare).toJson() << noOptionals;

    QTest::newRow("extra keys ignored") << withKey("stars", 42) << fullProject();
    // Key matching is case-sensitive: "Name" is an unknown key and is ignored, and the real "name"
    // still decides.
    QTest::newRow("key of another case ignored") << withKey("Name", "Other") << fullProject();

    Project empty = fullProject();
    // Empty and blank strings are kept exactly, so the decoder neither trims text nor turns empty
    // text into an absent value.
    empty.name = QString("");
    empty.url = QString("");
    empty.logoSlug = QString("  ");
    QJsonObject emptyObject = fullObject();
    emptyObject.insert("name", "");
    emptyObject.insert("url", "");
    emptyObject.insert("logoSlug", "  ");
    QTest::newRow("empty strings kept untrimmed") << QJsonDocument(emptyObject).toJson() << empty;

    // QUuid compares by value, so the upper-case text decodes equal to kId's lower-case form.
    QTest::newRow("upper-case UUID") << withKey("id", kId.toUpper()) << fullProject();

    Project notCurrent = fullProject();
    notCurrent.isCurrent = false;
    QTest::newRow("isCurrent false") << withKey("isCurrent", false) << notCurrent;

    Project unicode = fullProject();
    // The name mixes an accented letter, a character outside the BMP and typographic quotes.
    unicode.name = QStringLiteral("Kést 𝐀 “Beacon”");
    QTest::newRow("unicode text") << withKey("name", unicode.name) << unicode;
}

void TestProject::decodesValidObjects()
{
    QFETCH(QByteArray, json);
    QFETCH(Project, expected);
    // fromJson gets the object directly, skipping the list text layer; the next comparison sends
    // the same text through decodeProjects.
    const Project decoded = Project::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(decoded, expected);
    // Wrapping in brackets works for compact and indented rows alike, since white space between
    // tokens is allowed.
    QCOMPARE(decodeProjects("[" + json + "]"), QList<Project>{expected});
}

void TestProject::rejectsInvalidObjects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("detail");

    // Undefined makes withKey remove the key, which separates the "missing" rows from the "null"
    // ones.
    const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
    QTest::newRow("id missing") << withKey("id", absent) << "\"id\" is missing";
    QTest::newRow("id null") << withKey("id", QJsonValue::Null) << "\"id\" is null";
    QTest::newRow("id number") << withKey("id", 7) << "\"id\": expected a string, found a number";
    QTest::newRow("id not a UUID") << withKey("id", "project-1") << "is not a UUID";
    // Only the bare 36-character form with dashes is accepted: braces, removed dashes or a leading
    // blank all give "is not a UUID".
    QTest::newRow("id in braces") << withKey("id", "{" + kId + "}") << "is not a UUID";
    QTest::newRow("id without dashes") << withKey("id", QString(kId).remove('-')) << "is not a UUID";
    QTest::newRow("id with a blank") << withKey("id", " " + kId) << "is not a UUID";
    QTest::newRow("name missing") << withKey("name", absent) << "\"name\" is missing";
    QTest::newRow("name null") << withKey("name", QJsonValue::Null) << "\"name\" is null";
    QTest::newRow("summary number") << withKey("summary", 1)
                                    << "\"summary\": expected a string, found a number";
    QTest::newRow("techStack array") << withKey("techStack", QJsonArray{"Swift"})
                                     << "\"techStack\": expected a string, found an array";
    QTest::newRow("isCurrent missing") << withKey("isCurrent", absent) << "\"isCurrent\" is missing";
    QTest::newRow("isCurrent string")
        << withKey("isCurrent", "true") << "\"isCurrent\": expected a boolean, found a string";
    QTest::newRow("isCurrent number")
        << withKey("isCurrent", 1) << "\"isCurrent\": expected a boolean, found a number";
    QTest::newRow("isCurrent null") << withKey("isCurrent", QJsonValue::Null) << "\"isCurrent\" is null";
    QTest::newRow("url number") << withKey("url", 3) << "\"url\": expected a string, found a number";
    QTest::newRow("logoSlug boolean")
        << withKey("logoSlug", false) << "\"logoSlug\": expected a string, found a boolean";
    QTest::newRow("projectType object")
        << withKey("projectType", QJsonObject{}) << "\"projectType\": expected a string, found an object";
    // A top-level array; the test passes it on as an array value, so fromJson sees something that
    // is not an object.
    QTest::newRow("not an object") << QByteArray("[\"" + kId.toUtf8() + "\"]") << "expected a project object";
}

void TestProject::rejectsInvalidObjects()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, detail);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue value =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    try {
        Project::fromJson(value);
        // Reached only when fromJson returns; an exception of another type escapes the catch and
        // fails the test as well.
        QFAIL("decoded");
    } catch (const DecodingError &error) {
        // A substring match, so each row names only the telling part of the message; the full
        // detail is printed when it does not match.
        QVERIFY2(error.detail().contains(detail), qPrintable(error.detail()));
    }
}

void TestProject::encodesOptionalKeysOnlyWithAValue()
{
    Project project = fullProject();
    QJsonObject encoded = project.toJson();
    // Equality of whole objects means the encoder writes exactly the eight keys of fullObject,
    // with the same values.
    QCOMPARE(encoded, fullObject());
    QCOMPARE(encoded.value("id").toString(), kId); // canonical text: 36 characters, no braces

    project.url.reset();
    project.logoSlug.reset();
    project.projectType.reset();
    encoded = project.toJson();
    // QJsonObject::keys() returns the keys sorted, so the list is alphabetical; it shows that no
    // optional key is written as null.
    const QStringList keys = {"id", "isCurrent", "name", "summary", "techStack"};
    QCOMPARE(encoded.keys(), keys);
    // Decoding the reduced object gives back the project with its empty optionals.
    QCOMPARE(Project::fromJson(encoded), project);

    // Empty optional text is a value, and is written.
    project.url = QString();
    // QString() is a null string, yet the optional holding it is engaged, so the key still
    // appears.
    QVERIFY(project.toJson().contains("url"));
}

void TestProject::decodesAndEncodesLists()
{
    // An empty array is a valid, empty list rather than an error.
    QCOMPARE(decodeProjects("[]"), QList<Project>());
    const QList<Project> list = {withName("B"), withName("A"), withName("B")};
    QCOMPARE(decodeProjects(encodeProjects(list)), list); // order and duplicates kept
    // The encoded list is compact: no blank between the opening bracket and the first object.
    QVERIFY(encodeProjects(list).startsWith("[{"));
}

void TestProject::decodesListText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<Project>>("expected");
    QTest::addColumn<QString>("detail"); // empty when the list decodes to `expected`
    const QList<Project> none;
    const QString notJson = QStringLiteral("not valid JSON");

    const QByteArray good = QJsonDocument(fullObject()).toJson(QJsonDocument::Compact);
    QTest::newRow("object instead of array")
        << good << none << "expected an array of projects, found an object";
    QTest::newRow("second element bad")
        << "[" + good + "," + withKey("isCurrent", "true") + "]" << none << "project 1: key \"isCurrent\"";
    QTest::newRow("null element") << "[" + good + ",null]" << none
                                  << "project 1: expected a project object, found null";
    // Half of the compact object, leaving a string or an object unclosed.
    QTest::newRow("truncated") << good.left(good.size() / 2) << none << notJson;
    QTest::newRow("trailing garbage") << QByteArray("[]x") << none << notJson;
    QTest::newRow("empty body") << QByteArray() << none << notJson;
    QTest::newRow("html") << QByteArray("<html></html>") << none << notJson;

    // Well-formed lists of valid projects.
    QTest::newRow("empty list") << QByteArray("[]") << none << QString();
    QTest::newRow("JSON white space around and inside")
        << QByteArray(" \t\r\n[ \n\t]\r\n ") << none << QString();
    QTest::newRow("one project") << rawList(rawProject()) << orbitList() << QString();
    Project blankA = orbit(QStringLiteral("A"));
    blankA.summary.clear();
    blankA.techStack.clear();
    blankA.isCurrent = false;
    // An empty summary, empty technologies and a false isCurrent decode as given, and white space
    // may separate any two tokens, including the colon and comma.
    QTest::newRow("white space at every token")
        << QByteArray(" [ { \"id\" : \"" + kId.toUtf8() +
                      "\" ,\n\"name\"\t:\r\"A\" , \"summary\" : \"\" , \"techStack\" : \"\" , "
                      "\"isCurrent\" : false } , " +
                      rawProject() + " ] ")
        << QList<Project>{blankA, orbit()} << QString();
    Project allEight = orbit(QStringLiteral("n"));
    allEight.summary = QStringLiteral("s");
    allEight.techStack = QStringLiteral("C++");
    allEight.url = QStringLiteral("https://a.example");
    allEight.isCurrent = false;
    allEight.logoSlug = QStringLiteral("kest");
    allEight.projectType = QStringLiteral("work");
    // Key order in the object does not matter, and all three optional keys are filled.
    QTest::newRow("all eight keys, another order")
        << rawList("{\"projectType\":\"work\",\"logoSlug\":\"kest\",\"isCurrent\":false,\"url\":\"https://"
                   "a.example\",\"techStack\":\"C++\",\"summary\":\"s\",\"name\":\"n\",\"id\":\"" +
                   kId.toUtf8() + "\"}")
        << QList<Project>{allEight} << QString();
    QTest::newRow("nulls for the optional keys")
        << rawList(rawProject("\"A\"", ",\"url\":null,\"logoSlug\":null,\"projectType\":null"))
        << orbitList(QStringLiteral("A")) << QString();
    Project empties = orbit(QStringLiteral(""));
    empties.url = QStringLiteral("");
    empties.logoSlug = QStringLiteral("");
    QTest::newRow("empty strings") << rawList(rawProject("\"\"", ",\"url\":\"\",\"logoSlug\":\"\""))
                                   << QList<Project>{empties} << QString();
    // replace() swaps the one occurrence of kId in the raw text for its upper-case form.
    QTest::newRow("id in capitals") << rawList(rawProject().replace(kId.toUtf8(), kId.toUpper().toUtf8()))
                                    << orbitList() << QString();
    Project nilId = orbit();
    nilId.id = QUuid();
    QTest::newRow("nil UUID") << rawList(rawProject().replace(kId.toUtf8(),
                                                              "00000000-0000-0000-0000-000000000000"))
                              << QList<Project>{nilId} << QString();
    // Equal elements are both kept, in order.
    QTest::newRow("two equal projects")
        << "[" + rawProject() + "," + rawProject() + "]" << QList<Project>{orbit(), orbit()} << QString();

    // Escapes and Unicode.
    QTest::newRow("short escapes") << rawList(rawProject(R"("a\"b\\c\/d\be\ff\ng\rh\ti")"))
                                   << orbitList(QStringLiteral("a\"b\\c/d\be\ff\ng\rh\ti")) << QString();
    Project link = orbit(QStringLiteral("A"));
    link.url = QStringLiteral("https://orbit.example/notes");
    QTest::newRow("escaped slashes in a link")
        << rawList(rawProject("\"A\"", R"(,"url":"https:\/\/orbit.example\/notes")")) << QList<Project>{link}
        << QString();
    QTest::newRow("unicode escapes") << rawList(rawProject(R"("\u00e9\u4E2D\u0041\u00FF\u0100\u07ff\u0800")"))
                                     << orbitList(utf16(u"\u00e9\u4e2dA\u00ff\u0100\u07ff\u0800"))
                                     << QString();
    // An escaped high surrogate followed by an escaped low one gives the single character they
    // encode.
    QTest::newRow("escaped surrogate pair") << rawList(rawProject(R"("x\ud83d\ude00y\uD834\uDD1E")"))
                                            << orbitList(utf16(u"x\U0001F600y\U0001D11E")) << QString();
    // Escapes may yield NUL and control characters, which stay in the name as code units.
    QTest::newRow("escaped NUL and controls") << rawList(rawProject(R"("a\u0000b\u001fc\u007f")"))
                                              << orbitList(QStringLiteral("a") + QChar(0) +
                                                           QStringLiteral("b\x1f"
                                                                          "c\x7f"))
                                              << QString();
    // An escaped U+FEFF opening a string is kept, unlike a raw byte order mark in the same place.
    QTest::newRow("escaped byte order mark")
        << rawList(rawProject(R"("\ufeffA")")) << orbitList(utf16(u"\ufeffA")) << QString();
    // Each character decodes from the encoded bytes to the same text that the expected UTF-16
    // literal holds.
    QTest::newRow("UTF-8 of two, three and four bytes")
        << rawList(rawProject(
               "\"R\xC3\xA9sum\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBD\""))
        << orbitList(utf16(u"R\u00e9sum\u00e9 \u4e2d\u6587 \U0001F600 \U0010FFFD")) << QString();
    QTest::newRow("byte order mark inside a string") << rawList(rawProject("\"A\xEF\xBB\xBF"
                                                                           "B\xEF\xBB\xBF\""))
                                                     << orbitList(utf16(u"A\ufeffB\ufeff")) << QString();
    // The document's UTF-8 conversion drops a byte order mark that opens a string.
    QTest::newRow("byte order mark opening a string") << rawList(rawProject("\"\xEF\xBB\xBF"
                                                                            "A\""))
                                                      << orbitList(QStringLiteral("A")) << QString();
    // Inside a key the raw byte order mark stays, so the key no longer equals "name" and the
    // required name is reported missing.
    QTest::newRow("byte order mark opening a key")
        << rawList(rawProject().replace("\"name\"", "\"\xEF\xBB\xBFname\"")) << none
        << "project 0: key \"name\" is missing";
    QTest::newRow("DEL unescaped") << rawList(rawProject("\"a\x7F"
                                                         "b\""))
                                   << orbitList(QStringLiteral("a\x7F"
                                                               "b"))
                                   << QString();
    // The last code point below the surrogate range, the first above it and the replacement
    // character all pass.
    QTest::newRow("last characters before the surrogates and after")
        << rawList(rawProject("\"\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\""))
        << orbitList(utf16(u"\ud7ff\ue000\ufffd")) << QString();

    // Special bytes at every place of an eight-byte stretch of ordinary text.
    for (int at = 0; at <= 9; ++at) {
        // before is the plain run ahead of the special character, and text is the same run as the
        // expected decoded prefix; with at 0 the special character opens the string.
        const QByteArray before(at, 'a');
        const QString text = QString::fromLatin1(before);
        QTest::addRow("raw tab after %d characters", at)
            << rawList(rawProject("\"" + before + "\tz\"")) << orbitList(text + QStringLiteral("\tz"))
            << QString();
        QTest::addRow("raw é after %d characters", at) << rawList(rawProject("\"" + before + "\xC3\xA9z\""))
                                                       << orbitList(text + utf16(u"\u00e9z")) << QString();
        QTest::addRow("escape after %d characters", at)
            << rawList(rawProject("\"" + before + "\\nz\"")) << orbitList(text + QStringLiteral("\nz"))
            << QString();
        // The string ends right after the plain run, so the name is that run alone, empty when at
        // is 0.
        QTest::addRow("quote after %d characters", at)
            << rawList(rawProject("\"" + before + "\"")) << orbitList(text) << QString();
    }

    // Keys the record does not read.
    const QList<Project> a = orbitList(QStringLiteral("A"));
    // Unknown keys may hold a value of any type, nested or empty, and are skipped without changing
    // the project.
    QTest::newRow("unknown keys of every type")
        << rawList(
               rawProject("\"A\"", R"(,"extra":[1,-2.5e3,true,false,null,{"a":{"b":[]}},"s",{}],"more":{})"))
        << a << QString();
    // A repeated unknown key is no error.
    QTest::newRow("the same unknown key twice")
        << rawList(rawProject("\"A\"", ",\"x\":1,\"x\":[2]")) << a << QString();
    QTest::newRow("unknown key in non-ASCII")
        << rawList(rawProject("\"A\"", ",\"n\xC3\xA4me\":\"B\"")) << a << QString();
    QTest::newRow("unknown key with an escape")
        << rawList(rawProject("\"A\"", ",\"n\\u00e4me\":\"B\"")) << a << QString();
    QTest::newRow("known key spelled with an escape")
        << rawList(rawProject("\"A\"").replace("\"name\"", "\"n\\u0061me\"")) << a << QString();
    // Keys differing from known ones only in case, even with invalid values, are ignored.
    QTest::newRow("key differing in case")
        << rawList(rawProject("\"A\"", ",\"Name\":3,\"ID\":null")) << a << QString();
    // Nesting is bounded before the document parses the text (64 levels in all: the list, the project
    // and 62 more), and so is the number of values for the text's size.
    const QString tooDeep =
        QStringLiteral("not parsed as JSON: arrays and objects nested deeper than 64 levels");
    const QString tooDense = QStringLiteral("not parsed as JSON: more than one value per 4 bytes");
    const QString notParsed = QStringLiteral("not parsed as JSON: ");
    // About 2000 bytes of padding keep the nesting rows under the one-value-per-4-bytes bound, so
    // they fail, if at all, only on depth: 62 nested arrays take 124 bytes for 62 values, too
    // dense on their own.
    const QByteArray notes = ",\"notes\":\"" + QByteArray(2000, '.') + "\"";
    // 62 nested arrays plus the list and the project make 64 levels, the most accepted.
    QTest::newRow("64 levels in all")
        << rawList(rawProject("\"A\"", ",\"deep\":" + nested(62) + notes)) << a << QString();
    // One array more than the previous row passes the depth bound.
    QTest::newRow("65 levels in all")
        << rawList(rawProject("\"A\"", ",\"deep\":" + nested(63) + notes)) << none << tooDeep;
    // Without the padding, 200 levels break both bounds, so only the shared start of the message
    // is checked.
    QTest::newRow("200 levels in an unknown key")
        << rawList(rawProject("\"A\"", ",\"deep\":" + nested(200))) << none << notParsed;
    // Brackets inside a string are text, not nesting.
    QTest::newRow("brackets in a string") << rawList(rawProject("\"" + QByteArray(200, '[') + "\""))
                                          << orbitList(QString(200, QLatin1Char('['))) << QString();
    // Each element is an array of nested empty arrays, two bytes per value and far below 64
    // levels, so only the density bound is broken.
    QTest::newRow("nested empty arrays")
        << "[" + QByteArray("[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]],").repeated(1000).chopped(1) + "]"
        << none << tooDense;
    // 5001 numbers at two bytes each, more than one value per 4 bytes, in a shallow array.
    QTest::newRow("two bytes per value in an unknown key")
        << rawList(rawProject("\"A\"", ",\"n\":[" + QByteArray("0,").repeated(5000) + "0]")) << none
        << tooDense;
    // The values of these numbers are never read, so each form only has to be accepted as valid.
    QTest::newRow("numbers in exotic forms")
        << rawList(rawProject(
               "\"A\"",
               ",\"n\":[-0,0.0e-0,1E+2,1e-2,-0.5E0,123456789012345678,1.5e308,2.2250738585072014e-308,"
               "0.000000000000000000000000000001,12345678901234567890.5]"))
        << a << QString();
    QTest::newRow("300 levels in an unknown key")
        << rawList(rawProject("\"A\"", ",\"deep\":" + nested(300))) << none << notParsed;
    // Deeper nesting gives the same refusal, checked through the message's shared start.
    QTest::newRow("1100 levels in an unknown key")
        << rawList(rawProject("\"A\"", ",\"deep\":" + nested(1100))) << none << notParsed;
    QTest::newRow("integer of 19 digits")
        << rawList(rawProject("\"A\"", ",\"n\":1234567890123456789")) << a << QString();
    QTest::newRow("integer beyond 64 bits")
        << rawList(rawProject("\"A\"", ",\"n\":-99999999999999999999")) << a << QString();
    QTest::newRow("negative zero with a fraction")
        << rawList(rawProject("\"A\"", ",\"n\":-0.0")) << a << QString();
    QTest::newRow("negative zero with an exponent")
        << rawList(rawProject("\"A\"", ",\"n\":-0e0")) << a << QString();
    // A number beyond the range of a double makes the whole text unparsed, even in an ignored key,
    // and so does 1e-400 below, while the subnormal 4.9e-324 passes.
    QTest::newRow("number that overflows") << rawList(rawProject("\"A\"", ",\"n\":1e400")) << none << notJson;
    QTest::newRow("number that underflows")
        << rawList(rawProject("\"A\"", ",\"n\":1e-400")) << none << notJson;
    QTest::newRow("subnormal number") << rawList(rawProject("\"A\"", ",\"n\":4.9e-324")) << a << QString();
    QTest::newRow("exponent of five digits")
        << rawList(rawProject("\"A\"", ",\"n\":1e00002")) << a << QString();
    // A UTF-8 byte order mark before the list is accepted.
    QTest::newRow("byte order mark before the list")
        << "\xEF\xBB\xBF" + rawList(rawProject()) << orbitList() << QString();
    // With a repeated key the later value wins, and an escaped spelling of the key counts as the
    // same key.
    QTest::newRow("name twice") << rawList(rawProject("\"A\"", ",\"name\":\"B\""))
                                << orbitList(QStringLiteral("B")) << QString();
    QTest::newRow("name twice, once escaped") << rawList(rawProject("\"A\"", ",\"n\\u0061me\":\"B\""))
                                              << orbitList(QStringLiteral("B")) << QString();
    QTest::newRow("id twice") << rawList(rawProject("\"A\"", ",\"id\":\"" + kId.toUtf8() + "\"")) << a
                              << QString();
    // Only the later value decides, so a wrong type there fails even though the first value was
    // valid.
    QTest::newRow("isCurrent twice, second wrong")
        << rawList(rawProject("\"A\"", ",\"isCurrent\":\"yes\"")) << none
        << "project 0: key \"isCurrent\": expected a boolean, found a string";
    Project urlX = orbit(QStringLiteral("A"));
    urlX.url = QStringLiteral("x");
    // A later text value replaces an earlier null.
    QTest::newRow("url twice, null then text")
        << rawList(rawProject("\"A\"", ",\"url\":null,\"url\":\"x\"")) << QList<Project>{urlX} << QString();
    // Escaped lone surrogates are kept as single code units rather than refused, unlike the
    // encoded surrogates further down.
    QTest::newRow("lone high surrogate escaped")
        << rawList(rawProject(R"("a\ud83db")"))
        << orbitList(QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")) << QString();
    QTest::newRow("lone low surrogate escaped")
        << rawList(rawProject(R"("a\ude00b")"))
        << orbitList(QStringLiteral("a") + QChar(0xDE00) + QStringLiteral("b")) << QString();
    QTest::newRow("high surrogate before a letter")
        << rawList(rawProject(R"("\ud83d\u0041")")) << orbitList(QChar(0xD83D) + QStringLiteral("A"))
        << QString();
    QTest::newRow("high surrogate at the end")
        << rawList(rawProject(R"("\ud83d")")) << orbitList(QString(QChar(0xD83D))) << QString();
    // Noncharacters, raw or escaped, are ordinary text for the decoder.
    QTest::newRow("noncharacter U+FFFF")
        << rawList(rawProject("\"\xEF\xBF\xBF\"")) << orbitList(utf16(u"\uffff")) << QString();
    QTest::newRow("noncharacter U+FDD0")
        << rawList(rawProject("\"\xEF\xB7\x90\"")) << orbitList(utf16(u"\ufdd0")) << QString();
    QTest::newRow("noncharacter U+10FFFF")
        << rawList(rawProject("\"\xF4\x8F\xBF\xBF\"")) << orbitList(utf16(u"\U0010FFFF")) << QString();
    QTest::newRow("escaped noncharacter")
        << rawList(rawProject(R"("\uffff")")) << orbitList(utf16(u"\uffff")) << QString();

    // Not JSON, or JSON that the record refuses.
    QTest::newRow("white space only") << QByteArray(" \n") << none << notJson;
    // Form feed is not JSON white space, so it makes the text invalid.
    QTest::newRow("form feed before the list") << QByteArray("\f[]") << none << notJson;
    // Anything after the closing bracket, even a single NUL byte, makes the text invalid.
    QTest::newRow("NUL after the list") << QByteArray("[]\0", 3) << none << notJson;
    QTest::newRow("two documents") << QByteArray("[][]") << none << notJson;
    QTest::newRow("an object, not a list")
        << rawProject() << none << "expected an array of projects, found an object";
    QTest::newRow("truncated list") << rawList(rawProject()).chopped(3) << none << notJson;
    // A trailing comma is refused both in the list and inside an object.
    QTest::newRow("trailing comma in the list") << "[" + rawProject() + ",]" << none << notJson;
    QTest::newRow("trailing comma in an object") << rawList(rawProject("\"A\"", ",")) << none << notJson;
    QTest::newRow("missing colon") << rawList(rawProject().replace("\"name\":", "\"name\" ")) << none
                                   << notJson;
    QTest::newRow("single quotes") << rawList(rawProject("'A'")) << none << notJson;
    // The document takes some text that strict JSON does not.
    QTest::newRow("raw tab in a string")
        << rawList(rawProject("\"a\tb\"")) << orbitList(QStringLiteral("a\tb")) << QString();
    QTest::newRow("raw line break in a string")
        << rawList(rawProject("\"a\nb\"")) << orbitList(QStringLiteral("a\nb")) << QString();
    // An unknown escape gives the character after the backslash, so "\x" becomes "x" and "\017"
    // becomes "017".
    QTest::newRow("unknown escape") << rawList(rawProject(R"("a\xb")")) << orbitList(QStringLiteral("axb"))
                                    << QString();
    QTest::newRow("octal escape") << rawList(rawProject(R"("a\017")")) << orbitList(QStringLiteral("a017"))
                                  << QString();
    QTest::newRow("short unicode escape") << rawList(rawProject(R"("a\u12")")) << none << notJson;
    QTest::newRow("unicode escape with a non-hex digit")
        << rawList(rawProject(R"("a\u12g4")")) << none << notJson;
    // Malformed UTF-8 anywhere in a string (a lone continuation byte, overlong or truncated
    // sequences) makes the text invalid.
    QTest::newRow("lone continuation byte") << rawList(rawProject("\"a\x80\"")) << none << notJson;
    QTest::newRow("overlong slash") << rawList(rawProject("\"a\xC0\xAF\"")) << none << notJson;
    QTest::newRow("overlong three bytes") << rawList(rawProject("\"a\xE0\x80\xAF\"")) << none << notJson;
    QTest::newRow("truncated sequence") << rawList(rawProject("\"a\xE4\xB8\"")) << none << notJson;
    QTest::newRow("sequence cut by the quote") << rawList(rawProject("\"\xF0\x9F\x98\"")) << none << notJson;
    // A surrogate pair written as two three-byte UTF-8 sequences is refused, while the escaped
    // form of the same pair decodes.
    QTest::newRow("encoded surrogate")
        << rawList(rawProject("\"\xED\xA0\xBD\xED\xB8\x80\"")) << none << notJson;
    QTest::newRow("beyond U+10FFFF") << rawList(rawProject("\"\xF4\x90\x80\x80\"")) << none << notJson;
    QTest::newRow("byte FF") << rawList(rawProject("\"\xFF\"")) << none << notJson;
    // Invalid UTF-8 even in an ignored key's name refuses the whole text.
    QTest::newRow("invalid UTF-8 in an unknown key")
        << rawList(rawProject("\"A\"", ",\"\xC3\":1")) << none << notJson;
    // Leading zeros and plus signs are refused.
    QTest::newRow("leading zero") << rawList(rawProject("\"A\"", ",\"n\":01")) << none << notJson;
    QTest::newRow("plus sign") << rawList(rawProject("\"A\"", ",\"n\":+1")) << none << notJson;
    // A fraction with no digits after the point, or none before it, is taken; an exponent without
    // digits is not.
    QTest::newRow("fraction without digits") << rawList(rawProject("\"A\"", ",\"n\":1.")) << a << QString();
    QTest::newRow("bare fraction") << rawList(rawProject("\"A\"", ",\"n\":.5")) << a << QString();
    QTest::newRow("exponent without digits") << rawList(rawProject("\"A\"", ",\"n\":1e")) << none << notJson;
    QTest::newRow("minus alone") << rawList(rawProject("\"A\"", ",\"n\":-")) << none << notJson;
    QTest::newRow("NaN") << rawList(rawProject("\"A\"", ",\"n\":NaN")) << none << notJson;
    // Literals are case-sensitive and must end where the word ends; replace() hits only the
    // isCurrent value, the one "true" in rawProject's text.
    QTest::newRow("capitalised literal")
        << rawList(rawProject("\"A\"").replace("true", "True")) << none << notJson;
    QTest::newRow("literal run on") << rawList(rawProject("\"A\"").replace("true", "truex")) << none
                                    << notJson;
    // A valid JSON list whose element is not an object fails in the record layer, with the
    // element's index.
    QTest::newRow("element a number")
        << QByteArray("[1]") << none << "project 0: expected a project object, found a number";
    // In an empty object the first key reported missing is id.
    QTest::newRow("empty object") << QByteArray("[{}]") << none << "project 0: key \"id\" is missing";
    QTest::newRow("isCurrent missing") << rawList(rawProject().replace(",\"isCurrent\":true", "")) << none
                                       << "project 0: key \"isCurrent\" is missing";
    // Quoting the one "true" in the text turns isCurrent into a string.
    QTest::newRow("isCurrent as text") << rawList(rawProject().replace("true", "\"true\"")) << none
                                       << "project 0: key \"isCurrent\": expected a boolean, found a string";
    QTest::newRow("name null") << rawList(rawProject("null")) << none << "project 0: key \"name\" is null";
    QTest::newRow("name a number") << rawList(rawProject("1")) << none
                                   << "project 0: key \"name\": expected a string, found a number";
    QTest::newRow("url a number") << rawList(rawProject("\"A\"", ",\"url\":1")) << none
                                  << "project 0: key \"url\": expected a string, found a number";
    const QByteArray id = kId.toUtf8();
    // The detail quotes the offending id text in full.
    QTest::newRow("id in braces") << rawList(rawProject().replace(id, "{" + id + "}")) << none
                                  << "project 0: key \"id\": \"{" + kId + "}\" is not a UUID";
    QTest::newRow("id without dashes")
        << rawList(rawProject().replace(id, QByteArray(id).replace("-", ""))) << none
        << "project 0: key \"id\": \"" + QString(kId).remove('-') + "\" is not a UUID";
    // 'g' is not a hex digit, so the id fails although its length and dashes are right.
    QTest::newRow("id with a letter beyond f")
        << rawList(rawProject().replace(id, "g" + id.mid(1))) << none
        << "project 0: key \"id\": \"g" + kId.mid(1) + "\" is not a UUID";
    // An escaped digit is the digit.
    QTest::newRow("id escaped") << rawList(rawProject().replace("\"6f1c", "\"\\u0036f1c")) << orbitList()
                                << QString();
    // The characters are right but a dash is moved; the groups must have the 8-4-4-4-12 lengths.
    QTest::newRow("id dash moved")
        << rawList(rawProject().replace(id, "6f1c2a3b4-d5e-4f60-8a7b-9c0d1e2f3041")) << none
        << "project 0: key \"id\": \"6f1c2a3b4-d5e-4f60-8a7b-9c0d1e2f3041\" is not a UUID";

    // Long text, plain and escaped.
    QTest::newRow("a megabyte of ASCII") << rawList(rawProject("\"" + QByteArray(1 << 20, 'a') + "\""))
                                         << orbitList(QString(1 << 20, QLatin1Char('a'))) << QString();
    // Each repeat is 14 bytes (a six-byte escape, two-, two- and four-byte pieces) decoding to é,
    // é, a newline and an emoji; 65536 repeats make about 0.9 MB.
    QTest::newRow("a megabyte of escapes and UTF-8")
        << rawList(
               rawProject("\"" + QByteArray("\\u00e9\xC3\xA9\\n\xF0\x9F\x98\x80").repeated(1 << 16) + "\""))
        << orbitList(utf16(u"\u00e9\u00e9\n\U0001F600").repeated(1 << 16)) << QString();
    // The megabyte string is never closed, so the text ends inside it.
    QTest::newRow("a megabyte of ASCII, cut short")
        << rawList(rawProject("\"" + QByteArray(1 << 20, 'a'))) << none << notJson;
}

void TestProject::decodesListText()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<Project>, expected);
    QFETCH(QString, detail);
    // Exactly one branch has to pass for a row: decoding must succeed when detail is empty and
    // throw a DecodingError containing detail otherwise.
    try {
        const QList<Project> decoded = decodeProjects(json);
        // A row expecting an error fails here when decoding succeeds.
        QVERIFY2(detail.isEmpty(), "decoded");
        QCOMPARE(decoded.size(), expected.size());
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            // Field by field, so that a difference names its field.
            QCOMPARE(decoded[i].id, expected[i].id);
            QCOMPARE(decoded[i].name, expected[i].name);
            QCOMPARE(decoded[i].summary, expected[i].summary);
            QCOMPARE(decoded[i].techStack, expected[i].techStack);
            QCOMPARE(decoded[i].url, expected[i].url);
            QCOMPARE(decoded[i].isCurrent, expected[i].isCurrent);
            QCOMPARE(decoded[i].logoSlug, expected[i].logoSlug);
            QCOMPARE(decoded[i].projectType, expected[i].projectType);
        }
        // After the field checks, this also covers Project's own operator==.
        QCOMPARE(decoded, expected);
    } catch (const DecodingError &error) {
        // A row expecting success fails here, printing the unexpected detail.
        QVERIFY2(!detail.isEmpty(), qPrintable(error.detail()));
        QVERIFY2(error.detail().contains(detail), qPrintable(error.detail()));
    }
}

// Whatever the application writes (the cache's envelope) and a server writing the same way, with text
// of every kind, comes back unchanged.
void TestProject::readsBackWhatItWrites()
{
    // Covers a null string, escapes and controls with a NUL, several scripts, characters outside
    // the BMP, byte order marks inside and at the start, and markup.
    const QStringList texts = {
        QString(),
        QStringLiteral("Orbit Notes"),
        QStringLiteral("Résumé · Straße · Øresund"),
        QStringLiteral("\"quoted\" \\ back/slash"),
        QStringLiteral("tab\there, line\nbreak, return\r, bell\a, nul") + QChar(0),
        QStringLiteral("中文 · 日本語 · 한국어"),
        QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E emoji and music"),
        QString::fromUtf8("a byte order mark \xEF\xBB\xBF inside"),
        QChar(0xFEFF) + QStringLiteral("a byte order mark first"),
        QStringLiteral("</script><b>markup</b>"),
    };
    QList<Project> projects;
    // 500 projects cycle through the texts with a different offset per field, so each field meets
    // each text; the summary is repeated i % 7 times, and i % 2, i % 5 and i % 4 leave url,
    // logoSlug and projectType absent on some projects.
    for (qsizetype i = 0; i < 500; ++i) {
        Project p;
        p.id = QUuid::createUuid();
        p.name = texts[i % texts.size()] + QString::number(i);
        p.summary = texts[(i + 1) % texts.size()].repeated(int(i % 7));
        p.techStack = texts[(i + 2) % texts.size()];
        if (i % 2)
            p.url = texts[(i + 3) % texts.size()];
        p.isCurrent = i % 3 == 0;
        if (i % 5)
            p.logoSlug = texts[(i + 4) % texts.size()];
        if (i % 4)
            p.projectType = texts[(i + 5) % texts.size()];
        projects.append(p);
    }

    // A round trip through the list text and another through the cache's envelope, with its schema
    // version and a millisecond UTC time; both need every field and the time back exactly.
    QCOMPARE(decodeProjects(encodeProjects(projects)), projects);
    const CachedProjects cached{CachedProjects::currentSchemaVersion, projects,
                                QDateTime(QDate(2024, 5, 17), QTime(9, 30, 15, 250), Qt::UTC)};
    QCOMPARE(CachedProjects::fromJson(cached.toJson()), cached);
}

void TestProject::equalityAndHashingTakeEveryField()
{
    const Project base = fullProject();
    QList<Project> variants;
    // Each variant is a copy of base with one change, so every field gets its own variant.
    auto vary = [&](auto change) {
        Project p = base;
        change(p);
        variants.append(p);
    };
    vary([](Project &p) { p.id = QUuid::createUuid(); });
    vary([](Project &p) { p.name += "!"; });
    vary([](Project &p) { p.summary += "!"; });
    vary([](Project &p) { p.techStack += "!"; });
    vary([](Project &p) { p.url.reset(); });
    vary([](Project &p) { p.url = QString(); }); // empty text is not the same as none
    vary([](Project &p) { p.isCurrent = !p.isCurrent; });
    vary([](Project &p) { p.logoSlug = "other"; });
    vary([](Project &p) { p.projectType.reset(); });

    QSet<Project> set{base};
    for (const Project &variant : variants) {
        QVERIFY(variant != base);
        set.insert(variant);
    }
    // Nine variants plus the base give ten distinct entries; an equality that ignored a field
    // would merge two of them.
    QCOMPARE(set.size(), variants.size() + 1);
    Project copy = base;
    QCOMPARE(copy, base);
    // Equal projects must hash alike for the set lookup below to find the copy.
    QCOMPARE(qHash(copy), qHash(base));
    QVERIFY(set.contains(copy));
}

void TestProject::websiteURL_data()
{
    // An optional column needs the metatype declared in ProjectTestSupport.h.
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QUrl>("expected"); // empty: none

    QTest::newRow("none") << std::optional<QString>() << QUrl();
    QTest::newRow("https") << std::optional<QString>("https://orbit.example/notes?x=1#top")
                           << QUrl("https://orbit.example/notes?x=1#top");
    QTest::newRow("http with port") << std::optional<QString>("http://localhost:8080/")
                                    << QUrl("http://localhost:8080/");
    QTest::newRow("scheme in capitals")
        << std::optional<QString>("HTTPS://Orbit.example/Notes") << QUrl("HTTPS://Orbit.example/Notes");
    // Only http and https with a non-empty host give an address; other schemes, missing hosts, a
    // blank in the host and text without a scheme give none.
    QTest::newRow("ftp") << std::optional<QString>("ftp://orbit.example/file") << QUrl();
    QTest::newRow("empty host") << std::optional<QString>("https:///notes") << QUrl();
    QTest::newRow("scheme only") << std::optional<QString>("http://") << QUrl();
    QTest::newRow("not a URL") << std::optional<QString>("not a url at all") << QUrl();
    QTest::newRow("no scheme") << std::optional<QString>("orbit.example/notes") << QUrl();
    QTest::newRow("empty") << std::optional<QString>("") << QUrl();
    QTest::newRow("javascript") << std::optional<QString>("javascript:alert(1)") << QUrl();
    QTest::newRow("file") << std::optional<QString>("file:///etc/passwd") << QUrl();
    QTest::newRow("mailto") << std::optional<QString>("mailto:someone@orbit.example") << QUrl();
    QTest::newRow("blank inside host") << std::optional<QString>("https://orbit example/") << QUrl();
}

void TestProject::websiteURL()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QUrl, expected);
    Project project = fullProject();
    project.url = text;
    const std::optional<QUrl> url = project.websiteURL();
    // An empty expected QUrl means no address, so the row passes only when websiteURL returns
    // nullopt; any address produced is printed.
    if (expected.isEmpty()) {
        QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
    } else {
        QVERIFY(url);
        QCOMPARE(*url, expected);
    }
}

void TestProject::techStackItems_data()
{
    QTest::addColumn<QString>("techStack");
    QTest::addColumn<QStringList>("expected");
    // Items are split at commas, trimmed of white space (no-break space and line separator
    // included), and empty pieces dropped, with order and duplicates kept.
    QTest::newRow("simple") << "Swift,Metal" << QStringList{"Swift", "Metal"};
    QTest::newRow("blank piece dropped")
        << "Metal, OpenGL,  ,Vulkan" << QStringList{"Metal", "OpenGL", "Vulkan"};
    QTest::newRow("line breaks trimmed") << " Metal ,\nVulkan " << QStringList{"Metal", "Vulkan"};
    QTest::newRow("three commas") << ",,," << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blank") << " \t\n" << QStringList{};
    QTest::newRow("duplicates and order kept") << "b, a, b" << QStringList{"b", "a", "b"};
    QTest::newRow("inner blanks kept") << "Core Data , Swift UI" << QStringList{"Core Data", "Swift UI"};
    QTest::newRow("no-break space trimmed")
        << QString("\u00A0Rust\u00A0,\u2028Go") << QStringList{"Rust", "Go"};
}

void TestProject::techStackItems()
{
    QFETCH(QString, techStack);
    QFETCH(QStringList, expected);
    Project project = fullProject();
    project.techStack = techStack;
    QCOMPARE(project.techStackItems(), expected);
    // The first few items and the count of the rest (the detail pane shows a bounded number).
    for (const qsizetype limit : {qsizetype(0), qsizetype(1), qsizetype(2), expected.size()}) {
        // Starts at -1 so that a call that never writes it fails.
        qsizetype more = -1;
        QCOMPARE(project.techStackItems(limit, &more), expected.mid(0, limit));
        // For example, three items with limit 2 give the first two and more = 1; an empty list
        // with limit 1 gives nothing and more = max(0, -1) = 0.
        QCOMPARE(more, std::max<qsizetype>(0, expected.size() - limit));
    }
}

void TestProject::demoKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("logoSlug");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    // A slug that is not blank wins and is only trimmed and lower-cased, its underscore kept; a
    // blank or empty slug falls back to the name.
    QTest::newRow("slug trimmed and lower-cased")
        << "X" << std::optional<QString>(" Kest_Beacon\n") << "kest_beacon";
    QTest::newRow("blank slug falls back to the name")
        << "Tessera" << std::optional<QString>("  ") << "tessera";
    QTest::newRow("empty slug falls back to the name")
        << "Tessera" << std::optional<QString>("") << "tessera";
    // From the name: trimmed, lower-cased, and each character that is neither letter nor number
    // becomes a dash, underscore and blank included, with no collapsing of runs.
    QTest::newRow("name: blanks become dashes") << "Kest Beacon" << none << "kest-beacon";
    QTest::newRow("name: nothing collapsed") << "Kest  Beacon" << none << "kest--beacon";
    QTest::newRow("name: punctuation kept as a dash") << "Orbit Notes App!" << none << "orbit-notes-app-";
    QTest::newRow("name: trimmed first") << "\n Marlow Ledger \t" << none << "marlow-ledger";
    QTest::newRow("name: underscore replaced") << "Kest_Beacon" << none << "kest-beacon";
    QTest::newRow("name: unicode letters and numbers kept") << "Ünïcode ٣ Ωmega" << none << "ünïcode-٣-ωmega";
    // The check goes by whole characters: a letter outside the BMP stays whole, and an emoji
    // becomes one dash, not one per surrogate.
    QTest::newRow("name: letter outside the BMP is one letter") << "a𝐀b" << none << "a𝐀b";
    QTest::newRow("name: emoji is one dash") << "a😀b" << none << "a-b";
}

void TestProject::demoKey()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, logoSlug);
    QFETCH(QString, expected);
    // withName leaves projectType empty here, so only name and slug shape the key.
    QCOMPARE(withName(name, logoSlug).demoKey(), expected);
}

void TestProject::video_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("logoSlug");
    QTest::addColumn<std::optional<QString>>("projectType");
    QTest::addColumn<QString>("file"); // empty: no demo
    const std::optional<QString> none;
    auto text = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };

    // The demo key picks a file, and several keys lead to the same file.
    QTest::newRow("orbit-notes-app") << "Orbit Notes App" << none << none << "Tessera.mp4";
    QTest::newRow("tessera slug") << "Anything" << text("Tessera") << none << "Tessera.mp4";
    QTest::newRow("marlow-ledger") << "Marlow Ledger" << none << none << "MarlowBySolveyVid.mp4";
    QTest::newRow("marlow-ledger-app slug")
        << "X" << text("marlow-ledger-app") << none << "MarlowBySolveyVid.mp4";
    for (const char *slug : {"wanderlight", "keystone", "keystone-app", "kest-beacon", "kest_beacon"})
        QTest::addRow("slug %s", slug) << "X" << text(slug) << none << "Kest_beacon.mp4";
    QTest::newRow("slug Kest_Beacon") << "X" << text("Kest_Beacon") << none << "Kest_beacon.mp4";
    QTest::newRow("name Kest Beacon") << "Kest Beacon" << none << none << "Kest_beacon.mp4";
    // Keys with doubled or trailing dashes match no file, so there is no demo.
    QTest::newRow("name with two blanks") << "Kest  Beacon" << none << none << "";
    QTest::newRow("name with punctuation") << "Orbit Notes App!" << none << none << "";
    // A non-blank slug decides even when the name alone would match.
    QTest::newRow("slug wins over a matching name") << "Tessera" << text("unknown") << none << "";
    QTest::newRow("blank slug uses the name") << "Tessera" << text(" ") << none << "Tessera.mp4";
    // A projectType of "work", matched after trimming and ignoring case, suppresses the demo; only
    // that word does, so "works" and other types keep it.
    QTest::newRow("work suppresses") << "Tessera" << none << text("work") << "";
    QTest::newRow("Work with blanks suppresses") << "X" << text("kest_beacon") << text(" Work ") << "";
    QTest::newRow("other type keeps the demo") << "Tessera" << none << text("personal") << "Tessera.mp4";
    QTest::newRow("works is not work") << "Tessera" << none << text("works") << "Tessera.mp4";
    QTest::newRow("unknown key") << "Something Else" << none << none << "";
}

void TestProject::video()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, logoSlug);
    QFETCH(std::optional<QString>, projectType);
    QFETCH(QString, file);
    const QUrl origin("https://www.velmora.example");
    const std::optional<ProjectVideo> video = withName(name, logoSlug, projectType).video(origin);
    if (file.isEmpty()) {
        QVERIFY(!video);
    } else {
        QVERIFY(video);
        // The address is the origin followed by /videos/ and the file name.
        QCOMPARE(video->url, QUrl("https://www.velmora.example/videos/" + file));
    }
}

void TestProject::videoAddressAndTitle()
{
    // Leading and trailing blanks do not change the demo key, but the title keeps the name as
    // written.
    const Project project = withName("  Kest Beacon ");
    const std::optional<ProjectVideo> video = project.video(QUrl("http://127.0.0.1:8123"));
    QVERIFY(video);
    QCOMPARE(video->title, QStringLiteral("  Kest Beacon  demo")); // the name untrimmed, then " demo"
    QCOMPARE(video->url.toString(), QStringLiteral("http://127.0.0.1:8123/videos/Kest_beacon.mp4"));
    // ProjectVideo equality takes both the title and the address.
    QCOMPARE(*video,
             (ProjectVideo{"  Kest Beacon  demo", QUrl("http://127.0.0.1:8123/videos/Kest_beacon.mp4")}));
    // A copy must hash the same as the original.
    QVERIFY(qHash(*video) == qHash(ProjectVideo(*video)));

    // The address is on whichever website the caller names.
    QCOMPARE(project.video(QUrl("https://www.duvazuda.example"))->url,
             QUrl("https://www.duvazuda.example/videos/Kest_beacon.mp4"));
    // Without a usable origin there is no address.
    QVERIFY(!project.video(QUrl()));
}

// The tests need no GUI, so a core application runs them.
QTEST_GUILESS_MAIN(TestProject)
#include "tst_project.moc"
