#include "huxSettings.h"
#include "huxLoginSettingKeys.h"
#include "huxMonitoringSettingKeys.h"
#include "huxSessionDirectorySettingKeys.h"

#include "huxSettingsSections.h"
#include "huxVeltaptouchSettings.h"

#include <QSize>

namespace huxSettings {

Setting::Setting(const QString &section, const QString &key, const QVariant &defaultValue,
                 eLevel level)
    : m_section(section)
    , m_key(key)
    , m_defaultValue(defaultValue)
    , m_level(level)
{ }

QString Setting::path() const
{
    return m_section + QLatin1Char('/') + m_key;
}

// Every default of the store stands below, in one place.

namespace Telvora {
const Setting brokerHost(telvoraSectionName, QStringLiteral("brokerHost"),
                         QStringLiteral("localhost"));
const Setting brokerPort(telvoraSectionName, QStringLiteral("brokerPort"), 2562);
const Setting framesPerSecond(telvoraSectionName, QStringLiteral("framesPerSecond"), 30);
const Setting isFixedFramePerSecond(telvoraSectionName, QStringLiteral("isFixedFramePerSecond"),
                                    false);
const Setting bandwidth(telvoraSectionName, QStringLiteral("bandwidth"), 20000);
const Setting isFixedBandwidth(telvoraSectionName, QStringLiteral("isFixedBandwidth"), false);
const Setting sessionTimeout(telvoraSectionName, QStringLiteral("sessionTimeout"), 30);
const Setting clientConnectTimeoutMillisec(telvoraSectionName,
                                           QStringLiteral("clientConnectTimeoutMillisec"), 60000);
const Setting maxViewersPerSession(telvoraSectionName, QStringLiteral("maxViewersPerSession"), 4);
const Setting maxJoinedViewerFramesPerSecond(telvoraSectionName,
                                             QStringLiteral("maxJoinedViewerFramesPerSecond"), 30);
const Setting maxJoinedViewerBandwidth(telvoraSectionName,
                                       QStringLiteral("maxJoinedViewerBandwidth"), 20000);
const Setting firstTelvoraServerPort(telvoraSectionName, QStringLiteral("firstTelvoraServerPort"),
                                     3456);
const Setting maxSessions(telvoraSectionName, QStringLiteral("maxSessions"), 10);
const Setting maxSessionPixels(telvoraSectionName, QStringLiteral("maxSessionPixels"), 3840 * 2160);
const Setting maxSessionsPerAddress(telvoraSectionName, QStringLiteral("maxSessionsPerAddress"), 2);
const Setting maxConnectionsPerAddress(telvoraSectionName,
                                       QStringLiteral("maxConnectionsPerAddress"), 4);
const Setting sessionServerPrograms(telvoraSectionName, QStringLiteral("sessionServerPrograms"),
                                    QStringList { QStringLiteral("telvora-server-desktop"),
                                                  QStringLiteral("telvora-server-tablet") });
const Setting sessionServerDirectory(telvoraSectionName, QStringLiteral("sessionServerDirectory"),
                                     QString());
const Setting listenAddress(telvoraSectionName, QStringLiteral("listenAddress"),
                            QStringLiteral("127.0.0.1"));
const Setting tlsCertificate(telvoraSectionName, QStringLiteral("tlsCertificate"), QString());
const Setting tlsPrivateKey(telvoraSectionName, QStringLiteral("tlsPrivateKey"), QString());
const Setting plainProtocol(telvoraSectionName, QStringLiteral("plainProtocol"), false);
const Setting plainProtocolOnNetwork(telvoraSectionName, QStringLiteral("plainProtocolOnNetwork"),
                                     false);
const Setting tlsCaCertificate(telvoraSectionName, QStringLiteral("tlsCaCertificate"), QString());
const Setting tlsPinnedFingerprint(telvoraSectionName, QStringLiteral("tlsPinnedFingerprint"),
                                   QString());
const Setting knownServerFingerprints(telvoraSectionName,
                                      QStringLiteral("knownServerFingerprints"), QVariantMap());
const Setting login(telvoraSectionName, QStringLiteral("login"), QStringLiteral("none"));
const Setting loginDirectoryServer(telvoraSectionName, QStringLiteral("loginDirectoryServer"),
                                   QString());
const Setting loginDirectoryPort(telvoraSectionName, QStringLiteral("loginDirectoryPort"), 0);
const Setting loginDirectorySsl(telvoraSectionName, QStringLiteral("loginDirectorySsl"), true);
// no default, not even an empty text: a DN written without quotes comes out
// of the INI file as a list, split at its commas, which must not be taken for
// no value
const Setting loginDirectoryBaseDn(telvoraSectionName, QStringLiteral("loginDirectoryBaseDn"));
const Setting loginDirectoryUserBaseDn(telvoraSectionName,
                                       QStringLiteral("loginDirectoryUserBaseDn"));
const Setting loginDirectoryBindUserDn(telvoraSectionName,
                                       QStringLiteral("loginDirectoryBindUserDn"));
const Setting loginDirectoryBindPasswordFile(telvoraSectionName,
                                             QStringLiteral("loginDirectoryBindPasswordFile"),
                                             QString());
const Setting loginDirectoryUidAttribute(telvoraSectionName,
                                         QStringLiteral("loginDirectoryUidAttribute"),
                                         QStringLiteral("uid"));
const Setting loginDirectoryAdditionalFilter(telvoraSectionName,
                                             QStringLiteral("loginDirectoryAdditionalFilter"));
const Setting loginDirectoryGroups(telvoraSectionName, QStringLiteral("loginDirectoryGroups"),
                                   QStringList());
const Setting loginDirectoryCaCertificate(telvoraSectionName,
                                          QStringLiteral("loginDirectoryCaCertificate"), QString());
const Setting loginDirectoryAllowPlain(telvoraSectionName,
                                       QStringLiteral("loginDirectoryAllowPlain"), false);
const Setting loginUserName(telvoraSectionName, QStringLiteral("loginUserName"), QString());
const Setting sessionDirectoryEngine(telvoraSectionName, QStringLiteral("sessionDirectoryEngine"),
                                     QStringLiteral("sqlite"));
const Setting sessionDirectoryHosts(telvoraSectionName, QStringLiteral("sessionDirectoryHosts"),
                                    QString());
const Setting sessionDirectoryPort(telvoraSectionName, QStringLiteral("sessionDirectoryPort"),
                                   5432);
const Setting sessionDirectoryDatabase(telvoraSectionName,
                                       QStringLiteral("sessionDirectoryDatabase"),
                                       QStringLiteral("telvora"));
const Setting sessionDirectoryUser(telvoraSectionName, QStringLiteral("sessionDirectoryUser"),
                                   QStringLiteral("telvora"));
const Setting sessionDirectoryPasswordFile(telvoraSectionName,
                                           QStringLiteral("sessionDirectoryPasswordFile"),
                                           QString());
// empty: verify-full for a directory with a host on the network, prefer for one on this machine
const Setting sessionDirectorySslMode(telvoraSectionName, QStringLiteral("sessionDirectorySslMode"),
                                      QString());
const Setting sessionDirectorySslRootCertificate(
    telvoraSectionName, QStringLiteral("sessionDirectorySslRootCertificate"), QString());
const Setting sessionDirectoryConnectTimeout(telvoraSectionName,
                                             QStringLiteral("sessionDirectoryConnectTimeout"), 2);
const Setting sessionDirectoryStatementTimeout(telvoraSectionName,
                                               QStringLiteral("sessionDirectoryStatementTimeout"),
                                               2);
const Setting brokerName(telvoraSectionName, QStringLiteral("brokerName"), QString());
const Setting sessionServerAddress(telvoraSectionName, QStringLiteral("sessionServerAddress"),
                                   QString());
const Setting sessionServerAddressMayBeLoopback(telvoraSectionName,
                                                QStringLiteral("sessionServerAddressMayBeLoopback"),
                                                false);
const Setting monitoringAddress(telvoraSectionName, QStringLiteral("monitoringAddress"),
                                QStringLiteral("127.0.0.1"));
// a text: "off" is a value too
const Setting monitoringPort(telvoraSectionName, QStringLiteral("monitoringPort"),
                             QStringLiteral("3480"));
} // namespace Telvora

namespace Application {
const Setting pos(applicationSectionName, QStringLiteral("pos"));
const Setting size(applicationSectionName, QStringLiteral("size"));
const Setting wasFullScreen(applicationSectionName, QStringLiteral("wasFullScreen"), false);
} // namespace Application

namespace System {
// minutes between sanity checks of local databases; 0 disables them
const Setting databaseSanityCheckInterval(systemSectionName,
                                          QStringLiteral("databaseSanityCheckInterval"), 60);
// an http(s) address; no default, so that nothing is asked unless an administrator says where
const Setting updateServerAddress(systemSectionName, QStringLiteral("updateServerAddress"),
                                  QString());
} // namespace System

namespace Touchless {
// angles in degrees, stretches as a fraction of the arm's length
const Setting lrMenuVAngleIn(kinectSectionName, QStringLiteral("lrMenuVAngleIn"), 30);
const Setting lrMenuHAngleIn(kinectSectionName, QStringLiteral("lrMenuHAngleIn"), 60);
const Setting lrMenuStretchIn(kinectSectionName, QStringLiteral("lrMenuStretchIn"), 0.8);
const Setting lrMenuVAngleOut(kinectSectionName, QStringLiteral("lrMenuVAngleOut"), 45);
const Setting lrMenuHAngleOut(kinectSectionName, QStringLiteral("lrMenuHAngleOut"), 75);
const Setting lrMenuStretchOut(kinectSectionName, QStringLiteral("lrMenuStretchOut"), 0.6);
const Setting topMenuVAngleIn(kinectSectionName, QStringLiteral("topMenuVAngleIn"), 60);
const Setting topMenuHAngleIn(kinectSectionName, QStringLiteral("topMenuHAngleIn"), 30);
const Setting topMenuStretchIn(kinectSectionName, QStringLiteral("topMenuStretchIn"), 0.8);
const Setting topMenuVAngleOut(kinectSectionName, QStringLiteral("topMenuVAngleOut"), 75);
const Setting topMenuHAngleOut(kinectSectionName, QStringLiteral("topMenuHAngleOut"), 45);
const Setting topMenuStretchOut(kinectSectionName, QStringLiteral("topMenuStretchOut"), 0.6);
const Setting interactionVAngleIn(kinectSectionName, QStringLiteral("interactionVAngleIn"), 30);
const Setting interactionHAngleIn(kinectSectionName, QStringLiteral("interactionHAngleIn"), 30);
const Setting interactionStretchIn(kinectSectionName, QStringLiteral("interactionStretchIn"), 0.7);
const Setting interactionVAngleOut(kinectSectionName, QStringLiteral("interactionVAngleOut"), 45);
const Setting interactionHAngleOut(kinectSectionName, QStringLiteral("interactionHAngleOut"), 45);
const Setting interactionStretchOut(kinectSectionName, QStringLiteral("interactionStretchOut"),
                                    0.5);
const Setting multiVAngleIn(kinectSectionName, QStringLiteral("multiVAngleIn"), 30);
const Setting multiHAngleIn(kinectSectionName, QStringLiteral("multiHAngleIn"), 30);
const Setting multiStretchIn(kinectSectionName, QStringLiteral("multiStretchIn"), 0.7);
const Setting multiVAngleOut(kinectSectionName, QStringLiteral("multiVAngleOut"), 45);
const Setting multiHAngleOut(kinectSectionName, QStringLiteral("multiHAngleOut"), 45);
const Setting multiStretchOut(kinectSectionName, QStringLiteral("multiStretchOut"), 0.5);
const Setting skeletonSmoothing(kinectSectionName, QStringLiteral("skeletonSmoothing"), 0.5);
const Setting skeletonSensitivity(kinectSectionName, QStringLiteral("skeletonSensitivity"), 1.0);
const Setting skeletonSpeed(kinectSectionName, QStringLiteral("skeletonSpeed"), 1.0);
// distances in the sensor's depth unit (millimetres)
const Setting skeletonMinDistance(kinectSectionName, QStringLiteral("skeletonMinDistance"), 800.0);
const Setting skeletonMaxDistance(kinectSectionName, QStringLiteral("skeletonMaxDistance"), 3500.0);
const Setting skeletonMotion(kinectSectionName, QStringLiteral("skeletonMotion"), 100.0);
const Setting skeletonVerticalAngle(kinectSectionName, QStringLiteral("skeletonVerticalAngle"),
                                    30.0);
const Setting speedFactorsSlicing(kinectSectionName, QStringLiteral("speedFactorsSlicing"), 1.0);
const Setting speedFactorsRotating(kinectSectionName, QStringLiteral("speedFactorsRotating"), 1.0);
const Setting speedFactorsWindowing(kinectSectionName, QStringLiteral("speedFactorsWindowing"),
                                    1.0);
const Setting speedFactorsPanning(kinectSectionName, QStringLiteral("speedFactorsPanning"), 1.0);
const Setting speedFactorsZooming(kinectSectionName, QStringLiteral("speedFactorsZooming"), 1.0);
const Setting recording(kinectSectionName, QStringLiteral("recording"), false);
const Setting recordHandPoses(kinectSectionName, QStringLiteral("recordHandPoses"), false);
} // namespace Touchless

namespace CDRom {
const Setting drivePath(cdromSectionName, QStringLiteral("drivePath"),
                        QStringLiteral("/dev/cdrom"));
// empty: the import folder below the application data folder
const Setting copyLocation(cdromSectionName, QStringLiteral("copyLocation"), QString());
// empty: no remote mirror
const Setting copyRemoteLocation(cdromSectionName, QStringLiteral("copyRemoteLocation"), QString());
// imports are kept 30 days, and the remote folder is checked every minute
const Setting retentionTime(cdromSectionName, QStringLiteral("retentionTime"), 30 * 24 * 3600);
const Setting senderCheckInterval(cdromSectionName, QStringLiteral("senderCheckInterval"), 60);
} // namespace CDRom

namespace Veltaptouch {
static QVariant defaultParameters()
{
    registerMetaTypes();
    return QVariant::fromValue(Parameters());
}

static QVariant defaultCalibration()
{
    registerMetaTypes();
    return QVariant::fromValue(ScreenCalibration());
}

const Setting primaryControllerScreenValues(veltapSectionName,
                                            QStringLiteral("primaryControllerScreenValues"),
                                            defaultParameters());
const Setting primaryControllerScreenCalibration(
    veltapSectionName, QStringLiteral("primaryControllerScreenCalibration"), defaultCalibration());
const Setting primaryControllerRequestedSensorId(
    veltapSectionName, QStringLiteral("primaryControllerRequestedSensorId"), QString());
const Setting primaryHistorySize(veltapSectionName, QStringLiteral("primaryHistorySize"), 0);
const Setting primaryIntegrationTime(veltapSectionName, QStringLiteral("primaryIntegrationTime"),
                                     4000);
const Setting primaryAmplitudeThreshold(veltapSectionName,
                                        QStringLiteral("primaryAmplitudeThreshold"), 0);
const Setting secondaryControllerScreenValues(veltapSectionName,
                                              QStringLiteral("secondaryControllerScreenValues"),
                                              defaultParameters());
const Setting
    secondaryControllerScreenCalibration(veltapSectionName,
                                         QStringLiteral("secondaryControllerScreenCalibration"),
                                         defaultCalibration());
const Setting secondaryControllerRequestedSensorId(
    veltapSectionName, QStringLiteral("secondaryControllerRequestedSensorId"), QString());
const Setting secondaryHistorySize(veltapSectionName, QStringLiteral("secondaryHistorySize"), 0);
const Setting secondaryIntegrationTime(veltapSectionName,
                                       QStringLiteral("secondaryIntegrationTime"), 4000);
const Setting secondaryAmplitudeThreshold(veltapSectionName,
                                          QStringLiteral("secondaryAmplitudeThreshold"), 0);
const Setting dummyControllerScreenCalibration(veltapSectionName,
                                               QStringLiteral("dummyControllerScreenCalibration"),
                                               defaultCalibration());
} // namespace Veltaptouch

// No password or key is built in: a site sets its own (see huxSettings.h).
namespace Database {
const Setting viewerClientPassword(databaseSectionName, QStringLiteral("viewerClientPassword"),
                                   QString());
const Setting patientDemographicsPassword(databaseSectionName,
                                          QStringLiteral("patientDemographicsPassword"), QString());
const Setting viewerServerPassword(databaseSectionName, QStringLiteral("viewerServerPassword"),
                                   QString());
} // namespace Database

namespace Cloud {
const Setting accountsDatabasePassword(cloudSectionName, QStringLiteral("accountsDatabasePassword"),
                                       QString());
} // namespace Cloud

namespace Rest {
const Setting webServiceKey(restSectionName, QStringLiteral("webServiceKey"), QString());
const Setting webServiceSecondKey(restSectionName, QStringLiteral("webServiceSecondKey"),
                                  QString());
const Setting webServiceThirdKey(restSectionName, QStringLiteral("webServiceThirdKey"), QString());
} // namespace Rest

} // namespace huxSettings
