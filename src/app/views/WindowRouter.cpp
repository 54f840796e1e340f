/*
 * Keeps one factory and at most one tracked window per identifier. open() either brings an
 * existing window forward or builds, registers and shows a new one. Each built window deletes
 * itself on close, and its destroyed signal calls forget(), which drops the entry and emits
 * windowClosed.
 */
#include "app/views/WindowRouter.h"

WindowRouter::WindowRouter(QObject *parent) : QObject(parent) {}

WindowRouter::~WindowRouter()
{
    // The map is copied and cleared before deleting, so the destroyed handlers reach forget(),
    // find no entry and emit no windowClosed during teardown.
    const auto windows = m_windows;
    m_windows.clear();
    for (const Entry &entry : windows)
        delete entry.window.data();
}

void WindowRouter::registerWindow(const QString &identifier, Factory factory)
{
    m_factories.insert(identifier, std::move(factory));
    emit registrationChanged(identifier);
}

bool WindowRouter::isRegistered(const QString &identifier) const
{
    return m_factories.contains(identifier);
}

QWidget *WindowRouter::open(const QString &identifier)
{
    if (QWidget *existing = window(identifier)) {
        if (existing->isMinimized())
            existing->showNormal();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    const auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.cend())
        return nullptr;

    QWidget *window = (*factory)();
    if (!window)
        return nullptr;
    // Closing then deletes the window, and that deletion is what removes its entry through
    // forget().
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (window->objectName().isEmpty())
        window->setObjectName(identifier);
    // The raw identity outlives the QPointer. Suppose window A is closed and awaits deletion:
    // window() reports nothing, so a new B replaces A's entry. When A is later destroyed,
    // forget(id, A) sees identity B and leaves B's entry alone.
    m_windows.insert(identifier, Entry{window, window});
    connect(window, &QObject::destroyed, this, [this, identifier, window] { forget(identifier, window); });
    window->show();
    window->raise();
    window->activateWindow();
    emit windowOpened(identifier, window);
    return window;
}

void WindowRouter::close(const QString &identifier)
{
    if (QWidget *existing = window(identifier))
        existing->close();
}

QWidget *WindowRouter::window(const QString &identifier) const
{
    const auto entry = m_windows.constFind(identifier);
    if (entry == m_windows.cend() || !entry->window)
        return nullptr;
    // A closed window is hidden until its deletion runs; minimised windows stay visible.
    QWidget *window = entry->window.data();
    return window->isVisible() ? window : nullptr;
}

QStringList WindowRouter::openIdentifiers() const
{
    QStringList identifiers;
    for (const QString &identifier : m_windows.keys()) {
        if (window(identifier))
            identifiers.append(identifier);
    }
    // Sorted, so the order does not depend on the hash order.
    identifiers.sort();
    return identifiers;
}

void WindowRouter::forget(const QString &identifier, const QWidget *identity)
{
    const auto entry = m_windows.constFind(identifier);
    if (entry == m_windows.cend() || entry->identity != identity)
        return;
    m_windows.remove(identifier);
    emit windowClosed(identifier);
}
