/*
 * Tests the project cache: how the versioned JSON envelope is decoded and encoded, where files go
 * by default, and how load and save behave on disk. init gives each test a fresh temporary folder,
 * and the default data folder and legacy folder are wiped before and after each test, so tests
 * that use the default locations start from nothing. Loads and saves run through helpers that hand
 * back an outcome, and the tests check its kind of failure. Many checks then confirm that the
 * files on disk were left exactly as they were. Some tests plant links, FIFOs, oversized files or
 * a file-size limit so that reads or writes fail.
 */
#include "async/Failure.h"
#include "projects/CachedProjects.h"
#include "projects/ProjectCache.h"
#include "projects/ReferenceDate.h"

#include "ProjectTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The nonzero millisecond part (250) lets the round trip in encodesExactlyThreeKeys check that
// milliseconds are kept.
const QDateTime kFetchedAt(QDate(2026, 5, 31), QTime(10, 30, 15, 250), Qt::UTC);

// Builds an envelope of sample projects 1 to count, stamped with kFetchedAt; schemaVersion keeps
// its default, which the decode rows compare with envelopes written with version 1.
CachedProjects sampleEnvelope(int count = 2)
{
    CachedProjects cached;
    for (int i = 1; i <= count; ++i)
        cached.projects.append(sampleProject(i));
    cached.fetchedAt = kFetchedAt;
    return cached;
}

// Only members whose value is defined are inserted, so passing an Undefined QJsonValue leaves that
// key out; the "is missing" rejection rows rely on this.
QByteArray envelopeJson(const QJsonValue &schemaVersion, const QJsonValue &projects,
                        const QJsonValue &fetchedAt)
{
    QJsonObject object;
    if (!schemaVersion.isUndefined())
        object.insert("schemaVersion", schemaVersion);
    if (!projects.isUndefined())
        object.insert("projects", projects);
    if (!fetchedAt.isUndefined())
        object.insert("fetchedAt", fetchedAt);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Projects 1 and 2, matching the two projects that sampleEnvelope() holds by default.
QJsonArray sampleProjectsJson()
{
    return projectsToJson({sampleProject(1), sampleProject(2)});
}

// An envelope written by hand: `members` is raw JSON text between the braces.
QByteArray rawEnvelope(const QByteArray &members)
{
    return "{" + members + "}";
}

// The "projects" member with one sample project, as raw JSON text.
QByteArray rawProjectsMember()
{
    return "\"projects\":" + encodeProjects({sampleProject(1)});
}

// The date `seconds` after 2001-01-01 UTC.
QDateTime sinceReference(qint64 milliseconds)
{
    // Adds milliseconds to the reference instant; for example 737000000125 gives 737000000.125
    // seconds after it, which matches the "as written" row.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(milliseconds);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates any missing parent folders first, so a file can be planted under a folder the cache
    // has not made yet; if mkpath fails, the open below fails too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Counts as success only when every byte is written; a short write is a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened, so a comparison with the expected bytes
    // fails instead of aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<CachedProjects> loadNow(ProjectCache &cache)
{
    // The default-constructed stop token never requests a stop, so the load is not cancelled.
    return resultOf<std::optional<CachedProjects>>([&] { return cache.load({}); });
}

void saveNow(ProjectCache &cache, const CachedProjects &cached)
{
    // As in loadNow, the default stop token means the save is never cancelled.
    resultOf<void>([&] { return cache.save(cached, {}); });
}

// Limits the size of files this process may write, for as long as it lives.
class FileSizeLimit {
public:
    // Saves the current limits and ignores SIGXFSZ, so going over the limit makes the write fail
    // with an error instead of ending the process. Only the soft limit is lowered; the hard limit
    // stays as it was.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the signal handler, so no write between the two steps can raise
    // SIGXFSZ while the default action is back in place.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    // The limits as found at construction; the destructor puts them back.
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

// Something other than a regular file of a readable size, put where a cache file is looked for.
enum class Item { linkToList, danglingLink, linkToEndlessDevice, fifo, overCeiling };

// What was put in place: the target of a link (none for the others) and its bytes, which nothing may
// change.
struct PlacedItem {
    // Set only for the two link items; tests skip the target checks when it is empty, as it is for
    // the device link, the FIFO and the oversized file.
    QString target;
    // Empty for a dangling link, whose target must still not exist after the load and the save.
    QByteArray targetBytes;
};

// An envelope padded with spaces to `size` bytes: valid JSON a plain reader would accept.
QByteArray paddedEnvelope(qint64 size)
{
    // White space after the JSON value is allowed, so the padding changes only the file size and
    // not what decodes. `size` must not be smaller than the encoded envelope.
    QByteArray bytes = sampleEnvelope(1).toJson();
    bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

// Puts the chosen item at `path` and reports whether that worked; for links it fills `placed`, so
// the test can later check that the target was left alone.
bool placeItem(Item item, const QString &path, const QString &elsewhere, PlacedItem &placed)
{
    // Creates the cache folder itself, which a later save must then reuse.
    QDir().mkpath(QFileInfo(path).absolutePath());
    switch (item) {
    case Item::linkToList:
        placed.target = QDir(elsewhere).filePath("kept.json");
        placed.targetBytes = sampleEnvelope(2).toJson();
        // The target is a valid two-project envelope, so a load that followed the link would
        // succeed; the test expects the load to fail.
        return writeFile(placed.target, placed.targetBytes) && QFile::link(placed.target, path);
    case Item::danglingLink:
        placed.target = QDir(elsewhere).filePath("missing.json");
        // Only the name is recorded and no file is made there, so the link points at nothing.
        return QFile::link(placed.target, path);
    case Item::linkToEndlessDevice:
        // Reading /dev/zero never reaches an end, so a reader without a size check would never
        // finish.
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Item::fifo:
        // Mode 0600 gives the owner read and write. Opening a FIFO for reading blocks until a
        // writer appears, which is why loadPromptly has a timeout.
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Item::overCeiling:
        // One byte over ProjectCache::maximumFileSize but still valid JSON, so only the size check
        // can reject it.
        return writeFile(path, paddedEnvelope(ProjectCache::maximumFileSize + 1));
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Opens the writing end of a FIFO and closes it at once, so that a reader blocked on it sees the end
// of the file; lets a test that found a read blocked end instead of hanging.
void releaseBlockedReader(const QString &path)
{
    // O_NONBLOCK makes the open return at once: if no reader is waiting on a FIFO it fails and
    // nothing happens. Without O_CREAT or O_TRUNC, opening a regular file, a link target or a
    // missing path creates and changes nothing.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (descriptor >= 0)
        ::close(descriptor);
}

// What loadPromptly returns: the load's outcome and whether it outlived the first wait.
struct PromptLoad {
    std::shared_ptr<Outcome<std::optional<CachedProjects>>> outcome;
    bool blocked = false;
};

// Loads and tells whether the load ended within a few seconds. If it did not, a reader blocked on a
// FIFO at `path` is released, so that the test ends rather than hangs.
PromptLoad loadPromptly(ProjectCache &cache, const QString &path)
{
    PromptLoad load;
    // The lambda captures the cache by reference, so the cache must outlive the task.
    auto outcome = startTask<std::optional<CachedProjects>>([&] { return cache.load({}); });
    load.outcome = outcome;
    // Waits up to 5 seconds while processing events.
    if (!QTest::qWaitFor([&] { return outcome->finished; }, 5000)) {
        // Stays true even if the release below later lets the load finish, so the test still fails
        // for a load that blocked.
        load.blocked = true;
        releaseBlockedReader(path);
        (void)QTest::qWaitFor([&] { return outcome->finished; }, 30000);
    }
    return load;
}

bool isSymLink(const QString &path)
{
    // lstat does not follow links, so this looks at the directory entry itself, not at what it
    // points to.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool isFifo(const QString &path)
{
    struct stat status {};
    // As in isSymLink, lstat checks the entry at `path` without following a link.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

// Registers Item with the meta-type system, so it can be a QTest data column.
Q_DECLARE_METATYPE(Item)

class TestProjectCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decodesEnvelopes_data();
    void decodesEnvelopes();
    void rejectsEnvelopes_data();
    void rejectsEnvelopes();
    void encodesExactlyThreeKeys();

    void defaultLocations();
    void constructionTouchesNothing();
    void loadWithoutFilesGivesNone();
    void saveCreatesTheFolderAndLoadReadsItBack();
    void unsupportedVersionFails();
    void badFilesFailAndStayUntouched_data();
    void badFilesFailAndStayUntouched();
    void saveReplacesTheFileInsteadOfWritingIntoIt();
    void failedSaveKeepsTheOldFile();
    void saveFailsWhenTheFolderCannotBeCreated();
    void cancelledOperationsChangeNothing();
    void legacyImportFromTheDefaultFolderOnly_data();
    void legacyImportFromTheDefaultFolderOnly();
    void cacheFileWinsOverTheLegacyFile();
    void badLegacyFileFailsTheLoad();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void fileAtTheCeilingIsRead();
    void legacyFileGetsTheSameReadGuards_data();
    void legacyFileGetsTheSameReadGuards();
    void listOverTheCeilingIsNotSaved();

private:
    void removeDefaultLocations();
    // A fresh temporary folder for each test, made in init; replacing it destroys the previous
    // QTemporaryDir, which deletes its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProjectCache::initTestCase()
{
    // Test mode redirects QStandardPaths to test-specific locations, so defaultDirectory and
    // removeDefaultLocations do not reach the user's real data.
    QStandardPaths::setTestModeEnabled(true);
}

void TestProjectCache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Every test writes into this folder, so an invalid one stops the test here.
    QVERIFY(m_dir->isValid());
    // Clears what an earlier run may have left behind, so tests of the default locations start
    // empty.
    removeDefaultLocations();
}

void TestProjectCache::cleanup()
{
    // Leaves the default locations empty for the next test.
    removeDefaultLocations();
}

void TestProjectCache::removeDefaultLocations()
{
    // Test mode points the data location at a scratch folder of the test user.
    QDir(ProjectCache::defaultDirectory()).removeRecursively();
    // Removes the legacy file's whole folder, not only the file.
    QDir(QFileInfo(ProjectCache::defaultLegacyFileURL()).absolutePath()).removeRecursively();
}

void TestProjectCache::decodesEnvelopes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<CachedProjects>("expected");

    CachedProjects base = sampleEnvelope();
    // fetchedAt counts seconds from 2001-01-01 UTC, so a value of 0 decodes to exactly that
    // instant.
    base.fetchedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("fetchedAt 0 is 2001-01-01 UTC") << envelopeJson(1, sampleProjectsJson(), 0) << base;

    CachedProjects fractional = base;
    // 86400.5 seconds is one day plus half a second: 86400 * 1000 + 500 = 86400500 ms.
    fractional.fetchedAt = base.fetchedAt.addMSecs(86400 * 1000 + 500);
    QTest::newRow("fraction of a second") << envelopeJson(1, sampleProjectsJson(), 86400.5) << fractional;

    CachedProjects before = base;
    // -60 seconds lands one minute before the reference: 2000-12-31 23:59 UTC.
    before.fetchedAt = QDateTime(QDate(2000, 12, 31), QTime(23, 59), Qt::UTC);
    QTest::newRow("before 2001") << envelopeJson(1, sampleProjectsJson(), -60) << before;

    CachedProjects empty = base;
    empty.projects.clear();
    QTest::newRow("empty list") << envelopeJson(1, QJsonArray(), 0) << empty;

    QJsonObject extra = QJsonDocument::fromJson(envelopeJson(1, sampleProjectsJson(), 0)).object();
    extra.insert("etag", "abc");
    // toJson here is indented, so this row also checks input that is not compact.
    QTest::newRow("extra key ignored") << QJsonDocument(extra).toJson() << base;

    CachedProjects version2 = base;
    version2.schemaVersion = 2;
    // Decoding takes any integral version; rejecting unsupported versions happens in the cache,
    // see unsupportedVersionFails.
    QTest::newRow("other version decodes (the cache rejects it)")
        << envelopeJson(2, sampleProjectsJson(), 0) << version2;

    // Envelopes written by hand: their numbers in every form JSON allows.
    const QByteArray projects = rawProjectsMember();
    // Builds the expected one-project envelope; the aggregate's member order is version, projects,
    // date.
    const auto one = [](qint64 milliseconds, int version = 1) {
        return CachedProjects{version, {sampleProject(1)}, sinceReference(milliseconds)};
    };
    // 737000000.125 seconds is 737000000125 ms.
    QTest::newRow("as written") << rawEnvelope("\"schemaVersion\":1," + projects +
                                               ",\"fetchedAt\":737000000.125")
                                << one(737000000125);
    QTest::newRow("keys in another order, with white space")
        << rawEnvelope(" \"fetchedAt\" : 0 , " + projects + " ,\n\"schemaVersion\":1 ") << one(0);
    // The "projects" key nested inside "x" is not taken for the top-level member; -1.5 seconds is
    // -1500 ms.
    QTest::newRow("unknown keys, one of them holding \"projects\"")
        << rawEnvelope("\"x\":{\"projects\":null},\"schemaVersion\":1," + projects +
                       ",\"fetchedAt\":-1.5,\"y\":[]")
        << one(-1500);
    // 1.0E0 is taken as the integer 1, and 7.37E+8 seconds is 737000000000 ms.
    QTest::newRow("exponent") << rawEnvelope("\"schemaVersion\":1.0E0," + projects + ",\"fetchedAt\":7.37E+8")
                              << one(737000000000);
    QTest::newRow("negative zero with a fraction")
        << rawEnvelope("\"schemaVersion\":1," + projects + ",\"fetchedAt\":-0.0") << one(0);
    // -0 as the version decodes to 0, hence one(0, 0); the decoder accepts version 0 and the cache
    // rejects it, see badFilesFailAndStayUntouched.
    QTest::newRow("integral negative zero")
        << rawEnvelope("\"schemaVersion\":-0," + projects + ",\"fetchedAt\":-0") << one(0, 0);
    // Digits beyond the millisecond are dropped: .12345678... becomes 123 ms.
    QTest::newRow("fetchedAt with many digits")
        << rawEnvelope("\"schemaVersion\":1," + projects + ",\"fetchedAt\":737000000.12345678901234567890123")
        << one(737000000123);
    QTest::newRow("empty list, date with an exponent")
        << rawEnvelope("\"schemaVersion\":1,\"projects\":[],\"fetchedAt\":7.37e8")
        << CachedProjects{1, {}, sinceReference(737000000000)};
    // When a key appears twice, the later value wins over the earlier empty array.
    QTest::newRow("projects twice: the last one")
        << rawEnvelope("\"schemaVersion\":1,\"projects\":[]," + projects + ",\"fetchedAt\":0") << one(0);
    // A UTF-8 byte order mark before the object is accepted.
    QTest::newRow("byte order mark before it")
        << "\xEF\xBB\xBF" + rawEnvelope("\"schemaVersion\":1," + projects + ",\"fetchedAt\":0") << one(0);
}

void TestProjectCache::decodesEnvelopes()
{
    QFETCH(QByteArray, json);
    QFETCH(CachedProjects, expected);
    const CachedProjects decoded = CachedProjects::fromJson(json);
    // Comparing field by field first makes a failure name the field that differs; the last compare
    // checks the whole value through operator==.
    QCOMPARE(decoded.schemaVersion, expected.schemaVersion);
    QCOMPARE(decoded.projects, expected.projects);
    QCOMPARE(decoded.fetchedAt, expected.fetchedAt);
    QCOMPARE(decoded, expected);
}

void TestProjectCache::rejectsEnvelopes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("detail");
    // Passed to envelopeJson, this leaves the key out entirely.
    const QJsonValue absent(QJsonValue::Undefined);
    const QJsonArray projects = sampleProjectsJson();

    QTest::newRow("schemaVersion missing")
        << envelopeJson(absent, projects, 0) << "\"schemaVersion\" is missing";
    QTest::newRow("projects missing") << envelopeJson(1, absent, 0) << "\"projects\" is missing";
    QTest::newRow("fetchedAt missing") << envelopeJson(1, projects, absent) << "\"fetchedAt\" is missing";
    QTest::newRow("fetchedAt null") << envelopeJson(1, projects, QJsonValue::Null) << "\"fetchedAt\" is null";
    QTest::newRow("fetchedAt ISO text") << envelopeJson(1, projects, "2026-05-31T10:30:15Z")
                                        << "\"fetchedAt\": expected a number, found a string";
    // 1e300 seconds is far outside the range of QDateTime.
    QTest::newRow("fetchedAt beyond any date")
        << envelopeJson(1, projects, 1e300) << "key \"fetchedAt\": 1e+300 is not a representable date";
    QTest::newRow("schemaVersion text")
        << envelopeJson("1", projects, 0) << "\"schemaVersion\": expected a number, found a string";
    QTest::newRow("schemaVersion fraction")
        << envelopeJson(1.5, projects, 0) << "key \"schemaVersion\": 1.5 is not an integer";
    QTest::newRow("projects object") << envelopeJson(1, QJsonObject(), 0)
                                     << "key \"projects\": expected an array of projects";
    QJsonArray bad = projects;
    bad.append(QJsonObject{{"id", "x"}});
    // The appended project is the third, yet the message names project 2, so projects are numbered
    // from 0.
    QTest::newRow("bad project") << envelopeJson(1, bad, 0) << "key \"projects\": project 2:";
    QTest::newRow("array at the top")
        << QJsonDocument(projects).toJson() << "expected an object, found an array";
    QTest::newRow("not JSON") << QByteArray("{\"schemaVersion\":1,") << "not valid JSON";

    // Envelopes written by hand.
    const QByteArray member = rawProjectsMember();
    // 4294967296 does not fit in an int; the detail prints it in short floating form as
    // 4.29497e+09.
    QTest::newRow("version beyond an int")
        << rawEnvelope("\"schemaVersion\":4294967296," + member + ",\"fetchedAt\":0")
        << "key \"schemaVersion\": 4.29497e+09 is not an integer";
    // Both numbers are bad, and the version is named even though it comes later in the text, so
    // the version is checked before fetchedAt.
    QTest::newRow("both numbers wrong: the version first")
        << rawEnvelope("\"fetchedAt\":1e300," + member + ",\"schemaVersion\":0.5")
        << "key \"schemaVersion\": 0.5 is not an integer";
    QTest::newRow("projects null") << rawEnvelope("\"schemaVersion\":1,\"projects\":null,\"fetchedAt\":0")
                                   << "key \"projects\": key \"projects\" is null";
    QJsonObject nameless = sampleProject(1).toJson();
    nameless.insert("name", QJsonValue::Null);
    QTest::newRow("a project without a name")
        << rawEnvelope("\"schemaVersion\":1,\"projects\":[" +
                       QJsonDocument(nameless).toJson(QJsonDocument::Compact) + "],\"fetchedAt\":0")
        << "key \"projects\": project 0: key \"name\" is null";
    QTest::newRow("empty object") << QByteArray("{}") << "key \"schemaVersion\" is missing";
    // Nesting too deep is refused at the parse stage, even inside a key the decoder would
    // otherwise ignore.
    QTest::newRow("an unknown key nested too deeply (64 levels in all)")
        << rawEnvelope("\"schemaVersion\":1," + member + ",\"fetchedAt\":0,\"x\":" + QByteArray(64, '[') +
                       QByteArray(2200, ' ') + QByteArray(64, ']'))
        << "not parsed as JSON: arrays and objects nested deeper than 64 levels";
    QTest::newRow("trailing garbage")
        << rawEnvelope("\"schemaVersion\":1," + member + ",\"fetchedAt\":0") + "x"
        << "not valid JSON";
}

void TestProjectCache::rejectsEnvelopes()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, detail);
    // Only DecodingError is caught: any other exception escapes and fails the test, and a
    // successful decode reaches QFAIL.
    try {
        CachedProjects::fromJson(json);
        QFAIL("decoded");
    } catch (const DecodingError &error) {
        // The detail is matched as a substring, so each row gives only the distinctive part; the
        // full text is shown on failure.
        QVERIFY2(error.detail().contains(detail), qPrintable(error.detail()));
    }
}

void TestProjectCache::encodesExactlyThreeKeys()
{
    CachedProjects cached = sampleEnvelope();
    // 2001-01-02 00:00:01.500 is 86400 + 1.5 = 86401.5 seconds after the reference.
    cached.fetchedAt = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC);
    const QByteArray json = cached.toJson();
    QVERIFY(!json.contains('\n')); // compact
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // QJsonObject keeps its keys sorted, so this list holds whatever order they were written in.
    QCOMPARE(object.keys(), (QStringList{"fetchedAt", "projects", "schemaVersion"}));
    QCOMPARE(object.value("schemaVersion").toInteger(), 1);
    QCOMPARE(object.value("fetchedAt").toDouble(), 86401.5); // seconds since 2001, not Unix time
    QCOMPARE(object.value("projects").toArray(), sampleProjectsJson());
    QCOMPARE(CachedProjects::fromJson(json), cached);

    // Milliseconds survive a round trip.
    cached.fetchedAt = kFetchedAt;
    // kFetchedAt's 250 ms must survive being encoded as fractional seconds.
    QCOMPARE(CachedProjects::fromJson(cached.toJson()).fetchedAt, kFetchedAt);
}

void TestProjectCache::defaultLocations()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Both the folder and the file sit under the generic data location, which test mode redirects.
    QCOMPARE(ProjectCache::defaultDirectory(), data + "/velmora-apple.VelmoraProjectsApplication");
    QCOMPARE(ProjectCache::defaultFileURL(),
             data + "/velmora-apple.VelmoraProjectsApplication/projects-v1.json");
    QCOMPARE(ProjectCache::defaultLegacyFileURL(), data + "/ProjectData/projects.json");

    QCOMPARE(ProjectCache().fileURL(), ProjectCache::defaultFileURL());
    QCOMPARE(ProjectCache().legacyFileURL(), std::optional<QString>(ProjectCache::defaultLegacyFileURL()));
    // The default folder given explicitly, in another spelling, is still the default folder.
    const ProjectCache explicitDefault(ProjectCache::defaultDirectory() + "/./");
    // The trailing "/./" must be normalized before the comparison with the default folder.
    QCOMPARE(explicitDefault.legacyFileURL(), std::optional<QString>(ProjectCache::defaultLegacyFileURL()));

    const ProjectCache elsewhere(m_dir->path());
    QCOMPARE(elsewhere.fileURL(), m_dir->filePath("projects-v1.json"));
    // Any other folder gets no legacy file, so nothing is ever imported there.
    QCOMPARE(elsewhere.legacyFileURL(), std::optional<QString>());
}

void TestProjectCache::constructionTouchesNothing()
{
    const QString folder = m_dir->filePath("not/yet");
    ProjectCache cache(folder);
    ProjectCache defaultCache;
    // Neither the given folder nor the default one exists until something is saved.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(ProjectCache::defaultDirectory()));
}

void TestProjectCache::loadWithoutFilesGivesNone()
{
    ProjectCache cache(m_dir->path());
    // With no cache file and no legacy file, the load gives an empty optional, not an error.
    QCOMPARE(loadNow(cache), std::optional<CachedProjects>());
    ProjectCache defaultCache;
    QCOMPARE(loadNow(defaultCache), std::optional<CachedProjects>());
    // Loading created nothing in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestProjectCache::saveCreatesTheFolderAndLoadReadsItBack()
{
    // Three missing levels, all of which the save must create.
    const QString folder = m_dir->filePath("a/b/c");
    ProjectCache cache(folder);
    const CachedProjects cached = sampleEnvelope(3);
    saveNow(cache, cached);
    QVERIFY(QFileInfo(cache.fileURL()).isFile());
    // The file holds exactly the bytes of the envelope's toJson.
    QCOMPARE(readFile(cache.fileURL()), cached.toJson());
    QCOMPARE(loadNow(cache), std::optional<CachedProjects>(cached));
    // Only the cache file is there: the temporary file of the atomic write is gone.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"projects-v1.json"});

    // A second save replaces the first.
    const CachedProjects newer = sampleEnvelope(1);
    saveNow(cache, newer);
    QCOMPARE(loadNow(cache), std::optional<CachedProjects>(newer));
}

void TestProjectCache::unsupportedVersionFails()
{
    ProjectCache cache(m_dir->path());
    const QByteArray bytes = envelopeJson(2, sampleProjectsJson(), 0);
    QVERIFY(writeFile(cache.fileURL(), bytes));
    // runToEnd hands back the outcome, so its failure can be examined.
    auto outcome = runToEnd<std::optional<CachedProjects>>([&] { return cache.load({}); });
    QVERIFY(outcome->finished);
    const auto error = outcome->error<ProjectCache::CacheError>();
    QVERIFY(error);
    // The error carries the version that was found in the file.
    QCOMPARE(error->schemaVersion(), 2);
    // The rejected file is left as it was: not deleted and not rewritten.
    QCOMPARE(readFile(cache.fileURL()), bytes);
}

void TestProjectCache::badFilesFailAndStayUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray good = sampleEnvelope().toJson();
    // Dropping the last 10 bytes cuts off the end of the object and leaves invalid JSON.
    QTest::newRow("truncated") << good.left(good.size() - 10) << "decoding";
    QTest::newRow("empty") << QByteArray() << "decoding";
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n", 8) << "decoding";
    QTest::newRow("missing fetchedAt")
        << envelopeJson(1, sampleProjectsJson(), QJsonValue(QJsonValue::Undefined)) << "decoding";
    // A bare project array, the legacy layout, is not accepted as a cache file.
    QTest::newRow("bare legacy array") << QJsonDocument(sampleProjectsJson()).toJson() << "decoding";
    // Version 0 decodes but is unsupported, so the cache reports a version error.
    QTest::newRow("schema version 0") << envelopeJson(0, sampleProjectsJson(), 0) << "version";
    // Many small nested groups, repeated 1000 times inside one outer array; chopped removes the
    // trailing comma. This is still a decoding error, not a crash.
    QTest::newRow("nested empty arrays")
        << "[" + QByteArray("[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]],").repeated(1000).chopped(1) + "]"
        << "decoding";
    // The bytes are unused: the test makes a folder at the file's path, so the read fails at the
    // file-system level.
    QTest::newRow("unreadable (a folder)") << QByteArray() << "file";
}

void TestProjectCache::badFilesFailAndStayUntouched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    ProjectCache cache(m_dir->path());
    // "file" rows need a folder in place of the cache file.
    if (error == "file")
        QVERIFY(QDir().mkpath(cache.fileURL()));
    else
        QVERIFY(writeFile(cache.fileURL(), bytes));

    auto outcome = runToEnd<std::optional<CachedProjects>>([&] { return cache.load({}); });
    QVERIFY(outcome->finished);
    if (error == "decoding")
        QVERIFY(outcome->failedWith<DecodingError>());
    else if (error == "version")
        QVERIFY(outcome->failedWith<ProjectCache::CacheError>());
    else
        QVERIFY(outcome->failedWith<FileSystemError>());

    if (error == "file")
        QVERIFY(QFileInfo(cache.fileURL()).isDir());
    else
        QCOMPARE(readFile(cache.fileURL()), bytes);
    // No temporary or backup file appears beside the cache file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"projects-v1.json"});
}

void TestProjectCache::saveReplacesTheFileInsteadOfWritingIntoIt()
{
    // A reader holding the old file keeps reading the old, complete content while a save runs: the
    // new content goes to a new file that replaces the old one by name, never into the old file.
    ProjectCache cache(m_dir->path());
    const QByteArray old = sampleEnvelope(1).toJson();
    QVERIFY(writeFile(cache.fileURL(), old));
    struct stat before {};
    // Records the inode so the test can tell later whether the name now points to a different
    // file.
    QCOMPARE(::stat(QFile::encodeName(cache.fileURL()).constData(), &before), 0);
    QFile reader(cache.fileURL());
    QVERIFY(reader.open(QIODevice::ReadOnly));

    saveNow(cache, sampleEnvelope(5));

    // The open handle still reads the old bytes, which holds only if nothing was written into the
    // old file.
    QCOMPARE(reader.readAll(), old);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(cache.fileURL()).constData(), &after), 0);
    // A new inode under the same name shows that the file was replaced, not rewritten in place.
    QVERIFY(before.st_ino != after.st_ino);
    QCOMPARE(readFile(cache.fileURL()), sampleEnvelope(5).toJson());
}

void TestProjectCache::failedSaveKeepsTheOldFile()
{
    ProjectCache cache(m_dir->path());
    const QByteArray old = sampleEnvelope(1).toJson();
    QVERIFY(writeFile(cache.fileURL(), old));
    const CachedProjects large = sampleEnvelope(60);
    // Sixty projects encode to more than 4096 bytes, so the limit below is sure to be hit.
    QVERIFY(large.toJson().size() > 4096);

    std::shared_ptr<Outcome<void>> outcome;
    {
        // Writing more than 4 KiB fails (as for a full disk), whoever runs the test.
        FileSizeLimit limit(4096);
        // The limit is active only inside this block, so the later writes and reads of the test
        // are not limited.
        outcome = runToEnd<void>([&] { return cache.save(large, {}); });
        QVERIFY(outcome->finished);
    }
    // The message shows the failure, or "saved" if the save went through.
    QVERIFY2(outcome->failedWith<FileSystemError>(),
             qPrintable(outcome->failure ? failureMessage(outcome->failure) : QStringLiteral("saved")));
    QCOMPARE(readFile(cache.fileURL()), old);
    // The partly written temporary file was removed along with the failure.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"projects-v1.json"});
    QCOMPARE(loadNow(cache), std::optional<CachedProjects>(sampleEnvelope(1)));
}

void TestProjectCache::saveFailsWhenTheFolderCannotBeCreated()
{
    // A regular file named blocker makes blocker/cache impossible to create.
    QVERIFY(writeFile(m_dir->filePath("blocker"), "a file where a folder should be"));
    ProjectCache cache(m_dir->filePath("blocker/cache"));
    auto outcome = runToEnd<void>([&] { return cache.save(sampleEnvelope(), {}); });
    QVERIFY(outcome->finished);
    QVERIFY(outcome->failedWith<FileSystemError>());
    // The blocking file is neither replaced nor altered.
    QCOMPARE(readFile(m_dir->filePath("blocker")), QByteArray("a file where a folder should be"));
}

void TestProjectCache::cancelledOperationsChangeNothing()
{
    const QString folder = m_dir->filePath("sub");
    ProjectCache cache(folder);
    std::stop_source source;
    // The stop is requested before either call, so both operations see a cancelled token from the
    // start.
    source.request_stop();

    auto save = runToEnd<void>([&] { return cache.save(sampleEnvelope(), source.get_token()); });
    QVERIFY(save->finished);
    QVERIFY(save->failedWith<CancellationError>());
    // The cancelled save did not even create the folder.
    QVERIFY(!QFileInfo::exists(folder));

    // A valid file is present, so a failure of the load can only come from cancellation.
    QVERIFY(writeFile(cache.fileURL(), sampleEnvelope().toJson()));
    auto load = runToEnd<std::optional<CachedProjects>>([&] { return cache.load(source.get_token()); });
    QVERIFY(load->finished);
    QVERIFY(load->failedWith<CancellationError>());
}

void TestProjectCache::legacyImportFromTheDefaultFolderOnly_data()
{
    QTest::addColumn<bool>("onDefaultFolder");
    QTest::newRow("default folder imports") << true;
    QTest::newRow("other folder never imports") << false;
}

void TestProjectCache::legacyImportFromTheDefaultFolderOnly()
{
    QFETCH(bool, onDefaultFolder);
    const QString legacy = ProjectCache::defaultLegacyFileURL();
    const QList<Project> projects = {sampleProject(3), sampleProject(4)};
    const QByteArray bytes = encodeProjects(projects);
    QVERIFY(writeFile(legacy, bytes));
    // On import, the legacy file's modification time becomes fetchedAt, as checked below.
    const QDateTime modified(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    {
        QFile file(legacy);
        // setFileTime needs an open file; ReadWrite opens it without truncating.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // An empty optional selects the default folder, the only one that imports.
    ProjectCache cache(onDefaultFolder ? std::optional<QString>() : std::optional<QString>(m_dir->path()));
    const std::optional<CachedProjects> loaded = loadNow(cache);
    if (onDefaultFolder) {
        QVERIFY(loaded);
        QCOMPARE(loaded->schemaVersion, 1);
        QCOMPARE(loaded->projects, projects);
        QCOMPARE(loaded->fetchedAt, modified);
    } else {
        QCOMPARE(loaded, std::optional<CachedProjects>());
    }
    // Read only: the legacy file is still there, unchanged, and no cache file was written.
    QCOMPARE(readFile(legacy), bytes);
    // The import must not even change the modification time.
    QCOMPARE(QFileInfo(legacy).lastModified(), modified);
    QVERIFY(!QFileInfo::exists(cache.fileURL()));
}

void TestProjectCache::cacheFileWinsOverTheLegacyFile()
{
    // The legacy file holds a different project, so a load that read it would give a different
    // result.
    QVERIFY(writeFile(ProjectCache::defaultLegacyFileURL(), encodeProjects({sampleProject(9)})));
    ProjectCache cache;
    const CachedProjects cached = sampleEnvelope(2);
    QVERIFY(writeFile(cache.fileURL(), cached.toJson()));
    QCOMPARE(loadNow(cache), std::optional<CachedProjects>(cached));
}

void TestProjectCache::badLegacyFileFailsTheLoad()
{
    // An entry with only an id does not decode as a project.
    const QByteArray bytes = "[{\"id\": 1}]";
    QVERIFY(writeFile(ProjectCache::defaultLegacyFileURL(), bytes));
    ProjectCache cache;
    auto outcome = runToEnd<std::optional<CachedProjects>>([&] { return cache.load({}); });
    QVERIFY(outcome->finished);
    QVERIFY(outcome->failedWith<DecodingError>());
    // The failed load leaves the legacy file unchanged.
    QCOMPARE(readFile(ProjectCache::defaultLegacyFileURL()), bytes);
}

void TestProjectCache::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<Item>("item");
    QTest::newRow("link to a saved list elsewhere") << Item::linkToList;
    QTest::newRow("link to nothing") << Item::danglingLink;
    QTest::newRow("link to an endless device") << Item::linkToEndlessDevice;
    QTest::newRow("FIFO") << Item::fifo;
    QTest::newRow("file over the ceiling") << Item::overCeiling;
}

void TestProjectCache::onlyRegularFilesAreRead()
{
    // Such an item fails the load promptly, as a corrupt file does (the view model then shows its
    // read warning and fetches); the next save puts a regular file in its place and changes nothing
    // a link pointed to.
    QFETCH(Item, item);
    const QString elsewhere = m_dir->filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // Held by unique_ptr, so the test can destroy it at the end, after its worker has run the
    // reads and the save.
    auto cache = std::make_unique<ProjectCache>(m_dir->filePath("cache"));
    const QString path = cache->fileURL();
    PlacedItem placed;
    QVERIFY(placeItem(item, path, elsewhere, placed));
    // Runs on every exit, including a failed check, so a reader still blocked on a FIFO is
    // released instead of hanging the run.
    const auto releaseOnFailure = qScopeGuard([&] { releaseBlockedReader(path); });

    const PromptLoad load = loadPromptly(*cache, path);
    QVERIFY2(!load.blocked, "the load blocked");
    const auto &outcome = load.outcome;
    QVERIFY2(outcome->failedWith<FileSystemError>(),
             qPrintable(outcome->failure ? failureMessage(outcome->failure) : QStringLiteral("read")));
    // Nothing changed: the item is still there as it was, and so is what a link points to.
    if (item == Item::fifo)
        QVERIFY(isFifo(path));
    else if (item == Item::overCeiling)
        QCOMPARE(QFileInfo(path).size(), ProjectCache::maximumFileSize + 1);
    else
        QVERIFY(isSymLink(path));
    if (!placed.target.isEmpty()) {
        QCOMPARE(readFile(placed.target), placed.targetBytes);
        // For a dangling link the target must still not exist; for a link to a list it must still
        // exist with the same bytes.
        QCOMPARE(QFileInfo::exists(placed.target), !placed.targetBytes.isEmpty());
    }

    // The worker is free again: another operation runs, and the cache can be torn down at once.
    const CachedProjects fetched = sampleEnvelope(3);
    // The save must replace the item itself with a regular file, not write through a link.
    saveNow(*cache, fetched);
    QVERIFY(!isSymLink(path));
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(readFile(path), fetched.toJson());
    QCOMPARE(loadNow(*cache), std::optional<CachedProjects>(fetched));
    if (!placed.target.isEmpty()) {
        QCOMPARE(readFile(placed.target), placed.targetBytes);
        QCOMPARE(QFileInfo::exists(placed.target), !placed.targetBytes.isEmpty());
    }
    // Only kept.json may be in elsewhere: a save through the dangling link would have created
    // missing.json there.
    QStringList expectedElsewhere;
    if (!placed.targetBytes.isEmpty())
        expectedElsewhere << QFileInfo(placed.target).fileName();
    QCOMPARE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System),
             expectedElsewhere);
    // Destroys the cache while the test is still running, after the FIFO and link cases have used
    // its worker.
    cache.reset();
}

void TestProjectCache::fileAtTheCeilingIsRead()
{
    ProjectCache cache(m_dir->path());
    // Exactly maximumFileSize bytes is read; with the overCeiling item this shows that the limit
    // is inclusive.
    QVERIFY(writeFile(cache.fileURL(), paddedEnvelope(ProjectCache::maximumFileSize)));
    // The padding spaces do not change what decodes.
    QCOMPARE(loadNow(cache), std::optional<CachedProjects>(sampleEnvelope(1)));
}

void TestProjectCache::legacyFileGetsTheSameReadGuards_data()
{
    QTest::addColumn<Item>("item");
    QTest::newRow("link to a list elsewhere") << Item::linkToList;
    QTest::newRow("link to an endless device") << Item::linkToEndlessDevice;
    QTest::newRow("FIFO") << Item::fifo;
    QTest::newRow("file over the ceiling") << Item::overCeiling;
}

void TestProjectCache::legacyFileGetsTheSameReadGuards()
{
    QFETCH(Item, item);
    const QString legacy = ProjectCache::defaultLegacyFileURL();
    PlacedItem placed;
    // The temporary folder's root serves as the place for a link's target.
    QVERIFY(placeItem(item, legacy, m_dir->path(), placed));
    const auto releaseOnFailure = qScopeGuard([&] { releaseBlockedReader(legacy); });

    ProjectCache cache;
    // The release targets the legacy path, where a FIFO would sit.
    const PromptLoad load = loadPromptly(cache, legacy);
    QVERIFY2(!load.blocked, "the load blocked");
    const auto &outcome = load.outcome;
    QVERIFY2(outcome->failedWith<FileSystemError>(),
             qPrintable(outcome->failure ? failureMessage(outcome->failure) : QStringLiteral("read")));
    // Read only, as always: nothing is created, and a link's target is unchanged.
    QVERIFY(!QFileInfo::exists(cache.fileURL()));
    if (!placed.target.isEmpty())
        QCOMPARE(readFile(placed.target), placed.targetBytes);
}

void TestProjectCache::listOverTheCeilingIsNotSaved()
{
    // A list the cache could not read back is not written; the old file stays.
    ProjectCache cache(m_dir->path());
    const QByteArray old = sampleEnvelope(1).toJson();
    QVERIFY(writeFile(cache.fileURL(), old));
    CachedProjects huge = sampleEnvelope(1);
    // A summary of maximumFileSize characters alone makes the encoded envelope larger than the
    // ceiling.
    huge.projects[0].summary = QString(ProjectCache::maximumFileSize, u'x');
    auto outcome = runToEnd<void>([&] { return cache.save(huge, {}); });
    QVERIFY(outcome->finished);
    // The save refuses with a file-system error before touching the existing file.
    QVERIFY(outcome->failedWith<FileSystemError>());
    QCOMPARE(readFile(cache.fileURL()), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"projects-v1.json"});
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestProjectCache)
#include "tst_project_cache.moc"
