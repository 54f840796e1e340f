// A media plugin built against another version of the backend interface: the same factory, one function
// more, and so another interface id. The player must refuse it without calling into it.

#include "video/views/MediaBackend.h"

#include <QObject>

class OtherMediaBackendFactory {
public:
    virtual ~OtherMediaBackendFactory() = default;
    virtual void prepare() = 0;
    virtual MediaBackend *createBackend(MediaBackendEvents *events) = 0;
};

#define OTHER_MEDIA_BACKEND_FACTORY_IID "app.velmora.duvazuda.MediaBackendFactory/0"
Q_DECLARE_INTERFACE(OtherMediaBackendFactory, OTHER_MEDIA_BACKEND_FACTORY_IID)

class OtherInterfacePlugin : public QObject, public OtherMediaBackendFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OTHER_MEDIA_BACKEND_FACTORY_IID)
    Q_INTERFACES(OtherMediaBackendFactory)

public:
    OtherInterfacePlugin() { qFatal("a refused media plugin was instantiated"); }
    void prepare() override {}
    MediaBackend *createBackend(MediaBackendEvents *) override { return nullptr; }
};

#include "OtherInterfacePlugin.moc"
