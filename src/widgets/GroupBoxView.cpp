/*
 * Builds a titled box: a symbol label above a card with a radius of 8 and theme colours. The
 * card's inner vertical layout is handed to callers through contentLayout().
 */
#include "widgets/GroupBoxView.h"

#include "style/Theme.h"
#include "widgets/RoundedCard.h"
#include "widgets/SymbolLabel.h"

#include <QVBoxLayout>

namespace {

// The rounded card under the content.
class GroupCard : public RoundedCard {
public:
    explicit GroupCard(QWidget *parent) : RoundedCard(8, &Theme::cardBackground, &Theme::separator, parent) {}
};

} // namespace

GroupBoxView::GroupBoxView(const QString &symbol, const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *label = new SymbolLabel(symbol, title, TextStyle::headline, Foreground::primary, this);
    label->setObjectName(QStringLiteral("groupBoxTitle"));
    m_card = new GroupCard(this);
    m_contentLayout = new QVBoxLayout(m_card);
    // Content sits 4 pixels inside the card and stacks without spacing.
    m_contentLayout->setContentsMargins(4, 4, 4, 4);
    m_contentLayout->setSpacing(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addWidget(m_card);
    setAccessibleName(title);
}
