/*
 * Builds the settings window content: a sidebar (heading, category list and brand footer) and a
 * vertical divider beside a scroll area that holds a centred column with the category header and
 * both pages. Selection runs one way: a click makes the list emit itemSelectionChanged, which
 * calls setSelection; setSelection stores m_selection and calls showSelection, which mirrors it
 * back into the list under a signal blocker and shows the matching page. A call to setSelection
 * from outside takes the same path. Both pages are built once and only their visibility changes,
 * and all window opening and closing goes through the two WindowAction callbacks.
 */
#include "settings/views/SettingsView.h"

#include "platform/PersistentFlag.h"
#include "platform/WindowIdentifier.h"
#include "projects/ProjectViewModel.h"
#include "settings/views/GeneralSettingsView.h"
#include "settings/views/ProjectDataSettingsView.h"
#include "style/AppBrand.h"
#include "style/GeneratedAssetSymbols.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "updates/AppUpdateStore.h"
#include "updates/views/AppUpdateSettingsGroup.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/Divider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Each list item stores its category's int value under this role; the selection lambda reads it
// back.
constexpr int categoryRole = Qt::UserRole + 1;
constexpr int rowInset = 10;    // between the sidebar's edge and the selection shape
constexpr int labelPadding = 5; // above and below each label
constexpr int iconTextSpacing = 8;
constexpr int iconSide = 16;

// A sidebar entry: the symbol and the title on a rounded selection, filled with the accent colour while the
// list has the keyboard focus and with a faint grey otherwise.
class CategoryDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps the list to ask for its focus, enabled state and viewport width;
    // parenting to the list ties the delegate's lifetime to it.
    explicit CategoryDelegate(QListWidget *list) : QStyledItemDelegate(list), m_list(list) {}

    // Rows are as wide as the list's viewport and as tall as the taller of icon and font plus
    // padding; for a 17 px font that is max(16, 17) + 2 × 5 + 8 = 35 px.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int content = std::max(iconSide, option.fontMetrics.height());
        return QSize(m_list->viewport()->width(), content + 2 * labelPadding + 8);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Saving and restoring the painter keeps this row's pen, brush, font and antialiasing from
        // leaking into the next row's painting.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        // The accent fill needs selection, keyboard focus and an enabled list together; a selected
        // row in an unfocused list gets the label colour at 14% opacity in dark mode and 9% in
        // light mode.
        const bool emphasised = selected && m_list->hasFocus() && m_list->isEnabled();
        // The shape is inset 10 px from each side and 1 px from top and bottom, so it never
        // touches the list's edges.
        const QRect shape = option.rect.adjusted(rowInset, 1, -rowInset, -1);
        if (selected) {
            QColor fill;
            if (emphasised) {
                fill = Theme::accent(option.palette);
            } else {
                fill = Theme::label(option.palette);
                fill.setAlphaF(Theme::isDark(option.palette) ? 0.14f : 0.09f);
            }
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(shape), 6, 6);
        }
        const int x = shape.left() + 8;
        // The icon sits 8 px inside the shape and is centred vertically with a 1 px downward
        // nudge; a shape centred at y = 17 puts its top at 17 − 8 + 1 = 10.
        const QRect iconRect(x, shape.center().y() - iconSide / 2 + 1, iconSide, iconSide);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // The Selected icon mode is used only on the accent fill, matching the highlighted text
        // colour below.
        icon.paint(painter, iconRect, Qt::AlignCenter, emphasised ? QIcon::Selected : QIcon::Normal);

        // The text starts 8 px after the icon's right edge and ends 8 px before the shape's right
        // edge.
        const QRect textRect(iconRect.right() + 1 + iconTextSpacing, shape.top(),
                             shape.right() - iconRect.right() - iconTextSpacing - 8, shape.height());
        painter->setFont(option.font);
        painter->setPen(emphasised ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                                   : Theme::label(option.palette));
        // Titles too long for the text rectangle are cut with an ellipsis rather than overflowing
        // the shape.
        painter->drawText(
            textRect, Qt::AlignLeft | Qt::AlignVCenter,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
        painter->restore();
    }

private:
    QListWidget *m_list;
};

} // namespace

SettingsView::SettingsView(ProjectViewModel *viewModel, AppUpdateStore *appUpdates,
                           PersistentFlag *hasOnboarded, WindowAction openWindow, WindowAction closeWindow,
                           QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_appUpdates(appUpdates), m_hasOnboarded(hasOnboarded),
      m_openWindow(std::move(openWindow)), m_closeWindow(std::move(closeWindow))
{
    // Makes the 860×560 size hint a hard minimum for the widget.
    setMinimumSize(minimumSizeHint());
    setAccessibleName(tr("Settings"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());
    layout->addWidget(new Divider(Qt::Vertical, this));
    layout->addWidget(buildDetail(), 1);

    // Runs only after both builders, because showSelection uses the list, header labels and pages
    // they create; m_selection starts as General, so that row is selected from the start.
    showSelection();
}

SettingsView::~SettingsView() = default;

QString SettingsView::title(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general:
        return tr("General");
    case SettingsCategory::projectData:
        return tr("Project Data");
    }
    // Reached only for a value outside the enum, which gets an empty string; the same holds for
    // subtitle and symbol.
    return {};
}

QString SettingsView::subtitle(SettingsCategory category, DesktopPlatform platform)
{
    switch (category) {
    case SettingsCategory::general:
        return tr("Make yourself at home in Velmora’s Duvazuda.");
    case SettingsCategory::projectData:
        return platform == DesktopPlatform::macOS ? tr("Manage the projects saved on this Mac.")
                                                  : tr("Manage the projects saved on this computer.");
    }
    return {};
}

QString SettingsView::symbol(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general:
        return QStringLiteral("gearshape");
    case SettingsCategory::projectData:
        return QStringLiteral("externaldrive");
    }
    return {};
}

QWidget *SettingsView::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    Theme::applySurface(sidebar, Surface::bar);

    auto *heading = new QLabel(tr("Settings"), sidebar);
    heading->setObjectName(QStringLiteral("settingsSidebarTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Theme::font(TextStyle::title2, QFont::DemiBold));
    Theme::applyForeground(heading, Foreground::primary);
    markAccessibleHeading(heading);
    auto *headingLayout = new QVBoxLayout;
    headingLayout->setContentsMargins(20, 20, 20, 12);
    headingLayout->addWidget(heading);

    m_categories = new QListWidget(sidebar);
    m_categories->setObjectName(QStringLiteral("settingsCategoryList"));
    m_categories->setAccessibleName(tr("Settings categories"));
    m_categories->setFrameShape(QFrame::NoFrame);
    m_categories->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_categories->setSelectionMode(QAbstractItemView::SingleSelection);
    m_categories->setAutoFillBackground(false);
    m_categories->viewport()->setAutoFillBackground(false);
    m_categories->setFont(Theme::font(TextStyle::body));
    m_categories->setItemDelegate(new CategoryDelegate(m_categories));
    m_categories->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Items must be added in enum order, because showSelection finds an item by the category's int
    // value as its row.
    for (const SettingsCategory category : {SettingsCategory::general, SettingsCategory::projectData}) {
        auto *item = new QListWidgetItem(symbolIcon(symbol(category), Foreground::accent), title(category),
                                         m_categories);
        item->setData(categoryRole, int(category));
        item->setData(Qt::AccessibleTextRole, title(category));
    }
    connect(m_categories, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = m_categories->selectedItems();
        // If the list ends up with nothing selected, the selection becomes std::nullopt and
        // showSelection falls back to the General page.
        setSelection(selected.isEmpty() ? std::nullopt
                                        : std::optional<SettingsCategory>(SettingsCategory(
                                              selected.first()->data(categoryRole).toInt())));
    });

    auto *footer = new QWidget(sidebar);
    footer->setObjectName(QStringLiteral("settingsSidebarFooter"));
    auto *icon = new QLabel(footer);
    icon->setObjectName(QStringLiteral("settingsSidebarIcon"));
    // The pixmap is rendered for the widget's device pixel ratio so the 32×32 icon stays sharp on
    // high-density screens.
    icon->setPixmap(assetPixmap(GeneratedAssetSymbols::favicon, QSize(32, 32), devicePixelRatioF()));
    icon->setFixedSize(32, 32);
    auto *name = new QLabel(AppBrand::name, footer);
    name->setObjectName(QStringLiteral("settingsSidebarName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    Theme::applyForeground(name, Foreground::primary);
    auto *credit = new QLabel(AppBrand::credit(), footer);
    credit->setObjectName(QStringLiteral("settingsSidebarCredit"));
    credit->setTextFormat(Qt::PlainText);
    Theme::applyTextStyle(credit, TextStyle::caption, Foreground::secondary);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(20, 20, 20, 20);
    footerLayout->setSpacing(6);
    footerLayout->addWidget(icon);
    footerLayout->addWidget(name);
    footerLayout->addWidget(credit);

    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(headingLayout);
    layout->addWidget(m_categories, 1);
    layout->addWidget(footer);
    return sidebar;
}

QWidget *SettingsView::buildDetail()
{
    m_detail = new QScrollArea(this);
    m_detail->setObjectName(QStringLiteral("settingsDetail"));
    m_detail->setFrameShape(QFrame::NoFrame);
    // A resizable widget makes the frame follow the viewport's width, which the centring row below
    // relies on; with the horizontal bar off only vertical scrolling happens.
    m_detail->setWidgetResizable(true);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Theme::applySurface(m_detail->viewport(), Surface::window);

    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("settingsDetailFrame"));
    frame->setAutoFillBackground(false);

    m_column = new QWidget(frame);
    m_column->setObjectName(QStringLiteral("settingsDetailColumn"));
    m_column->setMaximumWidth(detailMaximumWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_title = new QLabel(m_column);
    m_title->setObjectName(QStringLiteral("settingsCategoryTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(TextStyle::largeTitle, QFont::Bold));
    Theme::applyForeground(m_title, Foreground::primary);
    markAccessibleHeading(m_title);
    m_subtitle = new QLabel(m_column);
    m_subtitle->setObjectName(QStringLiteral("settingsCategorySubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    Theme::applyTextStyle(m_subtitle, TextStyle::body, Foreground::secondary);
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);

    // The update group's callback captures a copy of the window action rather than this, and skips
    // the call when no action was given.
    const WindowAction open = m_openWindow;
    m_generalPage = new QWidget(m_column);
    m_generalPage->setObjectName(QStringLiteral("generalSettingsPage"));
    // The General page's onboarding reset runs resetOnboarding, which may close this window.
    m_general = new GeneralSettingsView([this] { resetOnboarding(); }, m_generalPage);
    m_general->setObjectName(QStringLiteral("generalSettingsView"));
    m_updates = new AppUpdateSettingsGroup(
        m_appUpdates,
        [open](const QString &identifier) {
            if (open)
                open(identifier);
        },
        m_generalPage);
    m_updates->setObjectName(QStringLiteral("appUpdateSettingsGroup"));
    // The group's request is forwarded unchanged as this view's own signal.
    connect(m_updates, &AppUpdateSettingsGroup::checkForUpdatesRequested, this,
            &SettingsView::checkForUpdatesRequested);
    auto *generalLayout = new QVBoxLayout(m_generalPage);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    generalLayout->setSpacing(28);
    generalLayout->addWidget(m_general);
    generalLayout->addWidget(m_updates);

    // The QPointer turns into a plain pointer here, which is null if the view model is already
    // gone, and the page then shows its fallback state.
    m_projectData = new ProjectDataSettingsView(m_viewModel, m_column);
    m_projectData->setObjectName(QStringLiteral("projectDataSettingsView"));

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(28);
    column->addLayout(header);
    column->addWidget(m_generalPage);
    column->addWidget(m_projectData);

    // The column sits at the top, centred in a frame as wide as the pane.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The column (expanding up to its maximum) takes the width first; the spacers share what is left.
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addWidget(m_column);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addLayout(row);
    // The stretch keeps the column at the top when it is shorter than the viewport.
    frameLayout->addStretch(1);

    m_detail->setWidget(frame);
    return m_detail;
}

void SettingsView::setSelection(std::optional<SettingsCategory> category)
{
    // Setting the current value again, std::nullopt included, neither refreshes the view nor emits
    // selectionChanged.
    if (category == m_selection)
        return;
    m_selection = category;
    showSelection();
    emit selectionChanged();
}

void SettingsView::showSelection()
{
    // The list follows the selection (without echoing it back).
    {
        // Without the blocker, clearSelection would emit itemSelectionChanged with an empty
        // selection, and the lambda would call setSelection(std::nullopt) in the middle of this
        // update.
        const QSignalBlocker blocker(m_categories);
        m_categories->clearSelection();
        if (m_selection) {
            QListWidgetItem *item = m_categories->item(int(*m_selection));
            item->setSelected(true);
            // NoUpdate moves the list's current item (where keyboard navigation starts) without
            // touching the selection just made.
            m_categories->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
        // Repaints every row so the old and new selection shapes are redrawn even though the
        // list's signals were blocked.
        m_categories->viewport()->update();
    }
    const SettingsCategory shown = m_selection.value_or(SettingsCategory::general);
    m_title->setText(title(shown));
    m_subtitle->setText(subtitle(shown));
    // Exactly one page is visible at a time, so the column's height follows the page that is
    // shown.
    m_generalPage->setVisible(shown == SettingsCategory::general);
    m_projectData->setVisible(shown == SettingsCategory::projectData);
}

void SettingsView::resetOnboarding()
{
    // The flag is cleared before any window opens, so the main window already sees false when it
    // comes forward.
    if (m_hasOnboarded)
        m_hasOnboarded->setValue(false);
    // Closing the settings window may delete this view: call through copies and touch nothing after.
    const WindowAction open = m_openWindow;
    const WindowAction close = m_closeWindow;
    if (open)
        open(WindowIdentifier::main);
    // Closing comes last because it may destroy this view, and nothing runs after it.
    if (close)
        close(WindowIdentifier::settings);
}
