// A media plugin of the right interface whose factory makes no backend.

#include "video/views/MediaBackend.h"

#include <QObject>

class NoBackendPlugin : public QObject, public MediaBackendFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DUVAZUDA_MEDIA_BACKEND_FACTORY_IID)
    Q_INTERFACES(MediaBackendFactory)

public:
    MediaBackend *createBackend(MediaBackendEvents *) override { return nullptr; }
};

#include "NoBackendPlugin.moc"
