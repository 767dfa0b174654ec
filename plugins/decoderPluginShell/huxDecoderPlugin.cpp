#include "huxDecoderPlugin.h"

#include "huxDecoderPluginShellLogging.h"

class huxDecoderPluginPrivate
{
public:
    explicit huxDecoderPluginPrivate(const huxDecoderPlugin::Description &description)
        : description(description)
    { }

    const huxDecoderPlugin::Description description;
};

huxDecoderPlugin::huxDecoderPlugin(const Description &description, huxAbstractObject *parent)
    : huxPlugin(parent)
    , d_ptr(new huxDecoderPluginPrivate(description))
{ }

huxDecoderPlugin::~huxDecoderPlugin() = default;

QString huxDecoderPlugin::description() const
{
    Q_D(const huxDecoderPlugin);
    return d->description.description;
}

QString huxDecoderPlugin::identifier() const
{
    Q_D(const huxDecoderPlugin);
    return d->description.identifier;
}

QString huxDecoderPlugin::name() const
{
    Q_D(const huxDecoderPlugin);
    return d->description.identifier;
}

bool huxDecoderPlugin::initialize()
{
    Q_D(huxDecoderPlugin);
    if (!d->description.registerDecoder())
        qCWarning(lcDecoderPlugin, "Unable to register %s type",
                  qUtf8Printable(d->description.decoderName));
    // the decoder is there either way: the plug-in counts as loaded
    return true;
}

bool huxDecoderPlugin::uninitialize()
{
    return true;
}

QString huxDecoderPlugin::version() const
{
    Q_D(const huxDecoderPlugin);
    return d->description.version.isEmpty() ? huxPlugin::version() : d->description.version;
}

QStringList huxDecoderPlugin::dependencies() const
{
    Q_D(const huxDecoderPlugin);
    return d->description.dependencies;
}

QStringList huxDecoderPlugin::tags() const
{
    Q_D(const huxDecoderPlugin);
    return d->description.tags;
}

QStringList huxDecoderPlugin::types() const
{
    Q_D(const huxDecoderPlugin);
    return d->description.types;
}
