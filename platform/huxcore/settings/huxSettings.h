#pragma once

#include "huxcore_export.h"

#include <QString>
#include <QVariant>

namespace huxSettings {

/*!
 * Names one setting of the store: its section (an INI group), its key, the
 * value read when nothing is stored, and the lowest level it may be stored at.
 * Constants of this class are defined once in huxcore, one namespace per
 * section.
 */
class HUXCORE_EXPORT Setting
{
public:
    // Levels of the store, from the most specific to the most general. The
    // user level is the user's own, writable file; the system level is a
    // read-only file that an administrator provides for every user.
    enum eLevel { UserLevel = 0, SystemLevel = 1 };

    Setting(const QString &section, const QString &key, const QVariant &defaultValue = QVariant(),
            eLevel level = UserLevel);

    const QString &section() const { return m_section; }
    const QString &key() const { return m_key; }
    const QVariant &defaultValue() const { return m_defaultValue; }
    eLevel level() const { return m_level; }

    // "section/key", the setting's key in a QSettings file
    QString path() const;

private:
    QString m_section;
    QString m_key;
    QVariant m_defaultValue;
    eLevel m_level;
};

// Remote application streaming.
namespace Telvora {
HUXCORE_EXPORT extern const Setting brokerHost;
HUXCORE_EXPORT extern const Setting brokerPort;
HUXCORE_EXPORT extern const Setting framesPerSecond;
HUXCORE_EXPORT extern const Setting isFixedFramePerSecond;
HUXCORE_EXPORT extern const Setting bandwidth;
HUXCORE_EXPORT extern const Setting isFixedBandwidth;
// the user name the client last logged in to a broker with (never a password)
HUXCORE_EXPORT extern const Setting loginUserName;
HUXCORE_EXPORT extern const Setting sessionTimeout; // minutes
HUXCORE_EXPORT extern const Setting clientConnectTimeoutMillisec;
// clients a session server lets into its session at once, the first included
HUXCORE_EXPORT extern const Setting maxViewersPerSession;
// the largest frame rate and bandwidth (kbit/s) a session server gives a
// client that joined another's session, whatever that client asks for
HUXCORE_EXPORT extern const Setting maxJoinedViewerFramesPerSecond;
HUXCORE_EXPORT extern const Setting maxJoinedViewerBandwidth;
HUXCORE_EXPORT extern const Setting firstTelvoraServerPort;
HUXCORE_EXPORT extern const Setting maxSessions;
// What the broker serves one client: the most pixels of a session (width x
// height), the most running sessions started for one address and the most
// connections one address holds at once.
HUXCORE_EXPORT extern const Setting maxSessionPixels;
HUXCORE_EXPORT extern const Setting maxSessionsPerAddress;
HUXCORE_EXPORT extern const Setting maxConnectionsPerAddress;
// file names of the programs the broker may start as session servers
HUXCORE_EXPORT extern const Setting sessionServerPrograms;
// folder of those programs; empty: the broker program's own folder
HUXCORE_EXPORT extern const Setting sessionServerDirectory;
// the address the broker and its session servers listen on: "127.0.0.1" by
// default; "0.0.0.0" (every IPv4 address), "::" (every address) or one
// address of the host open them to its network
HUXCORE_EXPORT extern const Setting listenAddress;
// The certificate (PEM, with its chain) and private key (PEM, a file only
// its owner may read) the broker and its session servers show their clients;
// both empty: a self-signed pair the broker makes at its first start.
HUXCORE_EXPORT extern const Setting tlsCertificate;
HUXCORE_EXPORT extern const Setting tlsPrivateKey;
// The unencrypted protocol, for peers that speak nothing else: off by
// default; on, the broker listens on loopback unless plainProtocolOnNetwork
// says otherwise too.
HUXCORE_EXPORT extern const Setting plainProtocol;
HUXCORE_EXPORT extern const Setting plainProtocolOnNetwork;
// The client's trust in the broker: the site's CA certificate (PEM) that
// signed the broker's certificate; else a SHA-256 fingerprint pinned for
// every broker; else the fingerprints the user accepted, one per broker
// ("host:port" = fingerprint) under knownServerFingerprints.
HUXCORE_EXPORT extern const Setting tlsCaCertificate;
HUXCORE_EXPORT extern const Setting tlsPinnedFingerprint;
HUXCORE_EXPORT extern const Setting knownServerFingerprints;
} // namespace Telvora

// The main window of a program.
namespace Application {
HUXCORE_EXPORT extern const Setting pos; // no default: unset reads as an invalid value
HUXCORE_EXPORT extern const Setting size; // no default: unset reads as an invalid value
HUXCORE_EXPORT extern const Setting wasFullScreen;
} // namespace Application

namespace System {
HUXCORE_EXPORT extern const Setting databaseSanityCheckInterval;
// where the programs ask whether a newer version exists; empty: nowhere
HUXCORE_EXPORT extern const Setting updateServerAddress;
} // namespace System

// Skeleton (touchless) interaction; all keys lie in the section "kinect".
namespace Touchless {
HUXCORE_EXPORT extern const Setting lrMenuVAngleIn;
HUXCORE_EXPORT extern const Setting lrMenuHAngleIn;
HUXCORE_EXPORT extern const Setting lrMenuStretchIn;
HUXCORE_EXPORT extern const Setting lrMenuVAngleOut;
HUXCORE_EXPORT extern const Setting lrMenuHAngleOut;
HUXCORE_EXPORT extern const Setting lrMenuStretchOut;
HUXCORE_EXPORT extern const Setting topMenuVAngleIn;
HUXCORE_EXPORT extern const Setting topMenuHAngleIn;
HUXCORE_EXPORT extern const Setting topMenuStretchIn;
HUXCORE_EXPORT extern const Setting topMenuVAngleOut;
HUXCORE_EXPORT extern const Setting topMenuHAngleOut;
HUXCORE_EXPORT extern const Setting topMenuStretchOut;
HUXCORE_EXPORT extern const Setting interactionVAngleIn;
HUXCORE_EXPORT extern const Setting interactionHAngleIn;
HUXCORE_EXPORT extern const Setting interactionStretchIn;
HUXCORE_EXPORT extern const Setting interactionVAngleOut;
HUXCORE_EXPORT extern const Setting interactionHAngleOut;
HUXCORE_EXPORT extern const Setting interactionStretchOut;
HUXCORE_EXPORT extern const Setting multiVAngleIn;
HUXCORE_EXPORT extern const Setting multiHAngleIn;
HUXCORE_EXPORT extern const Setting multiStretchIn;
HUXCORE_EXPORT extern const Setting multiVAngleOut;
HUXCORE_EXPORT extern const Setting multiHAngleOut;
HUXCORE_EXPORT extern const Setting multiStretchOut;
HUXCORE_EXPORT extern const Setting skeletonSmoothing;
HUXCORE_EXPORT extern const Setting skeletonSensitivity;
HUXCORE_EXPORT extern const Setting skeletonSpeed;
HUXCORE_EXPORT extern const Setting skeletonMinDistance;
HUXCORE_EXPORT extern const Setting skeletonMaxDistance;
HUXCORE_EXPORT extern const Setting skeletonMotion;
HUXCORE_EXPORT extern const Setting skeletonVerticalAngle;
HUXCORE_EXPORT extern const Setting speedFactorsSlicing;
HUXCORE_EXPORT extern const Setting speedFactorsRotating;
HUXCORE_EXPORT extern const Setting speedFactorsWindowing;
HUXCORE_EXPORT extern const Setting speedFactorsPanning;
HUXCORE_EXPORT extern const Setting speedFactorsZooming;
HUXCORE_EXPORT extern const Setting recording;
HUXCORE_EXPORT extern const Setting recordHandPoses;
} // namespace Touchless

// Import of optical discs.
namespace CDRom {
HUXCORE_EXPORT extern const Setting drivePath;
HUXCORE_EXPORT extern const Setting copyLocation;
HUXCORE_EXPORT extern const Setting copyRemoteLocation;
HUXCORE_EXPORT extern const Setting retentionTime; // seconds; 0 or less keeps imports
HUXCORE_EXPORT extern const Setting senderCheckInterval; // seconds
} // namespace CDRom

// Finger-hover sensors.
namespace Veltaptouch {
HUXCORE_EXPORT extern const Setting primaryControllerScreenValues;
HUXCORE_EXPORT extern const Setting primaryControllerScreenCalibration;
HUXCORE_EXPORT extern const Setting primaryControllerRequestedSensorId;
HUXCORE_EXPORT extern const Setting primaryHistorySize;
HUXCORE_EXPORT extern const Setting primaryIntegrationTime;
HUXCORE_EXPORT extern const Setting primaryAmplitudeThreshold;
HUXCORE_EXPORT extern const Setting secondaryControllerScreenValues;
HUXCORE_EXPORT extern const Setting secondaryControllerScreenCalibration;
HUXCORE_EXPORT extern const Setting secondaryControllerRequestedSensorId;
HUXCORE_EXPORT extern const Setting secondaryHistorySize;
HUXCORE_EXPORT extern const Setting secondaryIntegrationTime;
HUXCORE_EXPORT extern const Setting secondaryAmplitudeThreshold;
HUXCORE_EXPORT extern const Setting dummyControllerScreenCalibration;
} // namespace Veltaptouch

// Passwords and keys of the suite's databases and web services. None is
// built in: each is empty until a site sets its own in the store. A
// component that needs one and finds it empty says so once and goes on
// without what it was for. Their values are never logged.
namespace Database {
HUXCORE_EXPORT extern const Setting viewerClientPassword;
HUXCORE_EXPORT extern const Setting patientDemographicsPassword;
HUXCORE_EXPORT extern const Setting viewerServerPassword;
} // namespace Database

namespace Cloud {
HUXCORE_EXPORT extern const Setting accountsDatabasePassword;
} // namespace Cloud

namespace Rest {
HUXCORE_EXPORT extern const Setting webServiceKey;
HUXCORE_EXPORT extern const Setting webServiceSecondKey;
HUXCORE_EXPORT extern const Setting webServiceThirdKey;
} // namespace Rest

} // namespace huxSettings
