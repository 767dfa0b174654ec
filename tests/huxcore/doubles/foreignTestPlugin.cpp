#include <QObject>
#include <QtPlugin>

// A Qt plug-in of some other program: white-listed by name in the test, but
// its interface identifier is not ours, so it must never be loaded.
class foreignTestPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.other.plugin")
};

#include "foreignTestPlugin.moc"
