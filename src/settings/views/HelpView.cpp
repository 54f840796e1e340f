/*
 * Builds the fixed-width help panel: a header with icon and name, an introduction, three topics
 * made by topicView, a divider, a questions section, and a row with the contact button and Done.
 * The contact button opens links.contact through m_openURL, which defaults to QDesktopServices and
 * which setOpenURL can replace. Done emits closeRequested and closes the view itself only when it
 * is a top-level window; Escape anywhere in the window clicks Done. sizeHint asks the layout for
 * the height its wrapped labels need at the fixed width.
 */
#include "settings/views/HelpView.h"

#include "network/PortfolioLinks.h"
#include "settings/views/ContactView.h"
#include "style/AppBrand.h"
#include "style/AppButtonStyle.h"
#include "style/GeneratedAssetSymbols.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/Divider.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

struct HelpTopic {
    QString title;
    QString description;
};

// Plain text format stops Qt from guessing rich text, so a translation containing '<' shows as
// written.
QLabel *wrappingText(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Headings share wrappingText's setup and add the font, the primary colour and the accessible
// heading mark.
QLabel *heading(const QString &text, const QFont &font, const QString &objectName, QWidget *parent)
{
    auto *label = wrappingText(text, objectName, parent);
    label->setFont(font);
    Theme::applyForeground(label, Foreground::primary);
    markAccessibleHeading(label);
    return label;
}

// Child names derive from objectName: "helpTopic2" gives "helpTopic2Title" and
// "helpTopic2Description".
QWidget *topicView(const HelpTopic &topic, const QString &objectName, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(objectName);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(
        heading(topic.title, Theme::font(TextStyle::headline), objectName + QStringLiteral("Title"), view));
    auto *description = wrappingText(topic.description, objectName + QStringLiteral("Description"), view);
    Theme::applyTextStyle(description, TextStyle::body, Foreground::secondary);
    layout->addWidget(description);
    return view;
}

} // namespace

HelpView::HelpView(PortfolioLinks links, const QKeySequence &settingsShortcut, QWidget *parent)
    : QWidget(parent), m_openURL([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setFixedWidth(fixedWidth);
    setAccessibleName(tr("%1 Help").arg(AppBrand::name));
    Theme::applySurface(this, Surface::window);

    // Header: the application icon, its name and "Help".
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("helpIcon"));
    // The pixmap is rendered for the device pixel ratio at construction.
    icon->setPixmap(assetPixmap(GeneratedAssetSymbols::favicon, QSize(52, 52), devicePixelRatioF()));
    icon->setFixedSize(52, 52);
    // The icon gets no accessible name and never takes focus; the name heading beside it carries
    // the text.
    icon->setAccessibleName(QString());
    icon->setFocusPolicy(Qt::NoFocus);
    auto *name = heading(AppBrand::name, Theme::font(TextStyle::title2, QFont::Bold),
                         QStringLiteral("helpTitle"), this);
    auto *subtitle = wrappingText(tr("Help"), QStringLiteral("helpSubtitle"), this);
    Theme::applyTextStyle(subtitle, TextStyle::body, Foreground::secondary);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(name);
    names->addWidget(subtitle);
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addLayout(names, 1);

    auto *introduction =
        wrappingText(tr("Explore the apps Velmora Dravent has built, the technologies behind "
                        "them, and video demos of his work."),
                     QStringLiteral("helpIntroduction"), this);
    Theme::applyTextStyle(introduction, TextStyle::body, Foreground::primary);

    // The third description is built from the Settings shortcut, so it shows the shortcut as the
    // platform writes it.
    const HelpTopic topics[] = {
        {tr("Find a project"),
         tr("Choose a project in the sidebar. Search by name or technology, or use Filter "
            "Projects to show work in progress.")},
        {tr("Watch a demo"),
         tr("Choose Watch Demo when it’s available. Use the video controls to pause or skip "
            "ahead, and press Escape to return to the project.")},
        {tr("Automatic project updates"), automaticUpdatesDescription(settingsShortcut)},
    };
    auto *topicList = new QVBoxLayout;
    topicList->setSpacing(18);
    // Pre-increment numbers the topics from 1, helpTopic1 to helpTopic3.
    int index = 0;
    for (const HelpTopic &topic : topics)
        topicList->addWidget(topicView(topic, QStringLiteral("helpTopic%1").arg(++index), this));

    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setObjectName(QStringLiteral("helpDivider"));

    auto *questions = new QVBoxLayout;
    questions->setSpacing(8);
    questions->addWidget(heading(tr("Questions or feedback?"), Theme::font(TextStyle::headline),
                                 QStringLiteral("helpQuestionsTitle"), this));
    auto *questionsText = wrappingText(tr("Use the contact page to get in touch with Velmora."),
                                       QStringLiteral("helpQuestions"), this);
    Theme::applyTextStyle(questionsText, TextStyle::body, Foreground::secondary);
    questions->addWidget(questionsText);

    auto *contact =
        new QPushButton(symbolIcon(QStringLiteral("arrow.up.right")), tr("Contact Velmora"), this);
    contact->setObjectName(QStringLiteral("helpContactButton"));
    appButtonStyle(contact, AppButtonStyle::primary);
    contact->setToolTip(ContactView::contactLinkToolTip(links));
    // The tooltip text doubles as the accessible description.
    contact->setAccessibleDescription(ContactView::contactLinkToolTip(links));
    // m_openURL is read at click time, so a setOpenURL after construction still applies to this
    // button; `this` as context drops the connection with the view.
    connect(contact, &QPushButton::clicked, this, [this, address = links.contact] { m_openURL(address); });

    auto *doneButton = new QPushButton(tr("Done"), this);
    doneButton->setObjectName(QStringLiteral("helpDoneButton"));
    appButtonStyle(doneButton, AppButtonStyle::secondary);
    connect(doneButton, &QPushButton::clicked, this, &HelpView::done);
    auto *cancel = new QShortcut(QKeySequence::Cancel, this);
    cancel->setObjectName(QStringLiteral("helpCancelShortcut"));
    // WindowShortcut fires Escape from anywhere in the containing window, wider than ContactView's
    // focus-scoped shortcut.
    cancel->setContext(Qt::WindowShortcut);
    // Routed through click so Escape and the button share done's path.
    connect(cancel, &QShortcut::activated, doneButton, &QPushButton::click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contact, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(doneButton, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(22);
    layout->addLayout(header);
    layout->addWidget(introduction);
    layout->addLayout(topicList);
    layout->addWidget(divider);
    layout->addLayout(questions);
    layout->addLayout(buttons);

    // Focusing the panel focuses the contact button.
    setFocusProxy(contact);
}

QString HelpView::automaticUpdatesDescription(const QKeySequence &settingsShortcut)
{
    //: %1 is the shortcut of the Settings command as the platform writes it, e.g. "⌘," or "Ctrl+,".
    return tr("Projects refresh automatically when you open or return to the app after 24 hours. Saved "
              "projects stay available offline. Open Settings (%1) for storage folders and onboarding.")
        .arg(settingsShortcut.toString(QKeySequence::NativeText));
}

QSize HelpView::sizeHint() const
{
    // QWidget::heightForWidth asks the layout, whose word-wrapped labels give a height for that
    // width.
    return QSize(fixedWidth, heightForWidth(fixedWidth));
}

QSize HelpView::minimumSizeHint() const
{
    // Equal to sizeHint, so layouts are asked for no less than the full height.
    return sizeHint();
}

void HelpView::setOpenURL(OpenURL openURL)
{
    // An empty opener is ignored, so m_openURL stays callable.
    if (openURL)
        m_openURL = std::move(openURL);
}

void HelpView::done()
{
    // Listeners get the signal first; an embedded view leaves closing to whatever shows it.
    emit closeRequested();
    if (isWindow())
        close();
}
