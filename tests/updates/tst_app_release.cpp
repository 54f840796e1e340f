/*
 * Exercises the release record that an update check reads, through table-driven Qt tests that each
 * change one field, JSON text or address and compare the outcome with the expected one. Each
 * validation row starts from validRelease(), overwrites one member and checks that isValid and the
 * exception from validate agree. Decoding rows build raw JSON text by hand so that number forms,
 * nesting depth and repeated keys reach decode unchanged, and an encoding test checks the round
 * trip. Further tests cover version parsing and ordering, the per-platform feeds, host matching
 * and the error messages shown to users.
 */
#include "UpdateTestSupport.h"

#include "updates/AppRelease.h"

#include <QJsonArray>
#include <QTest>

using UpdateTest::validRelease;

// Registers ReleaseFeed as a metatype so it can serve as a QTest data column read back with
// QFETCH.
Q_DECLARE_METATYPE(ReleaseFeed)

class TestAppRelease : public QObject {
    Q_OBJECT

private slots:
    // Every rule of validate(), one field changed from a valid release per row; the rules of the
    // macOS feed unless a row names the Linux feed.
    void validation_data()
    {
        // field names the AppRelease member to overwrite, or "none" to keep validRelease() as it
        // is; value is a QVariant so one column carries numbers, strings, and an invalid QVariant
        // for absent notes.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<ReleaseFeed>("feed");

        // Rows default to the macOS feed; Linux rows pass the feed as the last argument.
        const auto row = [](const char *name, const char *field, const QVariant &value, bool valid,
                            const ReleaseFeed &feed = ReleaseFeed::forMacOS()) {
            QTest::newRow(name) << QString::fromLatin1(field) << value << valid << feed;
        };
        // "none" matches no branch in validation(), so the untouched release must pass; every
        // other row depends on that baseline.
        row("valid as is", "none", {}, true);

        row("schema 1", "schemaVersion", 1, true);
        // Only schema 1 passes; values above and below it are refused.
        row("schema 2", "schemaVersion", 2, false);
        row("schema 0", "schemaVersion", 0, false);

        // The bundle identifier must match exactly: a change of case, a trailing space or another
        // name each fail.
        row("bundle other case", "bundleIdentifier", "Velmora-apple.VelmoraProjectsApplication", false);
        row("bundle trailing space", "bundleIdentifier", "velmora-apple.VelmoraProjectsApplication ", false);
        row("bundle other app", "bundleIdentifier", "velmora-apple.Other", false);

        row("build 1", "build", 1, true);
        // Build must be positive: 1 passes, while 0 and negatives fail.
        row("build 0", "build", 0, false);
        row("build negative", "build", -5, false);

        row("version 1", "version", "1", true);
        row("version 1.2", "version", "1.2", true);
        row("version leading zeros", "version", "01.2.003", true);
        // The version is capped at 32 bytes: "1." plus 30 zeros is 32 ASCII characters and passes,
        // and one more zero makes 33 and fails.
        row("version 32 bytes", "version", "1." + QString(30, u'0'), true);
        row("version 33 bytes", "version", "1." + QString(31, u'0'), false);
        // At most three dot-separated pieces, each made only of ASCII digits; any sign, letter,
        // space, empty piece, prefix or suffix fails.
        row("version four parts", "version", "1.2.3.4", false);
        row("version prefix V", "version", "V1.2", false);
        row("version suffix", "version", "1.2-beta", false);
        row("version empty piece", "version", "1..2", false);
        row("version trailing dot", "version", "1.", false);
        row("version leading dot", "version", ".1", false);
        row("version empty", "version", "", false);
        row("version sign", "version", "+1.2", false);
        row("version space", "version", "1. 2", false);
        // A full-width digit is a Unicode digit but not an ASCII one, and it fails.
        row("version full-width digit", "version", QStringLiteral("1.\uFF12"), false);
        // The int64 maximum passes; one more cannot be held in a qint64, so the piece is refused
        // rather than wrapped.
        row("version int64 max", "version", "9223372036854775807", true);
        row("version beyond int64", "version", "9223372036854775808", false);

        // The minimum system version follows the same version grammar.
        row("minimum 14", "minimumSystemVersion", "14", true);
        row("minimum letters", "minimumSystemVersion", "14.x", false);
        row("minimum empty", "minimumSystemVersion", "", false);

        // An invalid QVariant becomes std::nullopt in validation(), so this row is a release
        // without notes.
        row("notes absent", "releaseNotes", QVariant(), true);
        row("notes empty", "releaseNotes", "", true);
        // Notes are limited by UTF-8 bytes, not characters: 16384 ASCII bytes pass and 16385 fail;
        // 8192 copies of é at 2 bytes each are 16384 bytes and pass; 16383 a's plus one é is 16384
        // characters but 16385 bytes and fails.
        row("notes 16384 bytes", "releaseNotes", QString(16384, u'a'), true);
        row("notes 16385 bytes", "releaseNotes", QString(16385, u'a'), false);
        row("notes 8192 two-byte chars", "releaseNotes", QString(8192, u'é'), true);
        row("notes 16384 chars over 16384 bytes", "releaseNotes", QString(16383, u'a') + u'é', false);

        // Download-address rows on the macOS feed.
        const auto url = [&](const char *name, const QString &address, bool valid) {
            row(name, "downloadURL", address, valid);
        };
        // Rows built from site keep scheme and host fixed and vary only the path.
        const QString site = QStringLiteral("https://www.duvazuda.example");
        url("download plain", site + "/downloads/Duvazuda-2.0.dmg", true);
        // Scheme and host compare without regard to case, and the default port 443 may be written,
        // even as 0443; any other port, or an empty one, fails.
        url("download capital scheme", "HTTPS://www.duvazuda.example/downloads/D.dmg", true);
        url("download capital host", "https://WWW.Duvazuda.EXAMPLE/downloads/D.dmg", true);
        url("download port 443", "https://www.duvazuda.example:443/downloads/D.dmg", true);
        url("download port 0443", "https://www.duvazuda.example:0443/downloads/D.dmg", true);
        url("download port 8443", "https://www.duvazuda.example:8443/downloads/D.dmg", false);
        url("download empty port", "https://www.duvazuda.example:/downloads/D.dmg", false);
        // A query, fragment or user info fails even when empty, so the bare delimiter alone is
        // enough to refuse the address.
        url("download query", site + "/downloads/D.dmg?v=2", false);
        url("download empty query", site + "/downloads/D.dmg?", false);
        url("download fragment", site + "/downloads/D.dmg#top", false);
        url("download empty fragment", site + "/downloads/D.dmg#", false);
        url("download user", "https://me@www.duvazuda.example/downloads/D.dmg", false);
        url("download user and password", "https://me:pw@www.duvazuda.example/downloads/D.dmg", false);
        url("download empty user info", "https://@www.duvazuda.example/downloads/D.dmg", false);
        // Only https and only the exact host pass: a subdomain, the parent domain, a longer name
        // starting with the host, an escaped dot in the host, and a missing or empty host all
        // fail.
        url("download http", "http://www.duvazuda.example/downloads/D.dmg", false);
        url("download subdomain", "https://cdn.www.duvazuda.example/downloads/D.dmg", false);
        url("download parent domain", "https://duvazuda.example/downloads/D.dmg", false);
        url("download host with suffix", "https://www.duvazuda.example.evil.test/downloads/D.dmg", false);
        url("download escaped host", "https://www%2Eduvazuda.example/downloads/D.dmg", false);
        url("download no host", "https:/downloads/D.dmg", false);
        url("download empty host", "https:///downloads/D.dmg", false);
        url("download relative", "/downloads/D.dmg", false);
        // The path must lie under the lower-case /downloads/ folder and end in the feed's suffix,
        // case-sensitively and as the last extension.
        url("download outside downloads", site + "/releases/D.dmg", false);
        url("download folder name only", site + "/downloads.dmg", false);
        url("download capital folder", site + "/Downloads/D.dmg", false);
        url("download root", site + "/D.dmg", false);
        url("download DMG", site + "/downloads/D.DMG", false);
        url("download zip", site + "/downloads/D.zip", false);
        url("download dmg then zip", site + "/downloads/D.dmg.zip", false);
        // Dot segments fail however they are spelled, raw or percent-escaped, even when they would
        // resolve back into /downloads/.
        url("download dot segment", site + "/downloads/./D.dmg", false);
        url("download two-dot segment", site + "/downloads/../D.dmg", false);
        url("download two-dot climbing back", site + "/downloads/x/../../downloads/D.dmg", false);
        url("download escaped dots", site + "/downloads/%2e%2e/D.dmg", false);
        url("download escaped capital dot", site + "/downloads/%2E/D.dmg", false);
        url("download half-escaped dots", site + "/downloads/.%2e/D.dmg", false);
        // Slashes and backslashes, raw or escaped, that would split or join path segments fail.
        url("download escaped slash", site + "/downloads%2FD.dmg", false);
        url("download escaped slash inside", site + "/downloads/a%2fb.dmg", false);
        url("download backslash", site + "/downloads/a\\b.dmg", false);
        url("download escaped backslash", site + "/downloads/a%5Cb.dmg", false);
        // Subfolders and doubled slashes under /downloads/ pass, as do escapes that decode to
        // valid UTF-8; D%2Edmg ends in .dmg only once decoded, so the suffix is matched after
        // decoding.
        url("download deeper folder", site + "/downloads/2026/06/D.dmg", true);
        url("download doubled slashes", site + "/downloads//2026//D.dmg", true);
        url("download escaped space", site + "/downloads/Duvazuda%202.0.dmg", true);
        url("download escaped dmg suffix", site + "/downloads/D%2Edmg", true);
        // A raw space, an escape that is not UTF-8, a malformed escape and a raw non-ASCII
        // character each fail.
        url("download raw space", site + "/downloads/Duvazuda 2.0.dmg", false);
        url("download not UTF-8", site + "/downloads/%FF.dmg", false);
        url("download bad escape", site + "/downloads/%G1.dmg", false);
        url("download non-ASCII", site + QStringLiteral("/downloads/\u00C9.dmg"), false);
        // Brackets are for IPv6 literals, so a bracketed name fails;
        // bracketsOnlyForAnIPv6WebsiteHost covers this in detail.
        url("download bracketed host name", "https://[www.duvazuda.example]/downloads/D.dmg", false);

        // The Linux feed: the same rules for a Debian package.
        const ReleaseFeed linuxFeed = ReleaseFeed::forLinux();
        // Download-address rows on the Linux feed.
        const auto linuxURL = [&](const char *name, const QString &address, bool valid) {
            row(name, "downloadURL", address, valid, linuxFeed);
        };
        // validation() swaps in a .deb address for the Linux feed before applying the row, so this
        // baseline passes there.
        row("linux: valid as is", "none", {}, true, linuxFeed);
        linuxURL("linux: deb", site + "/downloads/duvazuda_2.0-11_amd64.deb", true);
        linuxURL("linux: deb in a deeper folder", site + "/downloads/debian/duvazuda_2.0-11_amd64.deb", true);
        // Each feed accepts only its own suffix: .dmg fails on Linux, and the macOS row below
        // refuses .deb.
        linuxURL("linux: dmg", site + "/downloads/Duvazuda-2.0.dmg", false);
        linuxURL("linux: DEB", site + "/downloads/duvazuda_2.0-11_amd64.DEB", false);
        linuxURL("linux: deb then zip", site + "/downloads/duvazuda.deb.zip", false);
        linuxURL("linux: deb outside downloads", site + "/duvazuda_2.0-11_amd64.deb", false);
        linuxURL("linux: deb on another host", "https://cdn.duvazuda.example/downloads/d.deb", false);
        linuxURL("linux: deb over http", "http://www.duvazuda.example/downloads/d.deb", false);
        linuxURL("linux: deb with a two-dot segment", site + "/downloads/../d.deb", false);
        linuxURL("linux: bracketed host name", "https://[www.duvazuda.example]/downloads/d.deb", false);
        url("macOS: deb", site + "/downloads/duvazuda_2.0-11_amd64.deb", false);
        // The minimum system version is still a version on Linux, though it is never compared there.
        row("linux: minimum 99", "minimumSystemVersion", "99", true, linuxFeed);
        // The Linux rows for the minimum version and the schema give the same results as on macOS.
        row("linux: minimum letters", "minimumSystemVersion", "14.x", false, linuxFeed);
        row("linux: minimum empty", "minimumSystemVersion", "", false, linuxFeed);
        row("linux: schema 2", "schemaVersion", 2, false, linuxFeed);
    }

    // Runs one validation row, checking the boolean and the throwing paths against the same
    // expectation.
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, valid);

        QFETCH(ReleaseFeed, feed);

        // Without the .deb address, every Linux row would fail on the suffix whatever field it
        // changes.
        AppRelease release = validRelease();
        if (feed == ReleaseFeed::forLinux())
            release.downloadURL =
                QStringLiteral("https://www.duvazuda.example/downloads/duvazuda_2.0-11_amd64.deb");
        // Only the named member is replaced; "none" falls through every branch and leaves the
        // release unchanged.
        if (field == QLatin1String("schemaVersion"))
            release.schemaVersion = value.toLongLong();
        else if (field == QLatin1String("bundleIdentifier"))
            release.bundleIdentifier = value.toString();
        else if (field == QLatin1String("build"))
            release.build = value.toLongLong();
        else if (field == QLatin1String("version"))
            release.version = value.toString();
        else if (field == QLatin1String("minimumSystemVersion"))
            release.minimumSystemVersion = value.toString();
        else if (field == QLatin1String("downloadURL"))
            release.downloadURL = value.toString();
        else if (field == QLatin1String("releaseNotes"))
            release.releaseNotes = value.isValid() ? std::optional(value.toString()) : std::nullopt;

        // isValid and validate must agree: describe is expected to give "ok" when nothing was
        // thrown and "invalidRelease" for a refused row.
        QCOMPARE(release.isValid(feed, UpdateTest::websiteHost), valid);
        // catch (...) records any exception type, so an unexpected one shows up as a different
        // description instead of ending the test.
        std::exception_ptr failure;
        try {
            release.validate(feed, UpdateTest::websiteHost);
        } catch (...) {
            failure = std::current_exception();
        }
        QCOMPARE(UpdateTest::describe(failure),
                 valid ? QStringLiteral("ok") : QStringLiteral("invalidRelease"));
    }

    void versionComponents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("components"); // empty: refused

        // Missing pieces are filled with zero, so every accepted text yields three numbers: "14"
        // gives 14, 0, 0.
        QTest::newRow("one number") << "14" << QList<qint64>{14, 0, 0};
        QTest::newRow("two numbers") << "1.2" << QList<qint64>{1, 2, 0};
        QTest::newRow("three numbers") << "10.15.7" << QList<qint64>{10, 15, 7};
        // Leading zeros only pad the number: "01.2.003" gives 1, 2, 3.
        QTest::newRow("leading zeros") << "01.2.003" << QList<qint64>{1, 2, 3};
        QTest::newRow("zero") << "0" << QList<qint64>{0, 0, 0};
        // The int64 maximum is accepted in any piece; a piece beyond it refuses the whole text.
        QTest::newRow("int64 max") << "9223372036854775807.1" << QList<qint64>{9223372036854775807, 1, 0};
        QTest::newRow("beyond int64") << "1.9223372036854775808" << QList<qint64>{};
        QTest::newRow("four numbers") << "1.2.3.4" << QList<qint64>{};
        QTest::newRow("empty") << "" << QList<qint64>{};
        QTest::newRow("only a dot") << "." << QList<qint64>{};
        QTest::newRow("empty middle") << "1..2" << QList<qint64>{};
        // Signs, letters, surrounding spaces and non-ASCII digits are refused.
        QTest::newRow("negative") << "-1" << QList<qint64>{};
        QTest::newRow("letters") << "1.2b" << QList<qint64>{};
        QTest::newRow("space") << " 1" << QList<qint64>{};
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0661") << QList<qint64>{};
    }

    void versionComponents()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, components);
        // parsed is empty for refused text; otherwise its numbers are copied into a QList and
        // compared element by element.
        const auto parsed = AppRelease::versionComponents(text);
        if (components.isEmpty()) {
            QVERIFY(!parsed);
        } else {
            QVERIFY(parsed);
            QCOMPARE(QList<qint64>(parsed->begin(), parsed->end()), components);
        }
    }

    // Pairs where a numeric comparison over the three pieces orders differently from a plain text
    // comparison.
    void versionOrdering_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("minor decides") << "14.4.1"
                                       << "15.0";
        // As text "10.9" sorts after "10.15.7"; as numbers 9 < 15 puts it lower.
        QTest::newRow("numbers, not text") << "10.9"
                                           << "10.15.7";
        // "14" pads to 14, 0, 0, which is below 14, 0, 1.
        QTest::newRow("patch decides") << "14"
                                       << "14.0.1";
    }

    void versionOrdering()
    {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        const auto a = AppRelease::versionComponents(lower);
        const auto b = AppRelease::versionComponents(higher);
        QVERIFY(a && b);
        // Strictly less in one direction only, and never less than itself.
        QVERIFY(*a < *b);
        QVERIFY(!(*b < *a));
        QVERIFY(!(*a < *a));
    }

    // Strict decoding: types of the required keys, integers as exact integer literals.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");

        // Every row starts from the JSON of a release that passes validation.
        const QJsonObject base = validRelease().toJson();
        // Removes key, prints the rest compactly, chops the closing brace and appends the key with
        // rawValue verbatim, so forms a QJsonObject cannot hold, such as 1e0, numbers beyond int64
        // or escaped and repeated keys, reach decode as written; for build and 11.5 the text ends
        // ,"build":11.5}. The comma is always added, which works because other keys remain in the
        // object.
        const auto with = [&](const QString &key, const QByteArray &rawValue) {
            QJsonObject object = base;
            object.remove(key);
            QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
            text.chop(1);
            return text + ",\"" + key.toUtf8() + "\":" + rawValue + "}";
        };
        // Drops the key entirely, unlike with(), which replaces its value.
        const auto without = [&](const QString &key) {
            QJsonObject object = base;
            object.remove(key);
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };

        // The indented form checks that whitespace between tokens is accepted.
        QTest::newRow("complete") << QJsonDocument(base).toJson() << true;
        // Each required key fails both when missing and when null.
        for (const char *key : {"schemaVersion", "bundleIdentifier", "version", "build",
                                "minimumSystemVersion", "downloadURL"}) {
            QTest::addRow("without %s", key) << without(QString::fromLatin1(key)) << false;
            QTest::addRow("%s null", key) << with(QString::fromLatin1(key), "null") << false;
        }
        // Integers must be written as integer literals: a string, 1.0, 1e0 or true fail even where
        // the value equals 1.
        QTest::newRow("schema as text") << with("schemaVersion", "\"1\"") << false;
        QTest::newRow("schema 1.0") << with("schemaVersion", "1.0") << false;
        QTest::newRow("schema 1e0") << with("schemaVersion", "1e0") << false;
        QTest::newRow("schema true") << with("schemaVersion", "true") << false;
        QTest::newRow("build 11.5") << with("build", "11.5") << false;
        // build takes the full int64 range exactly; one past either end fails instead of being
        // clamped.
        QTest::newRow("build int64 max") << with("build", "9223372036854775807") << true;
        QTest::newRow("build int64 min") << with("build", "-9223372036854775808") << true;
        QTest::newRow("build beyond int64") << with("build", "9223372036854775808") << false;
        QTest::newRow("build below int64") << with("build", "-9223372036854775809") << false;
        QTest::newRow("build as array") << with("build", "[11]") << false;
        QTest::newRow("version as number") << with("version", "2.0") << false;
        QTest::newRow("bundle as object") << with("bundleIdentifier", "{}") << false;
        QTest::newRow("download as number") << with("downloadURL", "5") << false;
        // An empty address or one with a space fails to decode, while a relative one decodes; host
        // and path rules are left to validate.
        QTest::newRow("download empty") << with("downloadURL", "\"\"") << false;
        QTest::newRow("download with space") << with("downloadURL", "\"https://a b/x.dmg\"") << false;
        QTest::newRow("download relative") << with("downloadURL", "\"downloads/D.dmg\"") << true;
        // Notes may be null or absent, but any non-string value fails.
        QTest::newRow("notes null") << with("releaseNotes", "null") << true;
        QTest::newRow("notes absent") << without("releaseNotes") << true;
        QTest::newRow("notes as number") << with("releaseNotes", "5") << false;
        QTest::newRow("notes as array") << with("releaseNotes", "[\"a\"]") << false;
        // Unknown keys are ignored whatever they hold, including a brace inside a string, which
        // must not close the value.
        QTest::newRow("extra key") << with("channel", "{\"beta\":[1,2,{\"x\":\"}\"}]}") << true;
        // Bounded before the document parses the text: 64 levels in all, one value per 4 bytes.
        QTest::newRow("extra key 63 levels deep")
            << with("channel", QByteArray(63, '[') + QByteArray(2200, ' ') + QByteArray(63, ']')) << true;
        // The top-level object plus 63 arrays makes 64 levels and decodes; 64 arrays make 65 and
        // fail. The 2200 spaces raise the byte count so that the limit of one value per 4 bytes
        // does not decide these two rows.
        QTest::newRow("extra key 64 levels deep")
            << with("channel", QByteArray(64, '[') + QByteArray(2200, ' ') + QByteArray(64, ']')) << false;
        // "0," repeated 5000 times plus a final 0 gives 5001 values in about 10000 bytes, two
        // bytes per value, over the limit of one per 4 bytes, so the shallow array still fails.
        QTest::newRow("extra key of two bytes per value")
            << with("channel", "[" + QByteArray("0,").repeated(5000) + "0]") << false;
        QTest::newRow("escaped key name, fraction") << with("b\\u0075ild", "11.0") << false;
        // Text that is not a single complete JSON object fails.
        QTest::newRow("top-level array") << QByteArray("[") + QJsonDocument(base).toJson() + "]" << false;
        QTest::newRow("not JSON") << QByteArray("<html>Not here</html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // chopped(2) drops the closing brace and the final newline of the indented output.
        QTest::newRow("truncated") << QJsonDocument(base).toJson().chopped(2) << false;
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        std::exception_ptr failure;
        try {
            AppRelease::decode(json);
        } catch (...) {
            failure = std::current_exception();
        }
        // Every refusal, whatever its cause, must surface as DecodingError.
        QCOMPARE(UpdateTest::describe(failure),
                 decodes ? QStringLiteral("ok") : QStringLiteral("DecodingError"));
    }

    void decodingKeepsExactValues()
    {
        // Both build values are odd numbers above 2^53, which a double cannot hold exactly; the
        // second is written under an escaped key name.
        const QByteArray json =
            R"({"schemaVersion":1,"bundleIdentifier":"velmora-apple.VelmoraProjectsApplication",
            "version":"2.0","build":9007199254740993,"b\u0075ild":9007199254740995,"minimumSystemVersion":"14.0",
            "downloadURL":"https://www.duvazuda.example/downloads/D%2Edmg","releaseNotes":null})";
        const AppRelease release = AppRelease::decode(json);
        // Beyond 2^53 a double would round; the last of repeated keys counts, as in QJsonDocument.
        QCOMPARE(release.build, Q_INT64_C(9007199254740995));
        // The escape in the address is kept as written, not decoded.
        QCOMPARE(release.downloadURL, QStringLiteral("https://www.duvazuda.example/downloads/D%2Edmg"));
        QVERIFY(!release.releaseNotes);
        AppRelease withoutNotesKey = release;
        // Removing the null notes pair yields an equal release: null and absent notes decode
        // alike.
        QCOMPARE(AppRelease::decode(QByteArray(json).replace(",\"releaseNotes\":null", "")), withoutNotesKey);
    }

    void encodingRoundTrip_data()
    {
        QTest::addColumn<AppRelease>("release");
        // The int64 maximum checks that build is written exactly; the notes hold a newline,
        // typographic quotes and markup that must come back unchanged.
        AppRelease withNotes = validRelease(Q_INT64_C(9223372036854775807));
        withNotes.releaseNotes = QStringLiteral("Line one\nLine “two” <b>not markup</b>");
        AppRelease withoutNotes = validRelease();
        withoutNotes.releaseNotes.reset();
        AppRelease emptyNotes = validRelease();
        // Empty notes stay distinct from absent notes, so the releaseNotes key is still expected.
        emptyNotes.releaseNotes = QString();
        QTest::newRow("with notes") << withNotes;
        QTest::newRow("without notes") << withoutNotes;
        QTest::newRow("empty notes") << emptyNotes;
    }

    void encodingRoundTrip()
    {
        QFETCH(AppRelease, release);
        const QByteArray encoded = release.encode();
        // Decoding the encoded bytes must give back an equal release.
        QCOMPARE(AppRelease::decode(encoded), release);

        const QJsonObject object = QJsonDocument::fromJson(encoded).object();
        // QJsonObject::keys() returns keys sorted, so the expected list is sorted before
        // comparing; releaseNotes is expected whenever notes are present, even when empty.
        QStringList expectedKeys{"build",         "bundleIdentifier",     "downloadURL",
                                 "schemaVersion", "minimumSystemVersion", "version"};
        if (release.releaseNotes)
            expectedKeys << "releaseNotes";
        expectedKeys.sort();
        QCOMPARE(object.keys(), expectedKeys);
        // build must appear as an integer literal rather than a rounded or exponent form.
        QVERIFY(encoded.contains("\"build\":" + QByteArray::number(release.build)));
        // Absent notes are left out rather than written as null.
        QVERIFY(!encoded.contains("null"));
    }

    void equality()
    {
        const AppRelease release = validRelease();
        QCOMPARE(validRelease(), release);
        AppRelease other = release;
        // Absent notes differ from present ones, and the download address compares
        // case-sensitively.
        other.releaseNotes.reset();
        QVERIFY(!(other == release));
        other = release;
        other.downloadURL = release.downloadURL.toUpper();
        QVERIFY(!(other == release));
    }

    // Brackets enclose an IP literal only: they are accepted when the website host is an IPv6
    // address, never around a name. Every accepted address reads the same to Qt's strict parser.
    void bracketsOnlyForAnIPv6WebsiteHost_data()
    {
        QTest::addColumn<QString>("websiteOrigin");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");

        const QString name = QStringLiteral("https://www.example.com");
        QTest::newRow("name") << name << "https://www.example.com/downloads/app.dmg" << true;
        QTest::newRow("name in brackets") << name << "https://[www.example.com]/downloads/app.dmg" << false;
        QTest::newRow("name in brackets with port")
            << name << "https://[www.example.com]:443/downloads/app.dmg" << false;
        // An IPv4 literal matches only unbracketed.
        const QString ipv4 = QStringLiteral("https://127.0.0.1");
        QTest::newRow("IPv4") << ipv4 << "https://127.0.0.1/downloads/app.dmg" << true;
        QTest::newRow("IPv4 in brackets") << ipv4 << "https://[127.0.0.1]/downloads/app.dmg" << false;
        // websiteHost leaves the origin's port out, so downloads on the default port match a host
        // served on 8443.
        const QString ipv6 = QStringLiteral("https://[::1]:8443");
        QTest::newRow("IPv6") << ipv6 << "https://[::1]/downloads/app.dmg" << true;
        QTest::newRow("IPv6 with port 443") << ipv6 << "https://[::1]:443/downloads/app.dmg" << true;
        // Another IPv6 address and the IPvFuture form both fail.
        QTest::newRow("IPv6 other address") << ipv6 << "https://[::2]/downloads/app.dmg" << false;
        QTest::newRow("IPv6 future form") << ipv6 << "https://[v1.x]/downloads/app.dmg" << false;
        const QString linkLocal = QStringLiteral("https://[fe80::a]");
        // Capitals in the address still match the lower-case host of the origin.
        QTest::newRow("IPv6 capitals") << linkLocal << "https://[FE80::A]/downloads/app.dmg" << true;
    }

    void bracketsOnlyForAnIPv6WebsiteHost()
    {
        QFETCH(QString, websiteOrigin);
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // StrictMode has QUrl refuse malformed origins instead of correcting them.
        const QString websiteHost = AppRelease::websiteHost(QUrl(websiteOrigin, QUrl::StrictMode));

        AppRelease release = validRelease();
        release.downloadURL = address;
        QCOMPARE(release.isValid(ReleaseFeed::forMacOS(), websiteHost), valid);
        if (valid) {
            const QUrl opened = release.downloadAddress();
            QVERIFY(opened.isValid());
            // Every accepted address must parse to the same host that was checked, lower-cased in
            // fully encoded form.
            QCOMPARE(opened.host(QUrl::FullyEncoded).toLower(), websiteHost);
        }
    }

    // The website host is the caller's: the same release passes on its own host only, the host is
    // compared lower-cased, and no website at all accepts nothing.
    void websiteHostIsTheCallers_data()
    {
        QTest::addColumn<QUrl>("websiteOrigin");
        QTest::addColumn<bool>("valid");
        QTest::newRow("the release's host") << QUrl(UpdateTest::websiteOrigin) << true;
        QTest::newRow("in capitals") << QUrl(QStringLiteral("https://WWW.Duvazuda.EXAMPLE")) << true;
        // The port plays no part; the host alone decides.
        QTest::newRow("with a port") << QUrl(QStringLiteral("https://www.duvazuda.example:8443")) << true;
        QTest::newRow("the parent domain") << QUrl(QStringLiteral("https://duvazuda.example")) << false;
        QTest::newRow("another host") << QUrl(QStringLiteral("http://localhost:8123")) << false;
        // An empty origin gives a host that no release matches.
        QTest::newRow("no origin") << QUrl() << false;
    }

    void websiteHostIsTheCallers()
    {
        QFETCH(QUrl, websiteOrigin);
        QFETCH(bool, valid);
        const QString host = AppRelease::websiteHost(websiteOrigin);
        QCOMPARE(validRelease().isValid(ReleaseFeed::forMacOS(), host), valid);
        // The same host check must hold for a release built with a .deb download on the Linux
        // feed.
        QCOMPARE(validRelease(11, QStringLiteral("www.duvazuda.example"), QStringLiteral(".deb"))
                     .isValid(ReleaseFeed::forLinux(), host),
                 valid);
    }

    // The platform feeds, and which one this build reads.
    void feeds()
    {
        const ReleaseFeed mac = ReleaseFeed::forMacOS();
        QCOMPARE(mac.path, QStringLiteral("/downloads/latest.json"));
        QCOMPARE(mac.downloadSuffix, QStringLiteral(".dmg"));
        // Only the macOS feed compares the minimum system version.
        QVERIFY(mac.comparesSystemVersion);
        const ReleaseFeed linuxFeed = ReleaseFeed::forLinux();
        QCOMPARE(linuxFeed.path, QStringLiteral("/downloads/latest-linux.json"));
        QCOMPARE(linuxFeed.downloadSuffix, QStringLiteral(".deb"));
        QVERIFY(!linuxFeed.comparesSystemVersion);
#ifdef Q_OS_MACOS
        // Any build other than macOS reads the Linux feed.
        QCOMPARE(ReleaseFeed::native(), mac);
#else
        QCOMPARE(ReleaseFeed::native(), linuxFeed);
#endif
        const QUrl origin(QStringLiteral("https://www.duvazuda.example"));
        QCOMPARE(linuxFeed.url(origin),
                 QUrl(QStringLiteral("https://www.duvazuda.example/downloads/latest-linux.json")));
        QCOMPARE(mac.url(origin), QUrl(QStringLiteral("https://www.duvazuda.example/downloads/latest.json")));
        // The origin's port stays; the feed's path replaces whatever path the origin had.
        QCOMPARE(mac.url(QUrl(QStringLiteral("http://localhost:8123/"))),
                 QUrl(QStringLiteral("http://localhost:8123/downloads/latest.json")));
    }

    void errorDescriptions()
    {
        // Status 503 gets its own message.
        QCOMPARE(AppUpdateServiceError::unexpectedStatus(503).message(),
                 QStringLiteral("The update service is currently unavailable. Please try again later."));
        QCOMPARE(AppUpdateServiceError::invalidResponse().message(),
                 QStringLiteral("The update information couldn’t be verified. Please try again later."));
        // Both verification failures show the same text yet stay unequal, while status errors
        // compare by their code.
        QCOMPARE(AppUpdateServiceError::invalidRelease().message(),
                 QStringLiteral("The update information couldn’t be verified. Please try again later."));
        QCOMPARE(
            AppUpdateServiceError::responseTooLarge().message(),
            QStringLiteral("The update service returned an unexpected response. Please try again later."));
        QVERIFY(AppUpdateServiceError::unexpectedStatus(500) == AppUpdateServiceError::unexpectedStatus(500));
        QVERIFY(
            !(AppUpdateServiceError::unexpectedStatus(500) == AppUpdateServiceError::unexpectedStatus(502)));
        QVERIFY(!(AppUpdateServiceError::invalidResponse() == AppUpdateServiceError::invalidRelease()));
    }
};

// The release tests create no widgets, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestAppRelease)
#include "tst_app_release.moc"
