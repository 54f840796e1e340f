/*
 * Gives chosen QLabels the accessible role Heading. On its first call, markAccessibleHeading
 * installs a factory that Qt's accessibility layer asks for each object's interface. The factory
 * answers only for labels carrying a dynamic property and returns nullptr for everything else, so
 * other objects keep their default interfaces. The property must be set before Qt first asks for
 * that label's interface, or the label keeps its ordinary one. isAccessibleHeading reads the same
 * property back.
 */
#include "app/AccessibleHeading.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocument>

namespace {

constexpr char headingProperty[] = "_duvazuda_accessibleHeading";

class AccessibleHeadingLabel : public QAccessibleWidget {
public:
    explicit AccessibleHeadingLabel(QLabel *label) : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text t) const override
    {
        // For the name, an explicit accessible name wins and plain-text labels give their text as
        // is. Any other label text is parsed as HTML so the tags drop out: "<b>Projects</b>"
        // becomes "Projects".
        if (t == QAccessible::Name) {
            const auto *label = static_cast<const QLabel *>(widget());
            if (!label->accessibleName().isEmpty())
                return label->accessibleName();
            if (label->textFormat() == Qt::PlainText)
                return label->text();
            QTextDocument document;
            document.setHtml(label->text());
            return document.toPlainText();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *headingFactory(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(headingProperty).toBool())
        return new AccessibleHeadingLabel(label);
    return nullptr;
}

} // namespace

void markAccessibleHeading(QLabel *label)
{
    // A function-local static is initialised once, even across threads, so the factory is
    // installed once however many labels are marked.
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(headingProperty, true);
}

bool isAccessibleHeading(const QLabel *label)
{
    return label->property(headingProperty).toBool();
}
