#include "widgets/AccessibleHeading.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QTextDocument>

namespace {

// The traits of a widget, as flags in a dynamic property; the property's presence makes the factory below
// give the widget its accessible interface.
constexpr char traitsProperty[] = "_duvazuda_accessibleTraits";
// The role of the interface the widget had before it got ours.
constexpr char baseRoleProperty[] = "_duvazuda_accessibleBaseRole";

enum Trait : int { headingTrait = 1, modalTrait = 2, hiddenTrait = 4 };

int traits(const QObject *object)
{
    return object->property(traitsProperty).toInt();
}

class TraitAccessibleWidget : public QAccessibleWidget {
public:
    explicit TraitAccessibleWidget(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Role(widget->property(baseRoleProperty).toInt()))
    {
    }

    QAccessible::Role role() const override
    {
        const int flags = traits(object());
        if (flags & headingTrait)
            return QAccessible::Heading;
        if (flags & modalTrait)
            return QAccessible::Dialog;
        return QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const int flags = traits(object());
        if (flags & modalTrait)
            state.modal = true;
        if (flags & hiddenTrait)
            state.invisible = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto *label = qobject_cast<const QLabel *>(widget())) {
                if (label->textFormat() == Qt::PlainText)
                    return label->text();
                QTextDocument document;
                document.setHtml(label->text());
                return document.toPlainText();
            }
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return isHidden() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return isHidden() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return isHidden() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        return isHidden() ? nullptr : QAccessibleWidget::childAt(x, y);
    }

private:
    bool isHidden() const { return traits(object()) & hiddenTrait; }
};

QAccessibleInterface *traitsFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(traitsProperty).isValid())
        return new TraitAccessibleWidget(static_cast<QWidget *>(object));
    return nullptr;
}

// A plain widget that is a window of its own (not a dialog, main window, menu or tool tip).
QAccessibleInterface *windowFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow() || qobject_cast<QDialog *>(widget) || qobject_cast<QMainWindow *>(widget))
        return nullptr;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return nullptr;
    // Only a window whose nearest Qt class is QWidget itself: one of Qt's own widget classes (a frame, a
    // scroll area, a list) keeps the element Qt gives it.
    const QMetaObject *meta = widget->metaObject();
    while (meta && meta->className()[0] != 'Q')
        meta = meta->superClass();
    if (meta != &QWidget::staticMetaObject)
        return nullptr;
    return new QAccessibleWidget(widget, type == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window);
}

// Sets or clears a trait and makes sure the widget's accessible interface is ours.
void setTrait(QWidget *widget, Trait trait, bool on)
{
    static const bool installed = [] {
        QAccessible::installFactory(traitsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!widget)
        return;

    const bool hadOurs = widget->property(traitsProperty).isValid();
    const int flags = on ? traits(widget) | trait : traits(widget) & ~trait;
    if (hadOurs && flags == 0) {
        // No trait left: the widget gets Qt's own element back (a list its rows, a label its text).
        QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(widget);
        widget->setProperty(traitsProperty, QVariant());
        widget->setProperty(baseRoleProperty, QVariant());
        if (ours)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(ours));
        return;
    }
    if (!hadOurs && flags != 0) {
        // An element made before (Qt's own) is replaced; its role stays the fallback.
        QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
        widget->setProperty(baseRoleProperty, int(existing ? existing->role() : QAccessible::Client));
        widget->setProperty(traitsProperty, flags);
        if (existing)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
        return;
    }
    if (hadOurs)
        widget->setProperty(traitsProperty, flags);
}

} // namespace

void markAccessibleHeading(QWidget *widget)
{
    setTrait(widget, headingTrait, true);
}

bool isAccessibleHeading(const QWidget *widget)
{
    return widget && (traits(widget) & headingTrait);
}

void markAccessibleModal(QWidget *widget)
{
    setTrait(widget, modalTrait, true);
}

void setHiddenFromAccessibility(QWidget *widget, bool hidden)
{
    if (!widget || isHiddenFromAccessibility(widget) == hidden)
        return;
    setTrait(widget, hiddenTrait, hidden);
    // Assistive technologies hear that the element went away (or came back) with everything in it.
    QAccessibleEvent visibility(widget, hidden ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&visibility);
    QAccessibleEvent reorder(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

bool isHiddenFromAccessibility(const QWidget *widget)
{
    return widget && (traits(widget) & hiddenTrait);
}

void installAccessibleWindowRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
