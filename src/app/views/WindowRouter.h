#pragma once

#include "platform/WindowIdentifier.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// Opens and closes the application's top-level windows by identifier. Each identifier is registered with
// a factory that builds its window; a window that is open is brought forward instead of being built
// again, so there is at most one window per identifier. The router owns the windows it built: a closed
// window is deleted, and the router deletes the ones still open when it goes away. Main thread only.
class WindowRouter : public QObject {
    Q_OBJECT

public:
    // Builds a new top-level window (not yet shown) with its title and size.
    using Factory = std::function<QWidget *()>;

    explicit WindowRouter(QObject *parent = nullptr);
    ~WindowRouter() override;

    // Makes `identifier` openable (replacing an earlier factory; an open window stays as it is).
    void registerWindow(const QString &identifier, Factory factory);
    bool isRegistered(const QString &identifier) const;

    // Brings the open window forward (restoring it when minimised) or builds and shows a new one. Returns
    // the window, or nullptr for an identifier nobody registered.
    QWidget *open(const QString &identifier);
    // Closes the window if it is open; it is deleted once closed.
    void close(const QString &identifier);

    // The open window with this identifier, or nullptr. A window that has been closed no longer counts,
    // even before it is deleted.
    QWidget *window(const QString &identifier) const;
    // The identifiers of the open windows.
    QStringList openIdentifiers() const;

signals:
    void registrationChanged(const QString &identifier);
    void windowOpened(const QString &identifier, QWidget *window);
    // The window under the identifier was deleted (closed windows are deleted by the event loop).
    void windowClosed(const QString &identifier);

private:
    struct Entry {
        QPointer<QWidget> window;
        const QWidget *identity; // compared only, never dereferenced
    };
    void forget(const QString &identifier, const QWidget *identity);

    QHash<QString, Factory> m_factories;
    QHash<QString, Entry> m_windows;
};
