// The single-pass decoder against the JSON document: wherever the decoder takes an input, its
// result is the document's; everywhere else the public decoding gives exactly what the document
// path gives, list or error message.

#include "async/Failure.h"
#include "projects/CachedProjects.h"
#include "projects/Project.h"
#include "projects/ProjectListDecoder.h"
#include "projects/ReferenceDate.h"

#include <QJsonObject>
#include <QTest>

#include <bit>

namespace {

const QByteArray kId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3041";

// A project object with the five required keys; `name` is raw JSON text, `more` raw members
// appended after them (starting with a comma).
QByteArray project(const QByteArray &name = "\"Orbit\"", const QByteArray &more = {})
{
    // The `more` text is pasted in just before the closing brace, so it must begin with a comma.
    // Passing a lone "," therefore yields the trailing-comma row. Since `name` is raw JSON,
    // passing null or 1 makes a name that is not a string.
    return "{\"id\":\"" + kId + "\",\"name\":" + name +
           ",\"summary\":\"Notes in orbit.\",\"techStack\":\"Swift\",\"isCurrent\":true" + more + "}";
}

// The element is pasted in unchanged, so lists of several elements are written by hand with their
// commas.
QByteArray list(const QByteArray &element)
{
    return "[" + element + "]";
}

QByteArray nested(int depth, const QByteArray &inner = {})
{
    // For example, nested(3) gives "[[[]]]", and any `inner` text sits between the innermost pair.
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// What a decoding gave: the list, or the detail of its error.
struct Outcome {
    // This is set only when the decode returned; it is empty when the decode threw.
    std::optional<QList<Project>> projects;
    // This stays empty on success, so two successful outcomes compare by their lists alone.
    QString error;

    // The defaulted comparison checks both members. Two outcomes agree only when both lists are
    // equal, or both failed with the same detail text.
    bool operator==(const Outcome &) const = default;
};

// Only DecodingError is caught. Any other exception leaves the test and fails it.
template <typename Decode> Outcome outcomeOf(Decode decode)
{
    try {
        return {decode(), {}};
    } catch (const DecodingError &error) {
        return {std::nullopt, error.detail()};
    }
}

Outcome throughJsonDocument(const QByteArray &json)
{
    // This is the reference path: the whole text is parsed into a document value, then the records
    // are read from it. A DecodingError from either step becomes the outcome's detail.
    return outcomeOf([&] { return projectsFromJson(ProjectJson::parse(json)); });
}

QString describe(const Outcome &outcome)
{
    // For a failure, the detail alone is enough to show.
    if (!outcome.projects)
        return QStringLiteral("error: ") + outcome.error;
    QStringList names;
    for (const Project &p : *outcome.projects)
        names.append(p.name.left(40));
    // For example, a two-project list gives "2 projects: Orbit | A".
    return QStringLiteral("%1 projects: ").arg(outcome.projects->size()) + names.join(QLatin1String(" | "));
}

// The envelope's numbers and list read through the JSON document.
ProjectListDecoder::Envelope envelopeThroughJsonDocument(const QByteArray &json)
{
    // This is only called after decodeEnvelope has taken the input, so the text here is an object.
    const QJsonObject object = ProjectJson::parse(json).toObject();
    // The braced values go in the order schemaVersion, projects, fetchedAt, matching how the test
    // reads the Envelope's members.
    return {object.value(QLatin1String("schemaVersion")).toDouble(),
            projectsFromJson(object.value(QLatin1String("projects"))),
            object.value(QLatin1String("fetchedAt")).toDouble()};
}

QByteArray envelope(const QByteArray &members)
{
    return "{" + members + "}";
}

// This holds no leading or trailing comma, so each row joins it to the other members with commas.
const QByteArray kProjects = "\"projects\":[" + project() + "]";

} // namespace

class TestProjectListDecoder : public QObject {
    Q_OBJECT
private slots:
    void listAgreesWithTheJsonDocument_data();
    void listAgreesWithTheJsonDocument();
    void envelopeAgreesWithTheJsonDocument_data();
    void envelopeAgreesWithTheJsonDocument();
    void readsWhatTheApplicationWrites();
};

// `fast` says whether decodeList must return a list or decline with an empty optional. Either way,
// decodeProjects must match the document path exactly.
void TestProjectListDecoder::listAgreesWithTheJsonDocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fast"); // whether the single-pass decoder takes it

    // Well-formed lists of valid projects.
    QTest::newRow("empty list") << QByteArray("[]") << true;
    // These are the four white-space bytes JSON allows: space, tab, carriage return and line feed.
    QTest::newRow("JSON white space around and inside") << QByteArray(" \t\r\n[ \n\t]\r\n ") << true;
    QTest::newRow("one project") << list(project()) << true;
    // The first element has empty summary and techStack, and a false isCurrent. The second is the
    // default project, so both shapes pass together.
    QTest::newRow("white space at every token")
        << QByteArray(" [ { \"id\" : \"" + kId +
                      "\" ,\n\"name\"\t:\r\"A\" , \"summary\" : \"\" , \"techStack\" : \"\" , "
                      "\"isCurrent\" : false } , " +
                      project() + " ] ")
        << true;
    // Every key is in an order unlike project()'s, so matching must not rely on key order.
    QTest::newRow("all eight keys, another order")
        << list("{\"projectType\":\"work\",\"logoSlug\":\"kest\",\"isCurrent\":false,\"url\":\"https://"
                "a.example\","
                "\"techStack\":\"C++\",\"summary\":\"s\",\"name\":\"n\",\"id\":\"" +
                kId + "\"}")
        << true;
    QTest::newRow("nulls for the optional keys")
        << list(project("\"A\"", ",\"url\":null,\"logoSlug\":null,\"projectType\":null")) << true;
    QTest::newRow("empty strings") << list(project("\"\"", ",\"url\":\"\",\"logoSlug\":\"\"")) << true;
    // Capital hex digits in the id are still taken by the single pass.
    QTest::newRow("id in capitals") << list(project().replace(kId, kId.toUpper())) << true;
    QTest::newRow("nil UUID") << list(project().replace(kId, "00000000-0000-0000-0000-000000000000")) << true;
    // Equal elements are both kept; nothing is deduplicated.
    QTest::newRow("two equal projects") << "[" + project() + "," + project() + "]" << true;

    // Escapes and Unicode.
    QTest::newRow("short escapes") << list(project(R"("a\"b\\c\/d\be\ff\ng\rh\ti")")) << true;
    QTest::newRow("escaped slashes in a link")
        << list(project("\"A\"", R"(,"url":"https:\/\/orbit.example\/notes")")) << true;
    // Hex digits of both cases, covering code points that need one, two and three bytes of UTF-8.
    QTest::newRow("unicode escapes") << list(project(R"("\u00e9\u4E2D\u0041\u00FF\u0100\u07ff\u0800")"))
                                     << true;
    QTest::newRow("escaped surrogate pair") << list(project(R"("x\ud83d\ude00y\uD834\uDD1E")")) << true;
    // An escaped NUL or control character is taken, while the same bytes raw are refused (see the
    // raw tab and line break rows).
    QTest::newRow("escaped NUL and controls") << list(project(R"("a\u0000b\u001fc\u007f")")) << true;
    QTest::newRow("escaped byte order mark") << list(project(R"("\ufeffA")")) << true;
    QTest::newRow("UTF-8 of two, three and four bytes")
        << list(
               project("\"R\xC3\xA9sum\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBD\""))
        << true;
    // A byte order mark in the middle of a string stays in the text. Only one that opens a string
    // is dropped by the document path.
    QTest::newRow("byte order mark inside a string") << list(project("\"A\xEF\xBB\xBF"
                                                                     "B\xEF\xBB\xBF\""))
                                                     << true;
    // The document's UTF-8 conversion drops a byte order mark that opens a string.
    QTest::newRow("byte order mark opening a string") << list(project("\"\xEF\xBB\xBF"
                                                                      "A\""))
                                                      << false;
    // A key is a string too, so a mark opening it also sends the input to the document path.
    QTest::newRow("byte order mark opening a key")
        << list(project().replace("\"name\"", "\"\xEF\xBB\xBFname\"")) << false;
    // JSON forbids raw bytes only below 0x20, so an unescaped DEL stays on the single pass.
    QTest::newRow("DEL unescaped") << list(project("\"a\x7F"
                                                   "b\""))
                                   << true;
    // These are three-byte sequences at the edges of the excluded surrogate range, which must
    // still be accepted.
    QTest::newRow("last characters before the surrogates and after")
        << list(project("\"\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\"")) << true;

    // Special bytes at every place of an eight-byte stretch of ordinary text.
    for (int at = 0; at <= 9; ++at) {
        // With `at` from 0 to 9, the special byte lands at each place of the eight-byte stretch
        // and at the two places just past it.
        const QByteArray before(at, 'a');
        // The single pass declines a raw tab. The public path must then give the document's error
        // text.
        QTest::addRow("raw tab after %d characters", at) << list(project("\"" + before + "\tz\"")) << false;
        QTest::addRow("raw é after %d characters", at)
            << list(project("\"" + before + "\xC3\xA9z\"")) << true;
        QTest::addRow("escape after %d characters", at) << list(project("\"" + before + "\\nz\"")) << true;
        // The quote ends the name early, so `at` 0 gives an empty name and `at` 3 gives "aaa".
        QTest::addRow("quote after %d characters", at) << list(project("\"" + before + "\"")) << true;
    }

    // Keys the record does not read.
    QTest::newRow("unknown keys of every type")
        << list(project("\"A\"", R"(,"extra":[1,-2.5e3,true,false,null,{"a":{"b":[]}},"s",{}],"more":{})"))
        << true;
    // An unknown key may repeat on the single pass; a repeated read key (the rows below) may not.
    QTest::newRow("the same unknown key twice") << list(project("\"A\"", ",\"x\":1,\"x\":[2]")) << true;
    QTest::newRow("unknown key in non-ASCII") << list(project("\"A\"", ",\"n\xC3\xA4me\":\"B\"")) << true;
    QTest::newRow("unknown key with an escape") << list(project("\"A\"", ",\"n\\u00e4me\":\"B\"")) << true;
    // The escape spells "name", so keys are compared after their escapes are read, not byte for
    // byte.
    QTest::newRow("known key spelled with an escape")
        << list(project("\"A\"").replace("\"name\"", "\"n\\u0061me\"")) << true;
    // Key matching is case-sensitive: "Name" and "ID" are unknown keys and are skipped.
    QTest::newRow("key differing in case") << list(project("\"A\"", ",\"Name\":3,\"ID\":null")) << true;
    // 200 levels are taken but 300 are declined, so the single pass stops nesting somewhere in
    // between.
    QTest::newRow("200 levels in an unknown key")
        << list(project("\"A\"", ",\"deep\":" + nested(200))) << true;
    // The numbers in unknown keys go up to 18 integer digits, one fewer than the 19-digit row that
    // is declined.
    QTest::newRow("numbers in exotic forms")
        << list(project(
               "\"A\"",
               ",\"n\":[-0,0.0e-0,1E+2,1e-2,-0.5E0,123456789012345678,1.5e308,2.2250738585072014e-308,"
               "0.000000000000000000000000000001,12345678901234567890.5]"))
        << true;

    // Valid JSON that the decoder leaves to the document.
    QTest::newRow("300 levels in an unknown key")
        << list(project("\"A\"", ",\"deep\":" + nested(300))) << false;
    // Only agreement is required here, whatever the document path does at this depth.
    QTest::newRow("1100 levels in an unknown key")
        << list(project("\"A\"", ",\"deep\":" + nested(1100))) << false;
    QTest::newRow("integer of 19 digits") << list(project("\"A\"", ",\"n\":1234567890123456789")) << false;
    QTest::newRow("integer beyond 64 bits")
        << list(project("\"A\"", ",\"n\":-99999999999999999999")) << false;
    // A plain -0 is taken (exotic forms row), but negative zero with a fraction or exponent is
    // left to the document.
    QTest::newRow("negative zero with a fraction") << list(project("\"A\"", ",\"n\":-0.0")) << false;
    QTest::newRow("negative zero with an exponent") << list(project("\"A\"", ",\"n\":-0e0")) << false;
    // Numbers out of double range, subnormal results and long exponents all fall back to the
    // document.
    QTest::newRow("number that overflows") << list(project("\"A\"", ",\"n\":1e400")) << false;
    QTest::newRow("number that underflows") << list(project("\"A\"", ",\"n\":1e-400")) << false;
    QTest::newRow("subnormal number") << list(project("\"A\"", ",\"n\":4.9e-324")) << false;
    QTest::newRow("exponent of five digits") << list(project("\"A\"", ",\"n\":1e00002")) << false;
    QTest::newRow("byte order mark before the list") << "\xEF\xBB\xBF" + list(project()) << false;
    // When a key the record reads appears twice, the single pass declines and lets the document
    // decide which value counts.
    QTest::newRow("name twice") << list(project("\"A\"", ",\"name\":\"B\"")) << false;
    // An escaped spelling still counts as the same key for this duplicate check.
    QTest::newRow("name twice, once escaped") << list(project("\"A\"", ",\"n\\u0061me\":\"B\"")) << false;
    QTest::newRow("id twice") << list(project("\"A\"", ",\"id\":\"" + kId + "\"")) << false;
    QTest::newRow("isCurrent twice, second wrong")
        << list(project("\"A\"", ",\"isCurrent\":\"yes\"")) << false;
    QTest::newRow("url twice, null then text")
        << list(project("\"A\"", ",\"url\":null,\"url\":\"x\"")) << false;
    // Escaped surrogates that do not form a pair are declined, whatever the document then makes of
    // them.
    QTest::newRow("lone high surrogate escaped") << list(project(R"("a\ud83db")")) << false;
    QTest::newRow("lone low surrogate escaped") << list(project(R"("a\ude00b")")) << false;
    QTest::newRow("high surrogate before a letter") << list(project(R"("\ud83d\u0041")")) << false;
    QTest::newRow("high surrogate at the end") << list(project(R"("\ud83d")")) << false;
    // Raw noncharacters are declined, yet the same code point escaped (the escaped noncharacter
    // row) stays on the single pass.
    QTest::newRow("noncharacter U+FFFF") << list(project("\"\xEF\xBF\xBF\"")) << false;
    QTest::newRow("noncharacter U+FDD0") << list(project("\"\xEF\xB7\x90\"")) << false;
    QTest::newRow("noncharacter U+10FFFF") << list(project("\"\xF4\x8F\xBF\xBF\"")) << false;
    QTest::newRow("escaped noncharacter") << list(project(R"("\uffff")")) << true;

    // Not JSON, or JSON that the record refuses.
    QTest::newRow("empty input") << QByteArray() << false;
    // With white space only there is no value, so the input is not JSON.
    QTest::newRow("white space only") << QByteArray(" \n") << false;
    // A form feed is not JSON white space.
    QTest::newRow("form feed before the list") << QByteArray("\f[]") << false;
    // The explicit length keeps the trailing NUL, which a plain C-string construction would stop
    // at.
    QTest::newRow("NUL after the list") << QByteArray("[]\0", 3) << false;
    QTest::newRow("two documents") << QByteArray("[][]") << false;
    QTest::newRow("trailing garbage") << QByteArray("[]x") << false;
    QTest::newRow("an object, not a list") << project() << false;
    // chopped(3) removes "e}]", so the text ends inside the literal "tru".
    QTest::newRow("truncated") << list(project()).chopped(3) << false;
    QTest::newRow("trailing comma in the list") << "[" + project() + ",]" << false;
    QTest::newRow("trailing comma in an object") << list(project("\"A\"", ",")) << false;
    // The colon becomes a space, leaving two adjacent strings.
    QTest::newRow("missing colon") << list(project().replace("\"name\":", "\"name\" ")) << false;
    QTest::newRow("single quotes") << list(project("'A'")) << false;
    QTest::newRow("raw tab in a string") << list(project("\"a\tb\"")) << false;
    QTest::newRow("raw line break in a string") << list(project("\"a\nb\"")) << false;
    QTest::newRow("unknown escape") << list(project(R"("a\xb")")) << false;
    QTest::newRow("octal escape") << list(project(R"("a\017")")) << false;
    QTest::newRow("short unicode escape") << list(project(R"("a\u12")")) << false;
    QTest::newRow("unicode escape with a non-hex digit") << list(project(R"("a\u12g4")")) << false;
    QTest::newRow("lone continuation byte") << list(project("\"a\x80\"")) << false;
    QTest::newRow("overlong slash") << list(project("\"a\xC0\xAF\"")) << false;
    QTest::newRow("overlong three bytes") << list(project("\"a\xE0\x80\xAF\"")) << false;
    QTest::newRow("truncated sequence") << list(project("\"a\xE4\xB8\"")) << false;
    QTest::newRow("sequence cut by the quote") << list(project("\"\xF0\x9F\x98\"")) << false;
    QTest::newRow("encoded surrogate") << list(project("\"\xED\xA0\xBD\xED\xB8\x80\"")) << false;
    QTest::newRow("beyond U+10FFFF") << list(project("\"\xF4\x90\x80\x80\"")) << false;
    QTest::newRow("byte FF") << list(project("\"\xFF\"")) << false;
    // UTF-8 is checked even in keys the record never reads.
    QTest::newRow("invalid UTF-8 in an unknown key") << list(project("\"A\"", ",\"\xC3\":1")) << false;
    // JSON number grammar runs from here on: no leading zero, no plus sign, and digits required on
    // both sides of a point and after an exponent.
    QTest::newRow("leading zero") << list(project("\"A\"", ",\"n\":01")) << false;
    QTest::newRow("plus sign") << list(project("\"A\"", ",\"n\":+1")) << false;
    QTest::newRow("fraction without digits") << list(project("\"A\"", ",\"n\":1.")) << false;
    QTest::newRow("bare fraction") << list(project("\"A\"", ",\"n\":.5")) << false;
    QTest::newRow("exponent without digits") << list(project("\"A\"", ",\"n\":1e")) << false;
    QTest::newRow("minus alone") << list(project("\"A\"", ",\"n\":-")) << false;
    QTest::newRow("NaN") << list(project("\"A\"", ",\"n\":NaN")) << false;
    // The only "true" in project() is the isCurrent value, so these replacements touch just that
    // literal.
    QTest::newRow("capitalised literal") << list(project("\"A\"").replace("true", "True")) << false;
    QTest::newRow("literal run on") << list(project("\"A\"").replace("true", "truex")) << false;
    // Each element must be a project object; a null, a number or an empty object fails.
    QTest::newRow("element null") << "[" + project() + ",null]" << false;
    QTest::newRow("element a number") << QByteArray("[1]") << false;
    QTest::newRow("empty object") << QByteArray("[{}]") << false;
    // Removing the pair leaves the four other required keys.
    QTest::newRow("isCurrent missing") << list(project().replace(",\"isCurrent\":true", "")) << false;
    QTest::newRow("isCurrent as text") << list(project().replace("true", "\"true\"")) << false;
    QTest::newRow("name null") << list(project("null")) << false;
    QTest::newRow("name a number") << list(project("1")) << false;
    QTest::newRow("url a number") << list(project("\"A\"", ",\"url\":1")) << false;
    QTest::newRow("id in braces") << list(project().replace(kId, "{" + kId + "}")) << false;
    QTest::newRow("id without dashes")
        << list(project().replace(kId, QByteArray(kId).replace("-", ""))) << false;
    // Only the first hex digit is replaced.
    QTest::newRow("id with a letter beyond f") << list(project().replace(kId, "g" + kId.mid(1))) << false;
    // The id's first character is written as an escape. The public path must still agree with the
    // document.
    QTest::newRow("id escaped") << list(project().replace("\"6f1c", "\"\\u0036f1c")) << false;
    // The first group now has nine characters and the second three.
    QTest::newRow("id dash moved") << list(project().replace(kId, "6f1c2a3b4-d5e-4f60-8a7b-9c0d1e2f3041"))
                                   << false;

    // Long text, plain and escaped.
    QTest::newRow("a megabyte of ASCII") << list(project("\"" + QByteArray(1 << 20, 'a') + "\"")) << true;
    // Each chunk is 14 bytes (escape 6, two-byte UTF-8 2, "\n" 2, four-byte UTF-8 4). Repeated
    // 65536 times, that gives 917504 bytes.
    QTest::newRow("a megabyte of escapes and UTF-8")
        << list(project("\"" + QByteArray("\\u00e9\xC3\xA9\\n\xF0\x9F\x98\x80").repeated(1 << 16) + "\""))
        << true;
    // Without a closing quote, the string runs to the quote that opens "summary". The bare word
    // summary after it makes the input invalid.
    QTest::newRow("a megabyte of ASCII, cut short")
        << list(project("\"" + QByteArray(1 << 20, 'a'))) << false;
}

void TestProjectListDecoder::listAgreesWithTheJsonDocument()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, fast);

    // The reference is computed first so that both the single pass and the public path are
    // compared against it.
    const Outcome expected = throughJsonDocument(json);
    const std::optional<QList<Project>> decoded = ProjectListDecoder::decodeList(json);
    // The flag must match both ways: every row marked fast is taken, and every other row is
    // declined.
    QCOMPARE(decoded.has_value(), fast);
    // The list is compared only when the single pass took the input.
    if (decoded)
        QVERIFY2((Outcome{decoded, {}} == expected), qPrintable(describe(expected)));

    // decodeProjects must match whether the input was taken or not, including the exact error
    // detail.
    const Outcome actual = outcomeOf([&] { return decodeProjects(json); });
    QVERIFY2(actual == expected,
             qPrintable(describe(actual) + QLatin1String("\nexpected ") + describe(expected)));
}

void TestProjectListDecoder::envelopeAgreesWithTheJsonDocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fast");
    // Rows with an empty error accept either outcome from CachedProjects::fromJson when `fast` is
    // false. A listed error only needs to open the detail.
    QTest::addColumn<QString>("error"); // empty when the envelope decodes

    // .125 is exact in binary, so the fraction survives unrounded.
    QTest::newRow("as written") << envelope("\"schemaVersion\":1," + kProjects +
                                            ",\"fetchedAt\":737000000.125")
                                << true << QString();
    QTest::newRow("keys in another order, with white space")
        << envelope(" \"fetchedAt\" : 0 , " + kProjects + " ,\n\"schemaVersion\":1 ") << true << QString();
    // The nested "projects" member inside "x" must not be taken for the top-level list.
    QTest::newRow("unknown keys") << envelope("\"x\":{\"projects\":null},\"schemaVersion\":1," + kProjects +
                                              ",\"fetchedAt\":-1.5,\"y\":[]")
                                  << true << QString();
    QTest::newRow("exponent") << envelope("\"schemaVersion\":1.0E0," + kProjects + ",\"fetchedAt\":7.37E+8")
                              << true << QString();
    QTest::newRow("negative zero with a fraction")
        << envelope("\"schemaVersion\":1," + kProjects + ",\"fetchedAt\":-0.0") << false << QString();
    // An integral -0 stays on the single pass; the bit comparison checks that its sign survives.
    QTest::newRow("integral negative zero")
        << envelope("\"schemaVersion\":-0," + kProjects + ",\"fetchedAt\":-0") << true << QString();
    // These digits exceed double precision, so the rounding must match the document's bit for bit.
    QTest::newRow("fetchedAt with many digits")
        << envelope("\"schemaVersion\":1," + kProjects + ",\"fetchedAt\":737000000.12345678901234567890123")
        << true << QString();
    QTest::newRow("empty list") << envelope("\"schemaVersion\":1,\"projects\":[],\"fetchedAt\":7.37e8")
                                << true << QString();
    QTest::newRow("another version") << envelope("\"schemaVersion\":2," + kProjects + ",\"fetchedAt\":0")
                                     << true << QString();
    // The single pass only reads the number. The integer check happens in fromJson, so `fast`
    // stays true while an error is expected.
    QTest::newRow("version not an integer")
        << envelope("\"schemaVersion\":1.5," + kProjects + ",\"fetchedAt\":0") << true
        << "key \"schemaVersion\": 1.5 is not an integer";
    // 4294967296 is 2^32, beyond int. The detail prints it as 4.29497e+09.
    QTest::newRow("version beyond an int")
        << envelope("\"schemaVersion\":4294967296," + kProjects + ",\"fetchedAt\":0") << true
        << "key \"schemaVersion\": 4.29497e+09 is not an integer";
    QTest::newRow("date beyond the calendar")
        << envelope("\"schemaVersion\":1," + kProjects + ",\"fetchedAt\":1e300") << true
        << "key \"fetchedAt\": 1e+300 is not a representable date";
    // The version is reported even though it comes last in the text and the date is also wrong.
    QTest::newRow("both numbers wrong: the version first")
        << envelope("\"fetchedAt\":1e300," + kProjects + ",\"schemaVersion\":0.5") << true
        << "key \"schemaVersion\": 0.5 is not an integer";

    // As with a known project key, a repeated envelope key is left to the document. No error is
    // fixed, so either outcome passes.
    QTest::newRow("projects twice") << envelope("\"schemaVersion\":1," + kProjects + "," + kProjects +
                                                ",\"fetchedAt\":0")
                                    << false << QString();
    // An error from the list is prefixed with the envelope key that holds it.
    QTest::newRow("projects null") << envelope("\"schemaVersion\":1,\"projects\":null,\"fetchedAt\":0")
                                   << false << "key \"projects\": key \"projects\" is null";
    QTest::newRow("fetchedAt missing")
        << envelope("\"schemaVersion\":1," + kProjects) << false << "key \"fetchedAt\" is missing";
    QTest::newRow("fetchedAt as text")
        << envelope("\"schemaVersion\":1," + kProjects + ",\"fetchedAt\":\"0\"") << false
        << "key \"fetchedAt\": expected a number, found a string";
    QTest::newRow("a bad project") << envelope("\"schemaVersion\":1,\"projects\":[" + project("null") +
                                               "],\"fetchedAt\":0")
                                   << false << "key \"projects\": project 0: key \"name\" is null";
    QTest::newRow("a list, not an object")
        << list(project()) << false << "expected an object, found an array";
    // The first missing key reported is schemaVersion.
    QTest::newRow("empty object") << QByteArray("{}") << false << "key \"schemaVersion\" is missing";
    QTest::newRow("byte order mark before it")
        << "\xEF\xBB\xBF" + envelope("\"schemaVersion\":1," + kProjects + ",\"fetchedAt\":0") << false
        << QString();
    // Trailing text makes the whole input fail as JSON before any key is read.
    QTest::newRow("trailing garbage")
        << envelope("\"schemaVersion\":1," + kProjects + ",\"fetchedAt\":0") + "x" << false
        << "not valid JSON";
}

void TestProjectListDecoder::envelopeAgreesWithTheJsonDocument()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, fast);
    QFETCH(QString, error);

    const std::optional<ProjectListDecoder::Envelope> decoded = ProjectListDecoder::decodeEnvelope(json);
    QCOMPARE(decoded.has_value(), fast);
    if (decoded) {
        // The document values are only meaningful when the single pass took the input.
        const ProjectListDecoder::Envelope expected = envelopeThroughJsonDocument(json);
        // Bit for bit: the sign of a zero and the last digit of a fraction included.
        QCOMPARE(std::bit_cast<quint64>(decoded->schemaVersion),
                 std::bit_cast<quint64>(expected.schemaVersion));
        // Comparing the bit patterns tells -0 from 0 and catches a difference in the last bit that
        // a floating comparison could miss.
        QCOMPARE(std::bit_cast<quint64>(decoded->fetchedAt), std::bit_cast<quint64>(expected.fetchedAt));
        QCOMPARE(decoded->projects, expected.projects);
    }

    try {
        const CachedProjects cached = CachedProjects::fromJson(json);
        // Reaching here means fromJson succeeded, which is allowed only for rows listing no error.
        QVERIFY2(error.isEmpty(), "decoded");
        if (decoded) {
            // int() truncates, which is exact for the versions that reach here, since non-integers
            // throw in fromJson.
            QCOMPARE(cached.schemaVersion, int(decoded->schemaVersion));
            QCOMPARE(cached.projects, decoded->projects);
            // The date must be the one made from the seconds the single pass read.
            QCOMPARE(cached.fetchedAt, ReferenceDate::fromSecondsSinceReference(decoded->fetchedAt));
        }
    } catch (const DecodingError &failure) {
        // An unexpected failure is tolerated only for rows the single pass declined.
        if (error.isEmpty())
            QVERIFY2(!fast, qPrintable(failure.detail()));
        else
            QVERIFY2(failure.detail().startsWith(error), qPrintable(failure.detail()));
    }
}

// Whatever the application writes (the cache's envelope) and a server writing the same way, with
// text of every kind, takes the single pass and comes back unchanged.
void TestProjectListDecoder::readsWhatTheApplicationWrites()
{
    // The nine texts cover the empty string, quotes and backslashes, controls with a NUL, CJK,
    // astral characters, a mid-text byte order mark and markup.
    const QStringList texts = {
        QString(),
        QStringLiteral("Orbit Notes"),
        QStringLiteral("Résumé · Straße · Øresund"),
        QStringLiteral("\"quoted\" \\ back/slash"),
        QStringLiteral("tab\there, line\nbreak, return\r, bell\a, nul") + QChar(0),
        QStringLiteral("中文 · 日本語 · 한국어"),
        QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E emoji and music"),
        QString::fromUtf8("a byte order mark \xEF\xBB\xBF inside"),
        QStringLiteral("</script><b>markup</b>"),
    };
    QList<Project> projects;
    // With 500 projects, every text meets every field and every optional combination.
    for (qsizetype i = 0; i < 500; ++i) {
        Project p;
        p.id = QUuid::createUuid();
        // The index suffix keeps names apart. For i = 0 the name is "0", because the first text is
        // empty.
        p.name = texts[i % texts.size()] + QString::number(i);
        // The summary is repeated i % 7 times, so it is empty whenever i is a multiple of 7.
        p.summary = texts[(i + 1) % texts.size()].repeated(int(i % 7));
        p.techStack = texts[(i + 2) % texts.size()];
        // url is set only for odd i. For example, i = 1 takes texts[4].
        if (i % 2)
            p.url = texts[(i + 3) % texts.size()];
        p.isCurrent = i % 3 == 0;
        // logoSlug is skipped when i is a multiple of 5, and projectType (below) when it is a
        // multiple of 4. So i = 20 lacks both, and i = 0 lacks url as well.
        if (i % 5)
            p.logoSlug = texts[(i + 4) % texts.size()];
        if (i % 4)
            p.projectType = texts[(i + 5) % texts.size()];
        projects.append(p);
    }

    // The application's own writer produces the text, so the single pass must accept it in full.
    const QByteArray json = encodeProjects(projects);
    const std::optional<QList<Project>> decoded = ProjectListDecoder::decodeList(json);
    QVERIFY(decoded);
    // Equality after the round trip covers every text and every absent optional.
    QCOMPARE(*decoded, projects);

    // The quarter-second fraction makes fetchedAt non-integral, exercising the fractional path.
    const CachedProjects cached{CachedProjects::currentSchemaVersion, projects,
                                QDateTime(QDate(2024, 5, 17), QTime(9, 30, 15, 250), Qt::UTC)};
    const std::optional<ProjectListDecoder::Envelope> envelope =
        ProjectListDecoder::decodeEnvelope(cached.toJson());
    // The envelope the cache writes must take the single pass too.
    QVERIFY(envelope);
    // The full round trip through fromJson must reproduce the cache value, date included.
    QCOMPARE(CachedProjects::fromJson(cached.toJson()), cached);
}

// This runs the test slots with a non-GUI application object.
QTEST_GUILESS_MAIN(TestProjectListDecoder)
#include "tst_project_list_decoder.moc"
