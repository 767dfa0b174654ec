#include "huxDesktopWidget.h"

#include "huxCommandLine.h"
#include "huxSettingsManager.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSysInfo>
#include <QWidget>

namespace {

QMutex softwareNameMutex;
QString softwareName;

} // namespace

void huxDesktopWidget::raiseWidget(QWidget *widget)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void huxDesktopWidget::setInternalSoftwareName(const QString &name)
{
    const QMutexLocker lock(&softwareNameMutex);
    softwareName = name;
}

QString huxDesktopWidget::internalSoftwareName()
{
    {
        const QMutexLocker lock(&softwareNameMutex);
        if (!softwareName.isEmpty())
            return softwareName;
    }
    return QCoreApplication::applicationName();
}

QString huxDesktopWidget::roomId()
{
    const huxCommandLine::Parser arguments(QCoreApplication::arguments());
    const QString room = arguments.value(huxCommandLine::opt::roomId());
    if (!room.isEmpty())
        return room;
    return QSysInfo::machineHostName();
}

QString huxDesktopWidget::updateServerAddress()
{
    return huxSettingsManager::instance()->valueAsString(huxSettings::System::updateServerAddress);
}
