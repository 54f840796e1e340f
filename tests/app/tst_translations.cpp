/*
 * Checks that every text the windows show passes through Qt's translation lookup, and that every
 * text looked up is present in the generated lupdate template. A PseudoTranslator installed for
 * the whole test case wraps each application text in ⟦ ⟧ and records the context, source and
 * disambiguation it was asked for. untranslatedTexts walks a widget tree and reports any text with
 * letters that lacks the marker and is not known data; it runs over scenes that the data rows
 * build on an AppFixture. QtTest runs slots in declaration order, so
 * everyRequestedTextIsInTheTemplate runs last and compares the translator's accumulated requests
 * with the messages parsed from the template file.
 */
#include "AppTestSupport.h"

#include "app/views/AboutDialog.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/WindowRouter.h"
#include "browser/views/ProjectsBrowserView.h"
#include "projects/ProjectFetching.h"
#include "style/AppBrand.h"
#include "support/FakeVideoCache.h"
#include "updates/AppRelease.h"
#include "updates/AppUpdateStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>
#include <QXmlStreamReader>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One translatable text as lupdate records it: context, source text and disambiguation.
struct Message {
    QString context;
    QString source;
    QString comment;
    bool operator==(const Message &) const = default;
};

// The hash covers the same three fields as operator==, so set lookups match on context, source and
// disambiguation together.
size_t qHash(const Message &message, size_t seed = 0) noexcept
{
    return qHashMulti(seed, message.context, message.source, message.comment);
}

// A translator for the application's own contexts that returns every text wrapped in ⟦ ⟧ and records what
// it was asked for. Qt's own texts (contexts named after Qt classes) are left alone.
class PseudoTranslator : public QTranslator {
public:
    // This translator loads no file, yet it must report having contents so that it is still
    // treated as active.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int) const override
    {
        if (!context || !sourceText)
            return {};
        const QByteArray contextName(context);
        // A context of 'Q' followed by an uppercase letter is taken as a Qt class. Returning a
        // null string leaves that text to the normal fallback without recording it.
        if (contextName.size() > 1 && contextName.at(0) == 'Q' && std::isupper(uchar(contextName.at(1))))
            return {};
        const QString source = QString::fromUtf8(sourceText);
        {
            // translate is const and may be called from several threads, so the request set is
            // mutable and guarded by the mutex.
            QMutexLocker lock(&m_mutex);
            m_requests.insert({QString::fromUtf8(context), source,
                               disambiguation ? QString::fromUtf8(disambiguation) : QString()});
        }
        // The marker is what untranslatedTexts uses to recognise text that went through the
        // translator.
        return u"⟦"_s + source + u"⟧"_s;
    }

    QSet<Message> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    mutable QMutex m_mutex;
    mutable QSet<Message> m_requests;
};

QSet<Message> templateMessages()
{
    // The template path comes from a compile definition. If the file cannot be opened the result
    // is empty, which initTestCase treats as a failure.
    QFile file(QStringLiteral(DUVAZUDA_TRANSLATION_TEMPLATE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A context start clears the name, so the first name element inside the context becomes
        // its name. Each message start resets the fields, which are then filled from source and
        // comment. The message is stored when its translation or numerusform element starts, and
        // the set absorbs repeats from plural forms.
        if (xml.name() == u"context")
            context.clear();
        else if (xml.name() == u"name" && context.isEmpty())
            context = xml.readElementText();
        else if (xml.name() == u"message")
            message = {context, {}, {}};
        else if (xml.name() == u"source")
            message.source = xml.readElementText();
        else if (xml.name() == u"comment")
            message.comment = xml.readElementText();
        else if (xml.name() == u"translation" || xml.name() == u"numerusform")
            messages.insert(message);
    }
    return messages;
}

bool hasLetters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// Folder paths and dates formatted for the locale are data too.
bool isFormattedData(const QString &text)
{
    // Matches a three-letter capitalised month, a day and a four-digit year at the start of the
    // text, as in locale-formatted dates.
    static const QRegularExpression date(u"^[A-Z][a-z]{2} \\d{1,2}, \\d{4}"_s);
    return text.startsWith(u'/') || date.match(text).hasMatch();
}

// Every visible text of `root`, its children and their actions that has letters but did not come through
// the translator and is not one of the data texts in `allowed`.
QStringList untranslatedTexts(QWidget *root, const QSet<QString> &allowed)
{
    QStringList found;
    const auto check = [&](QObject *owner, const char *property, const QString &text) {
        QString shown = text;
        // Rich text is reduced to plain text first, so tag names are not mistaken for untranslated
        // words.
        if (Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            shown = document.toPlainText();
        }
        // Mnemonic ampersands are removed, so "&View" is compared as "View".
        shown.remove(u'&');
        if (!hasLetters(shown) || shown.contains(u'⟦') || allowed.contains(shown.trimmed()) ||
            isFormattedData(shown))
            return;
        found.append(u"%1 “%2” %3: %4"_s.arg(QString::fromLatin1(owner->metaObject()->className()),
                                             owner->objectName(), QString::fromLatin1(property), shown));
    };
    // The generic lambda takes itself as a parameter so it can recurse into submenus.
    const auto checkActions = [&](const QList<QAction *> &actions, auto &self) -> void {
        for (QAction *action : actions) {
            if (action->isSeparator())
                continue;
            check(action, "text", action->text());
            // QAction's default tool tip is its text without ampersands, so the tool tip is
            // checked only when it was set to something different.
            if (action->toolTip() != action->text() &&
                action->toolTip() != QString(action->text()).remove(u'&'))
                check(action, "toolTip", action->toolTip());
            if (action->menu())
                self(action->menu()->actions(), self);
        }
    };

    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (widget->isWindow())
            check(widget, "windowTitle", widget->windowTitle());
        check(widget, "accessibleName", widget->accessibleName());
        check(widget, "accessibleDescription", widget->accessibleDescription());
        check(widget, "toolTip", widget->toolTip());
        if (auto *label = qobject_cast<QLabel *>(widget))
            check(widget, "text", label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            check(widget, "text", button->text());
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            check(widget, "placeholderText", edit->placeholderText());
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            check(widget, "title", box->title());
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                check(widget, "item", combo->itemText(i));
        }
        // Menus are skipped here because their actions are already reached by recursing from the
        // action that owns the menu.
        if (!qobject_cast<QMenu *>(widget))
            checkActions(widget->actions(), checkActions);
    }
    return found;
}

// The texts that come from data rather than from the application: the sample projects, the release.
QSet<QString> dataTexts()
{
    // The version and release notes match newerRelease, whose values appear in the update window.
    QSet<QString> texts{AppBrand::name, u"Faster start."_s, u"2.0"_s};
    for (const Project &project : AppTest::sampleProjects()) {
        texts << project.name << project.summary << project.techStack;
        for (const QString &item : project.techStackItems())
            texts << item;
        if (project.url)
            texts << *project.url;
    }
    return texts;
}

// The loaded sample project that has a demo.
Project projectWithDemo(AppFixture &f)
{
    // Returns a default-constructed Project if no loaded project has a demo for the test origin.
    for (const Project &project : f.app->projectViewModel()->projects()) {
        if (project.video(AppTest::websiteOrigin))
            return project;
    }
    return {};
}

AppRelease newerRelease()
{
    AppRelease release;
    release.schemaVersion = 1;
    release.bundleIdentifier = u"velmora-apple.VelmoraProjectsApplication"_s;
    release.version = u"2.0"_s;
    release.build = 11;
    release.minimumSystemVersion = u"14.0"_s;
    release.downloadURL = u"https://www.duvazuda.example/downloads/Duvazuda-2.0.dmg"_s;
    release.releaseNotes = u"Faster start."_s;
    return release;
}

using Scene = std::function<QList<QWidget *>(AppFixture &)>;

} // namespace

// Registration lets a Scene closure be stored in a QTest data column.
Q_DECLARE_METATYPE(Scene)

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTest::useTestFolders();
        // Installed once for the whole test case, so requests accumulate across every window test
        // before the template comparison runs.
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
        QVERIFY2(!templateMessages().isEmpty(), "the translation template was not generated");
    }

    // Every text the windows show in each state goes through the translator.
    void windowTextsAreTranslated_data()
    {
        QTest::addColumn<bool>("hasOnboarded");
        QTest::addColumn<Scene>("scene");

        QTest::newRow("onboarding") << false << Scene([](AppFixture &f) {
            return QList<QWidget *>{f.app->mainWindow()};
        });
        QTest::newRow("browser with a selected project and an update") << true << Scene([](AppFixture &f) {
            f.owners.updates->succeed(newerRelease());
            QCoro::waitFor(f.app->appUpdates()->checkForUpdates(true, {}));
            ProjectsBrowserView *browser = f.app->mainWindow()->rootView()->browserView();
            browser->setSelectedProjectID(projectWithDemo(f).id);
            return QList<QWidget *>{f.app->mainWindow()};
        });
        QTest::newRow("contact panel") << true << Scene([](AppFixture &f) {
            f.app->mainWindow()->rootView()->browserView()->presentContact();
            return QList<QWidget *>{f.app->mainWindow()};
        });
        QTest::newRow("demo overlay") << true << Scene([](AppFixture &f) {
            // holdPrepare keeps the overlay in its preparing state, so the texts shown while it
            // waits are checked.
            f.owners.videos.holdPrepare = true;
            ProjectsBrowserView *browser = f.app->mainWindow()->rootView()->browserView();
            browser->presentVideo(*projectWithDemo(f).video(AppTest::websiteOrigin));
            return QList<QWidget *>{f.app->mainWindow()};
        });
        QTest::newRow("failed refresh, nothing saved") << true << Scene([](AppFixture &f) {
            f.owners.fetching->setFailure(ProjectServiceError::unexpectedStatus(500));
            return QList<QWidget *>{f.app->mainWindow()};
        });
        QTest::newRow("search without a match") << true << Scene([](AppFixture &f) {
            f.app->mainWindow()->rootView()->browserView()->setSearchText(u"zzzz"_s);
            return QList<QWidget *>{f.app->mainWindow()};
        });
        QTest::newRow("settings, software update and help") << true << Scene([](AppFixture &f) {
            f.owners.updates->succeed(newerRelease());
            QCoro::waitFor(f.app->appUpdates()->checkForUpdates(true, {}));
            return QList<QWidget *>{f.app->windows()->open(WindowIdentifier::settings),
                                    f.app->windows()->open(WindowIdentifier::updates),
                                    f.app->windows()->open(WindowIdentifier::help)};
        });
        QTest::newRow("failed update check") << true << Scene([](AppFixture &f) {
            f.owners.updates->failWith(AppUpdateServiceError::unexpectedStatus(503));
            QCoro::waitFor(f.app->appUpdates()->checkForUpdates(true, {}));
            return QList<QWidget *>{f.app->windows()->open(WindowIdentifier::updates)};
        });
    }

    void windowTextsAreTranslated()
    {
        QFETCH(bool, hasOnboarded);
        QFETCH(Scene, scene);

        AppFixture f(hasOnboarded);
        // Turning off the launch animation makes onboarding or the browser visible at once.
        f.app->setShowsLaunchAnimation(false);
        f.app->launch();
        MainWindow *window = f.app->mainWindow();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (hasOnboarded)
            QTRY_COMPARE(f.app->projectViewModel()->projects().size(), 3);

        const QList<QWidget *> windows = scene(f);
        // A short wait lets queued updates settle before the visible texts are read.
        QTest::qWait(50);

        QSet<QString> allowed = dataTexts();
        QStringList untranslated;
        for (QWidget *shown : windows) {
            QVERIFY(shown);
            untranslated += untranslatedTexts(shown, allowed);
        }
        // Duplicates are removed because several windows can report the same widget text.
        untranslated.removeDuplicates();
        QVERIFY2(untranslated.isEmpty(), qPrintable(u"\n"_s + untranslated.join(u'\n')));
    }

    void aboutPanelTextsAreTranslated()
    {
        AboutDialog about;
        const QStringList untranslated = untranslatedTexts(&about, dataTexts());
        QVERIFY2(untranslated.isEmpty(), qPrintable(u"\n"_s + untranslated.join(u'\n')));
    }

    // What the application asked the translator for is in the generated template, so translators see it.
    void everyRequestedTextIsInTheTemplate()
    {
        const QSet<Message> known = templateMessages();
        QStringList missing;
        for (const Message &message : m_translator.requests()) {
            if (!known.contains(message))
                missing.append(u"%1: %2"_s.arg(message.context, message.source));
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(u"\n"_s + missing.join(u'\n')));
        // An empty request set would let the template check pass without testing anything.
        QVERIFY(!m_translator.requests().isEmpty());
    }

private:
    PseudoTranslator m_translator;
};

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
