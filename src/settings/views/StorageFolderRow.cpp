/*
 * A settings row that shows a storage folder's title, description, a reveal button and the full
 * path in a wrapping, selectable text box. The constructor cleans the directory once, and that one
 * string feeds the button's tooltip, the path text and the existence check. Clicking the button
 * calls reveal(), which either hands the path to the replaceable m_reveal callback or raises the
 * missing-folder alert through setShowsMissingFolder. That method owns the alert's whole lifetime:
 * it builds a window-modal box, clears m_alert when the box finishes, and emits
 * showsMissingFolderChanged only when the state really changes.
 */
#include "settings/views/StorageFolderRow.h"

#include "style/AppButtonStyle.h"
#include "style/GeneratedAssetSymbols.h"
#include "style/Symbols.h"
#include "style/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A path as plain, selectable text that wraps anywhere (a long folder name has no spaces to wrap at)
// and is exactly as tall as its lines.
class PathText : public QTextEdit {
public:
    // The size policy is fixed vertically with height-for-width on, so a layout asks
    // heightForWidth for the height at the width it grants rather than using a fixed text-edit
    // height.
    explicit PathText(const QString &path, QWidget *parent) : QTextEdit(parent)
    {
        setReadOnly(true);
        setAcceptRichText(false);
        setPlainText(path);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        // A path segment with no space or separator that is too wide for one line still breaks,
        // mid-word, instead of overflowing.
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setTabChangesFocus(true);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        // With no document margin, the measured document height is only the height of its lines.
        document()->setDocumentMargin(0);
        setFont(Theme::monospacedFont(TextStyle::caption));
        Theme::applyForeground(this, Foreground::secondary);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // When a width change rewraps the text and the document grows or shrinks, the layout is
        // told to ask for the height again.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateGeometry(); });
    }

    bool hasHeightForWidth() const override { return true; }

    // Measures a clone, so setting a text width for the measurement leaves the shown document's
    // layout untouched. The width is at least 1, and the height is rounded up: a measured 27.3
    // becomes 28, plus the frame on both sides.
    int heightForWidth(int width) const override
    {
        std::unique_ptr<QTextDocument> measure(document()->clone());
        // The copy is measured in the widget's own font, so the height matches what is drawn.
        measure->setDefaultFont(font());
        measure->setTextWidth(std::max(1, width - 2 * frameWidth()));
        return int(std::ceil(measure->size().height())) + 2 * frameWidth();
    }

    QSize sizeHint() const override
    {
        // The preferred width is the unwrapped text width; the height is measured at the current
        // width once the widget has been laid out (width above 1), before that at the preferred
        // width.
        const int ideal = int(std::ceil(document()->idealWidth())) + 2 * frameWidth();
        const int width = this->width() > 1 ? this->width() : ideal;
        return QSize(ideal, heightForWidth(width));
    }

    // Lets the row shrink to 40 pixels, and measures the height at no less than that width.
    QSize minimumSizeHint() const override { return QSize(40, heightForWidth(std::max(40, width()))); }
};

} // namespace

// The directory is cleaned and given native separators before anything uses it: "/a/b/../c/"
// becomes "/a/c", with backslashes on Windows. The reveal callback starts as revealInFileManager.
StorageFolderRow::StorageFolderRow(const QString &title, const QString &description, const QString &directory,
                                   const QString &creationDescription, QWidget *parent)
    : QWidget(parent), m_title(title), m_directory(QDir::toNativeSeparators(QDir::cleanPath(directory))),
      m_creationDescription(creationDescription), m_reveal(&StorageFolderRow::revealInFileManager)
{
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("storageFolderTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(Theme::font(TextStyle::body, QFont::Medium));
    Theme::applyForeground(titleLabel, Foreground::primary);

    auto *descriptionLabel = new QLabel(description, this);
    descriptionLabel->setObjectName(QStringLiteral("storageFolderDescription"));
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setWordWrap(true);
    Theme::applyTextStyle(descriptionLabel, TextStyle::callout, Foreground::secondary);

    m_showButton = new QPushButton(symbolIcon(QStringLiteral("folder")), showButtonText(), this);
    m_showButton->setObjectName(QStringLiteral("showFolderButton"));
    appButtonStyle(m_showButton, AppButtonStyle::secondary);
    m_showButton->setAccessibleName(showButtonAccessibleName(title));
    // The tooltip shows the full cleaned path.
    m_showButton->setToolTip(m_directory);
    m_showButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Existence is checked at click time, so a folder created after the row was built is revealed,
    // not reported missing.
    connect(m_showButton, &QPushButton::clicked, this, &StorageFolderRow::reveal);

    m_path = new PathText(m_directory, this);
    m_path->setObjectName(QStringLiteral("storageFolderPath"));
    m_path->setAccessibleName(tr("%1 folder path").arg(title));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(5);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(24);
    // The text column takes all spare width; the fixed-size button keeps its natural size on the
    // right.
    top->addLayout(texts, 1);
    top->addWidget(m_showButton, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(m_path);

    setAccessibleName(title);
    setAccessibleDescription(description);
}

QString StorageFolderRow::displayedPath() const
{
    // Reads the text back from the path widget, so it returns exactly what is shown.
    return m_path->toPlainText();
}

void StorageFolderRow::setReveal(Reveal reveal)
{
    // An empty callback restores the default, so m_reveal is never empty when reveal() calls it.
    m_reveal = reveal ? std::move(reveal) : Reveal(&StorageFolderRow::revealInFileManager);
}

QMessageBox *StorageFolderRow::missingFolderAlert() const
{
    return m_alert;
}

QString StorageFolderRow::missingFolderTitle()
{
    return tr("Folder not created yet");
}

QString StorageFolderRow::showButtonText(DesktopPlatform platform)
{
    return platform == DesktopPlatform::macOS ? tr("Show in Finder") : tr("Show in File Manager");
}

QString StorageFolderRow::showButtonAccessibleName(const QString &title, DesktopPlatform platform)
{
    return platform == DesktopPlatform::macOS ? tr("Show %1 folder in Finder").arg(title)
                                              : tr("Show %1 folder in the file manager").arg(title);
}

void StorageFolderRow::reveal()
{
    // Any existing item at the path counts, not only a directory.
    if (QFileInfo::exists(m_directory)) {
        m_reveal(m_directory);
        return;
    }
    setShowsMissingFolder(true);
}

// On macOS, the Finder route is taken only if the process starts; if it fails to start, the
// generic route below runs instead.
void StorageFolderRow::revealInFileManager(const QString &path)
{
#ifdef Q_OS_MACOS
    // Finder opens the enclosing folder with the item selected.
    if (QProcess::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path}))
        return;
#endif
    const QFileInfo item(path);
    // A directory is opened itself; for a file, its containing folder is opened.
    const QString folder = item.isDir() ? item.absoluteFilePath() : item.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void StorageFolderRow::setShowsMissingFolder(bool shows)
{
    // A repeated request for the current state does nothing, so a second click while the alert is
    // open creates no second box and no second signal.
    if (shows == m_showsMissingFolder)
        return;
    m_showsMissingFolder = shows;
    if (shows) {
        // A window-modal alert with one button, "OK", in the cancel role: Escape closes it as well.
        m_alert = new QMessageBox(this);
        m_alert->setObjectName(QStringLiteral("missingFolderAlert"));
        m_alert->setWindowTitle(missingFolderTitle());
        m_alert->setTextFormat(Qt::PlainText);
        // The headline repeats the title, with the creation description below as the explanation.
        m_alert->setText(missingFolderTitle());
        m_alert->setInformativeText(m_creationDescription);
        m_alert->setIconPixmap(
            assetPixmap(GeneratedAssetSymbols::favicon, QSize(64, 64), devicePixelRatioF()));
        auto *ok = m_alert->addButton(tr("OK"), QMessageBox::RejectRole);
        ok->setObjectName(QStringLiteral("missingFolderOKButton"));
        appButtonStyle(ok, AppButtonStyle::primary);
        m_alert->setDefaultButton(ok);
        m_alert->setEscapeButton(ok);
        // The box deletes itself once closed, which is why every path that ends it sets m_alert to
        // null.
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert->setWindowModality(Qt::WindowModal);
        // The title reads as a headline above the explanation, and the explanation gets room to breathe.
        if (auto *text = m_alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            text->setFont(Theme::font(TextStyle::headline));
        // A label not found under these names keeps its default font.
        if (auto *informative = m_alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            informative->setFont(Theme::font(TextStyle::body));
        // A fixed 340-pixel spacer in a new bottom row spanning every column sets the box's
        // minimum width.
        if (auto *grid = qobject_cast<QGridLayout *>(m_alert->layout()))
            grid->addItem(new QSpacerItem(340, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                          0, 1, grid->columnCount());
        // m_alert is cleared before the state is reset, so setShowsMissingFolder(false) finds no
        // alert and does not close a box that is already finishing.
        connect(m_alert, &QMessageBox::finished, this, [this] {
            m_alert = nullptr;
            setShowsMissingFolder(false);
        });
        // open() returns at once; the finished handler above does the cleanup later.
        m_alert->open();
    } else if (m_alert) {
        // The pointer is cleared before closing, so missingFolderAlert() is already null and a
        // finished signal arriving during close finds the state already false and returns early.
        QMessageBox *alert = m_alert;
        m_alert = nullptr;
        alert->close();
    }
    // Emitted once per actual change, after the alert has been opened or closed.
    emit showsMissingFolderChanged(shows);
}
