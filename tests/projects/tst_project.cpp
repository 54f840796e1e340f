#include "async/Failure.h"
#include "projects/Project.h"

#include "ProjectTestSupport.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

namespace {

const QString kId = QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3041");

// A complete project object with all eight keys.
QJsonObject fullObject()
{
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
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Project withName(const QString &name, std::optional<QString> logoSlug = std::nullopt,
                 std::optional<QString> projectType = std::nullopt)
{
    Project project = fullProject();
    project.name = name;
    project.logoSlug = std::move(logoSlug);
    project.projectType = std::move(projectType);
    return project;
}

} // namespace

class TestProject : public QObject {
    Q_OBJECT
private slots:
    void decodesValidObjects_data();
    void decodesValidObjects();
    void rejectsInvalidObjects_data();
    void rejectsInvalidObjects();
    void encodesOptionalKeysOnlyWithAValue();
    void decodesAndEncodesLists();
    void rejectsListsWithAnyBadElement_data();
    void rejectsListsWithAnyBadElement();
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
    QTest::newRow("optional keys absent") << QJsonDocument(bare).toJson() << noOptionals;
    bare.insert("url", QJsonValue::Null);
    bare.insert("logoSlug", QJsonValue::Null);
    bare.insert("projectType", QJsonValue::Null);
    QTest::newRow("optional keys null") << QJsonDocument(bare).toJson() << noOptionals;

    QTest::newRow("extra keys ignored") << withKey("stars", 42) << fullProject();
    QTest::newRow("key of another case ignored") << withKey("Name", "Other") << fullProject();

    Project empty = fullProject();
    empty.name = QString("");
    empty.url = QString("");
    empty.logoSlug = QString("  ");
    QJsonObject emptyObject = fullObject();
    emptyObject.insert("name", "");
    emptyObject.insert("url", "");
    emptyObject.insert("logoSlug", "  ");
    QTest::newRow("empty strings kept untrimmed") << QJsonDocument(emptyObject).toJson() << empty;

    QTest::newRow("upper-case UUID") << withKey("id", kId.toUpper()) << fullProject();

    Project notCurrent = fullProject();
    notCurrent.isCurrent = false;
    QTest::newRow("isCurrent false") << withKey("isCurrent", false) << notCurrent;

    Project unicode = fullProject();
    unicode.name = QStringLiteral("Kést 𝐀 “Beacon”");
    QTest::newRow("unicode text") << withKey("name", unicode.name) << unicode;
}

void TestProject::decodesValidObjects()
{
    QFETCH(QByteArray, json);
    QFETCH(Project, expected);
    const Project decoded = Project::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(decoded, expected);
    QCOMPARE(decodeProjects("[" + json + "]"), QList<Project>{expected});
}

void TestProject::rejectsInvalidObjects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("detail");

    const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
    QTest::newRow("id missing") << withKey("id", absent) << "\"id\" is missing";
    QTest::newRow("id null") << withKey("id", QJsonValue::Null) << "\"id\" is null";
    QTest::newRow("id number") << withKey("id", 7) << "\"id\": expected a string, found a number";
    QTest::newRow("id not a UUID") << withKey("id", "project-1") << "is not a UUID";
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
        QFAIL("decoded");
    } catch (const DecodingError &error) {
        QVERIFY2(error.detail().contains(detail), qPrintable(error.detail()));
    }
}

void TestProject::encodesOptionalKeysOnlyWithAValue()
{
    Project project = fullProject();
    QJsonObject encoded = project.toJson();
    QCOMPARE(encoded, fullObject());
    QCOMPARE(encoded.value("id").toString(), kId); // canonical text: 36 characters, no braces

    project.url.reset();
    project.logoSlug.reset();
    project.projectType.reset();
    encoded = project.toJson();
    const QStringList keys = {"id", "isCurrent", "name", "summary", "techStack"};
    QCOMPARE(encoded.keys(), keys);
    QCOMPARE(Project::fromJson(encoded), project);

    // Empty optional text is a value, and is written.
    project.url = QString();
    QVERIFY(project.toJson().contains("url"));
}

void TestProject::decodesAndEncodesLists()
{
    QCOMPARE(decodeProjects("[]"), QList<Project>());
    const QList<Project> list = {withName("B"), withName("A"), withName("B")};
    QCOMPARE(decodeProjects(encodeProjects(list)), list); // order and duplicates kept
    QVERIFY(encodeProjects(list).startsWith("[{"));
}

void TestProject::rejectsListsWithAnyBadElement_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("detail");
    const QByteArray good = QJsonDocument(fullObject()).toJson(QJsonDocument::Compact);
    QTest::newRow("object instead of array") << good << "expected an array of projects, found an object";
    QTest::newRow("second element bad") << "[" + good + "," + withKey("isCurrent", "true") + "]"
                                        << "project 1: key \"isCurrent\"";
    QTest::newRow("null element") << "[" + good + ",null]"
                                  << "project 1: expected a project object, found null";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "not valid JSON";
    QTest::newRow("trailing garbage") << QByteArray("[]x") << "not valid JSON";
    QTest::newRow("empty body") << QByteArray() << "not valid JSON";
    QTest::newRow("html") << QByteArray("<html></html>") << "not valid JSON";
}

void TestProject::rejectsListsWithAnyBadElement()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, detail);
    try {
        decodeProjects(json);
        QFAIL("decoded");
    } catch (const DecodingError &error) {
        QVERIFY2(error.detail().contains(detail), qPrintable(error.detail()));
    }
}

void TestProject::equalityAndHashingTakeEveryField()
{
    const Project base = fullProject();
    QList<Project> variants;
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
    QCOMPARE(set.size(), variants.size() + 1);
    Project copy = base;
    QCOMPARE(copy, base);
    QCOMPARE(qHash(copy), qHash(base));
    QVERIFY(set.contains(copy));
}

void TestProject::websiteURL_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QUrl>("expected"); // empty: none

    QTest::newRow("none") << std::optional<QString>() << QUrl();
    QTest::newRow("https") << std::optional<QString>("https://orbit.example/notes?x=1#top")
                           << QUrl("https://orbit.example/notes?x=1#top");
    QTest::newRow("http with port") << std::optional<QString>("http://localhost:8080/")
                                    << QUrl("http://localhost:8080/");
    QTest::newRow("scheme in capitals")
        << std::optional<QString>("HTTPS://Orbit.example/Notes") << QUrl("HTTPS://Orbit.example/Notes");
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
        qsizetype more = -1;
        QCOMPARE(project.techStackItems(limit, &more), expected.mid(0, limit));
        QCOMPARE(more, std::max<qsizetype>(0, expected.size() - limit));
    }
}

void TestProject::demoKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("logoSlug");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    QTest::newRow("slug trimmed and lower-cased")
        << "X" << std::optional<QString>(" Kest_Beacon\n") << "kest_beacon";
    QTest::newRow("blank slug falls back to the name")
        << "Tessera" << std::optional<QString>("  ") << "tessera";
    QTest::newRow("empty slug falls back to the name")
        << "Tessera" << std::optional<QString>("") << "tessera";
    QTest::newRow("name: blanks become dashes") << "Kest Beacon" << none << "kest-beacon";
    QTest::newRow("name: nothing collapsed") << "Kest  Beacon" << none << "kest--beacon";
    QTest::newRow("name: punctuation kept as a dash") << "Orbit Notes App!" << none << "orbit-notes-app-";
    QTest::newRow("name: trimmed first") << "\n Marlow Ledger \t" << none << "marlow-ledger";
    QTest::newRow("name: underscore replaced") << "Kest_Beacon" << none << "kest-beacon";
    QTest::newRow("name: unicode letters and numbers kept") << "Ünïcode ٣ Ωmega" << none << "ünïcode-٣-ωmega";
    QTest::newRow("name: letter outside the BMP is one letter") << "a𝐀b" << none << "a𝐀b";
    QTest::newRow("name: emoji is one dash") << "a😀b" << none << "a-b";
}

void TestProject::demoKey()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, logoSlug);
    QFETCH(QString, expected);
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

    QTest::newRow("orbit-notes-app") << "Orbit Notes App" << none << none << "Tessera.mp4";
    QTest::newRow("tessera slug") << "Anything" << text("Tessera") << none << "Tessera.mp4";
    QTest::newRow("marlow-ledger") << "Marlow Ledger" << none << none << "MarlowBySolveyVid.mp4";
    QTest::newRow("marlow-ledger-app slug")
        << "X" << text("marlow-ledger-app") << none << "MarlowBySolveyVid.mp4";
    for (const char *slug : {"wanderlight", "keystone", "keystone-app", "kest-beacon", "kest_beacon"})
        QTest::addRow("slug %s", slug) << "X" << text(slug) << none << "Kest_beacon.mp4";
    QTest::newRow("slug Kest_Beacon") << "X" << text("Kest_Beacon") << none << "Kest_beacon.mp4";
    QTest::newRow("name Kest Beacon") << "Kest Beacon" << none << none << "Kest_beacon.mp4";
    QTest::newRow("name with two blanks") << "Kest  Beacon" << none << none << "";
    QTest::newRow("name with punctuation") << "Orbit Notes App!" << none << none << "";
    QTest::newRow("slug wins over a matching name") << "Tessera" << text("unknown") << none << "";
    QTest::newRow("blank slug uses the name") << "Tessera" << text(" ") << none << "Tessera.mp4";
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
        QCOMPARE(video->url, QUrl("https://www.velmora.example/videos/" + file));
    }
}

void TestProject::videoAddressAndTitle()
{
    const Project project = withName("  Kest Beacon ");
    const std::optional<ProjectVideo> video = project.video(QUrl("http://127.0.0.1:8123"));
    QVERIFY(video);
    QCOMPARE(video->title, QStringLiteral("  Kest Beacon  demo")); // the name untrimmed, then " demo"
    QCOMPARE(video->url.toString(), QStringLiteral("http://127.0.0.1:8123/videos/Kest_beacon.mp4"));
    QCOMPARE(*video,
             (ProjectVideo{"  Kest Beacon  demo", QUrl("http://127.0.0.1:8123/videos/Kest_beacon.mp4")}));
    QVERIFY(qHash(*video) == qHash(ProjectVideo(*video)));

    // The address is on whichever website the caller names.
    QCOMPARE(project.video(QUrl("https://www.duvazuda.example"))->url,
             QUrl("https://www.duvazuda.example/videos/Kest_beacon.mp4"));
    // Without a usable origin there is no address.
    QVERIFY(!project.video(QUrl()));
}

QTEST_GUILESS_MAIN(TestProject)
#include "tst_project.moc"
