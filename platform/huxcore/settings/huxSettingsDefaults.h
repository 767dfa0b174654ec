#pragma once

// Default values of the workstation's settings. Each library that includes
// this header holds its own copy of every constant (internal linkage), built
// when the library is loaded, in the order written here: every constant
// stands after those it is built from, so a protocol holds copies of the
// modules above it.
//
// Passwords of the suite's databases and keys of its web services are not
// here: they are settings (huxSettings::Database, Cloud, Rest) without a
// built-in value, which a site sets in the settings store.

#include "huxHangingProtocol.h"
#include "huxPatientCustomQuery.h"

#include <QColor>
#include <QSize>
#include <QStringList>
#include <QTime>
#include <QVariant>

namespace huxSettingsDefaultsRules {
// rules are matched case-sensitively with the default syntax
inline huxHangingProtocolRule rule(int attribute, const char *pattern)
{
    return { attribute, QRegExp(QLatin1String(pattern), Qt::CaseSensitive, QRegExp::RegExp) };
}
} // namespace huxSettingsDefaultsRules

// ---- hanging protocols of series: selection and display modules, protocols

const huxHangingProtocolSelectionModule ctSeriesSelectionDefault(
    huxHangingProtocolSelectionModule::SeriesLevel,
    { huxSettingsDefaultsRules::rule(45, "CT"), huxSettingsDefaultsRules::rule(57, "^true$") }, {});
const huxHangingProtocolSelectionModule
    segSeriesSelectionDefault(huxHangingProtocolSelectionModule::SeriesLevel,
                              { huxSettingsDefaultsRules::rule(45, "SEG") }, {});
const huxHangingProtocolSelectionModule
    mgSeriesSelectionDefault(huxHangingProtocolSelectionModule::SeriesLevel,
                             { huxSettingsDefaultsRules::rule(45, "MG") }, {});
const huxHangingProtocolSelectionModule allButCtAndSegSeriesSelectionDefault(
    huxHangingProtocolSelectionModule::SeriesLevel,
    { huxSettingsDefaultsRules::rule(45, "^((?!CT|SEG|MG).)*$"),
      huxSettingsDefaultsRules::rule(57, "^true$") },
    {});

const huxHangingProtocolDisplayModule ctAxialDisplayDefault(QStringLiteral("CT Axial"), {}, -1, 0,
                                                            -1, QStringLiteral("axial"),
                                                            huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule ctSagittalDisplayDefault(QStringLiteral("CT Sagittal"), {},
                                                               -1, 0, -1,
                                                               QStringLiteral("sagittal"),
                                                               huxWindowingPreset(), { 0, 1 }, -1);
const huxHangingProtocolDisplayModule ctCoronalDisplayDefault(QStringLiteral("CT Coronal"), {}, -1,
                                                              0, -1, QStringLiteral("coronal"),
                                                              huxWindowingPreset(), { 1, 0 }, -1);
const huxHangingProtocolDisplayModule
    ct3dDisplayDefault(QStringLiteral("CT 3D"), {}, -1, 0, -1, QStringLiteral("3d"),
                       huxWindowingPreset(QStringLiteral("Bone"), 300, 1500, 455, 750), { 1, 1 },
                       -1);
const huxHangingProtocolDisplayModule segAxialDisplayDefault(QStringLiteral("SEG Axial"), {}, -1, 0,
                                                             -1, QStringLiteral("axial"),
                                                             huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule segSagittalDisplayDefault(QStringLiteral("SEG Sagittal"), {},
                                                                -1, 0, -1,
                                                                QStringLiteral("sagittal"),
                                                                huxWindowingPreset(), { 0, 1 }, -1);
const huxHangingProtocolDisplayModule segCoronalDisplayDefault(QStringLiteral("SEG Coronal"), {},
                                                               -1, 0, -1, QStringLiteral("coronal"),
                                                               huxWindowingPreset(), { 1, 0 }, -1);
const huxHangingProtocolDisplayModule seg3dDisplayDefault(QStringLiteral("SEG 3D"), {}, -1, 0, -1,
                                                          QStringLiteral("3d"),
                                                          huxWindowingPreset(), { 1, 1 }, -1);
const huxHangingProtocolDisplayModule leftMgDisplayDefault(
    QStringLiteral("LEFT MG"),
    { huxSettingsDefaultsRules::rule(60, "L"), huxSettingsDefaultsRules::rule(62, "SAME"),
      huxSettingsDefaultsRules::rule(63, "SAME"), huxSettingsDefaultsRules::rule(65, "SAME") },
    -1, 0, -1, QStringLiteral(""), huxWindowingPreset(), { 0, 1 }, -1);
const huxHangingProtocolDisplayModule rightMgDisplayDefault(
    QStringLiteral("RIGHT MG"),
    { huxSettingsDefaultsRules::rule(60, "R"), huxSettingsDefaultsRules::rule(62, "SAME"),
      huxSettingsDefaultsRules::rule(63, "SAME"), huxSettingsDefaultsRules::rule(65, "SAME") },
    -1, 0, -1, QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);

const huxHangingProtocol
    ctSeriesProtocolDefault(QStringLiteral("ctSeries"), QStringLiteral("Default CT series"),
                            { ctSeriesSelectionDefault },
                            { ctCoronalDisplayDefault, ctSagittalDisplayDefault,
                              ctAxialDisplayDefault, ct3dDisplayDefault },
                            { 2, 2 }, false, false);
const huxHangingProtocol
    segSeriesProtocolDefault(QStringLiteral("segSeries"), QStringLiteral("Default SEG series"),
                             { segSeriesSelectionDefault },
                             { segCoronalDisplayDefault, segSagittalDisplayDefault,
                               segAxialDisplayDefault, seg3dDisplayDefault },
                             { 2, 2 }, false, false);
const huxHangingProtocol mgSeriesProtocolDefault(QStringLiteral("mgSeries"),
                                                 QStringLiteral("Default MG series"),
                                                 { mgSeriesSelectionDefault },
                                                 { leftMgDisplayDefault, rightMgDisplayDefault },
                                                 { 1, 2 }, true, true);

const huxHangingProtocolDisplayModule mrAxialDisplayDefault(QStringLiteral("MR Axial"), {}, -1, 0,
                                                            -1, QStringLiteral("axial"),
                                                            huxWindowingPreset(), { 0, 0 }, -1);
// the same name as the one above, in the next cell
const huxHangingProtocolDisplayModule
    mrAxialSecondDisplayDefault(QStringLiteral("MR Axial"), {}, -1, 0, -1, QStringLiteral("axial"),
                                huxWindowingPreset(), { 0, 1 }, -1);
const huxHangingProtocolDisplayModule mrSagittalDisplayDefault(QStringLiteral("MR Sagittal"), {},
                                                               -1, 0, -1,
                                                               QStringLiteral("sagittal"),
                                                               huxWindowingPreset(), { 1, 0 }, -1);
const huxHangingProtocolDisplayModule mrCoronalDisplayDefault(QStringLiteral("MR Coronal"), {}, -1,
                                                              0, -1, QStringLiteral("coronal"),
                                                              huxWindowingPreset(), { 1, 1 }, -1);

const huxHangingProtocol
    allButCtAndSegSeriesProtocolDefault(QStringLiteral("allButCtAndSegSeries"),
                                        QStringLiteral("All but CT and SEG series"),
                                        { allButCtAndSegSeriesSelectionDefault },
                                        { mrCoronalDisplayDefault, mrSagittalDisplayDefault,
                                          mrAxialDisplayDefault, mrAxialSecondDisplayDefault },
                                        { 2, 2 }, false, false);

// ---- hanging protocols of studies

const huxHangingProtocolSelectionModule
    mrStudySelectionDefault(huxHangingProtocolSelectionModule::StudyLevel,
                            { huxSettingsDefaultsRules::rule(42, "MR") }, {});
const huxHangingProtocolSelectionModule
    ctStudySelectionDefault(huxHangingProtocolSelectionModule::StudyLevel,
                            { huxSettingsDefaultsRules::rule(42, "CT") }, {});
const huxHangingProtocolSelectionModule
    mgStudySelectionDefault(huxHangingProtocolSelectionModule::StudyLevel,
                            { huxSettingsDefaultsRules::rule(42, "MG") }, {});
const huxHangingProtocolSelectionModule
    rxStudySelectionDefault(huxHangingProtocolSelectionModule::StudyLevel,
                            { huxSettingsDefaultsRules::rule(42, "(CR|DX|XA|NM)") }, {});
const huxHangingProtocolSelectionModule allStudySelectionDefault(
    huxHangingProtocolSelectionModule::StudyLevel,
    { huxSettingsDefaultsRules::rule(42, "^((?!MR|CT|MG|CR|DX|XA|NM).)*$") }, {});

const huxHangingProtocolDisplayModule
    mrStudyDisplayDefault(QStringLiteral("MR Display"),
                          { huxSettingsDefaultsRules::rule(45, "MR") }, 48, 1, 4,
                          QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule
    ctStudyDisplayDefault(QStringLiteral("CT Display"),
                          { huxSettingsDefaultsRules::rule(45, "CT") }, 48, 1, 1,
                          QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule
    rxStudyDisplayDefault(QStringLiteral("RX Display"),
                          { huxSettingsDefaultsRules::rule(45, "(CR|DX|XA|NM|MG)") }, 2, 0, 9,
                          QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule
    allStudyDisplayDefault(QStringLiteral("ALL Display"),
                           { huxSettingsDefaultsRules::rule(45, "(.*)") }, 48, 1, 1,
                           QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule ccTomosynthesisDisplayDefault(
    QStringLiteral("CC TOMOSYNTHESIS"),
    { huxSettingsDefaultsRules::rule(62, "CC|cranio-caudal"),
      huxSettingsDefaultsRules::rule(65, "1.2.840.10008.5.1.4.1.1.13.1.3") },
    2, 0, 1, QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule mloTomosynthesisDisplayDefault(
    QStringLiteral("MLO TOMOSYNTHESIS"),
    { huxSettingsDefaultsRules::rule(62, "MLO|medio-lateral oblique"),
      huxSettingsDefaultsRules::rule(65, "1.2.840.10008.5.1.4.1.1.13.1.3") },
    2, 0, 1, QStringLiteral(""), huxWindowingPreset(), { 1, 0 }, -1);
const huxHangingProtocolDisplayModule ccForPresentationDisplayDefault(
    QStringLiteral("CC FOR PRESENTATION"),
    { huxSettingsDefaultsRules::rule(62, "CC|cranio-caudal"),
      huxSettingsDefaultsRules::rule(65, "1.2.840.10008.5.1.4.1.1.1.2") },
    2, 0, 1, QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule mloForPresentationDisplayDefault(
    QStringLiteral("MLO FOR PRESENTATION"),
    { huxSettingsDefaultsRules::rule(62, "MLO|medio-lateral oblique"),
      huxSettingsDefaultsRules::rule(65, "1.2.840.10008.5.1.4.1.1.1.2") },
    2, 0, 1, QStringLiteral(""), huxWindowingPreset(), { 1, 0 }, -1);
const huxHangingProtocolDisplayModule ccForProcessingDisplayDefault(
    QStringLiteral("CC FOR PROCESSING"),
    { huxSettingsDefaultsRules::rule(62, "CC|cranio-caudal"),
      huxSettingsDefaultsRules::rule(65, "1.2.840.10008.5.1.4.1.1.1.2.1") },
    2, 0, 1, QStringLiteral(""), huxWindowingPreset(), { 0, 0 }, -1);
const huxHangingProtocolDisplayModule mloForProcessingDisplayDefault(
    QStringLiteral("MLO FOR PROCESSING"),
    { huxSettingsDefaultsRules::rule(62, "MLO|medio-lateral oblique"),
      huxSettingsDefaultsRules::rule(65, "1.2.840.10008.5.1.4.1.1.1.2.1") },
    2, 0, 1, QStringLiteral(""), huxWindowingPreset(), { 1, 0 }, -1);

const huxHangingProtocol mrStudyProtocolDefault(QStringLiteral("mrStudy"),
                                                QStringLiteral("MR Study"),
                                                { mrStudySelectionDefault },
                                                { mrStudyDisplayDefault }, { 2, 2 }, false, false);
const huxHangingProtocol ctStudyProtocolDefault(QStringLiteral("ctStudy"),
                                                QStringLiteral("CT Study"),
                                                { ctStudySelectionDefault },
                                                { ctStudyDisplayDefault }, { 1, 1 }, false, false);
const huxHangingProtocol rxStudyProtocolDefault(QStringLiteral("rxStudy"),
                                                QStringLiteral("RX Study"),
                                                { rxStudySelectionDefault },
                                                { rxStudyDisplayDefault }, { 0, 0 }, false, false);
const huxHangingProtocol allStudyProtocolDefault(QStringLiteral("allStudy"),
                                                 QStringLiteral("ALL Study"),
                                                 { allStudySelectionDefault },
                                                 { allStudyDisplayDefault }, { 1, 1 }, false,
                                                 false);
const huxHangingProtocol
    mgStudyTomoProtocolDefault(QStringLiteral("mgStudyTomo"),
                               QStringLiteral("MG Tomosythesis Study"), { mgStudySelectionDefault },
                               { ccTomosynthesisDisplayDefault, mloTomosynthesisDisplayDefault },
                               { 2, 1 }, false, false);
const huxHangingProtocol mgStudyForPresProtocolDefault(
    QStringLiteral("mgStudyForPres"), QStringLiteral("MG Study for Presentation"),
    { mgStudySelectionDefault },
    { ccForPresentationDisplayDefault, mloForPresentationDisplayDefault }, { 2, 1 }, false, false);
const huxHangingProtocol mgStudyForProcProtocolDefault(
    QStringLiteral("mgStudyForProc"), QStringLiteral("MG Study for Processing"),
    { mgStudySelectionDefault }, { ccForProcessingDisplayDefault, mloForProcessingDisplayDefault },
    { 2, 1 }, false, false);

// ---- saved patient queries

const QList<huxPatientCustomQuery> cloudQueriesDefault = {
    { QStringLiteral("My Cloud"), QString(), -1, 0, huxPatientCustomQuery::CloudSource, {}, {} },
    { QStringLiteral("Shared With Me"),
      QString(),
      -1,
      0,
      huxPatientCustomQuery::CloudSource,
      {},
      {} },
    { QStringLiteral("Shared By Me"),
      QString(),
      -1,
      0,
      huxPatientCustomQuery::CloudSource,
      {},
      {} },
};
const QList<huxPatientCustomQuery> mediaQueriesDefault = {
    { QStringLiteral("Imported from CD"),
      QString(),
      -1,
      0,
      huxPatientCustomQuery::MediaSource,
      {},
      {} },
};
const QList<huxPatientCustomQuery> localQueriesDefault = {
    { QStringLiteral("Local Data"), QString(), -1, 0, huxPatientCustomQuery::LocalSource, {}, {} },
};
const QList<huxPatientCustomQuery> allSourcesQueriesDefault =
    cloudQueriesDefault + mediaQueriesDefault + localQueriesDefault;
const QList<huxPatientCustomQuery> dateQueriesDefault = {
    { QStringLiteral("Today CT"),
      QStringLiteral("CT"),
      0,
      1,
      huxPatientCustomQuery::DefaultSource,
      {},
      {} },
    { QStringLiteral("Today MR"),
      QStringLiteral("MR"),
      0,
      1,
      huxPatientCustomQuery::DefaultSource,
      {},
      {} },
    { QStringLiteral("Today CR"),
      QStringLiteral("CR|DX|MG|XA"),
      0,
      1,
      huxPatientCustomQuery::DefaultSource,
      {},
      {} },
    { QStringLiteral("Today MG"),
      QStringLiteral("MG"),
      0,
      1,
      huxPatientCustomQuery::DefaultSource,
      {},
      {} },
    { QStringLiteral("Today PT"),
      QStringLiteral("PT|NM"),
      0,
      1,
      huxPatientCustomQuery::DefaultSource,
      {},
      {} },
    { QStringLiteral("Today"), QString(), 0, 1, huxPatientCustomQuery::DefaultSource, {}, {} },
    { QStringLiteral("Yesterday"), QString(), 1, 1, huxPatientCustomQuery::DefaultSource, {}, {} },
    { QStringLiteral("Last Week"), QString(), 0, 7, huxPatientCustomQuery::DefaultSource, {}, {} },
};

// ---- texts

// viewer database, client account (password: huxSettings::Database::viewerClientPassword)
const QString viewerDatabaseHostDefault = QStringLiteral("localhost");
const QString viewerDatabaseUserDefault = QStringLiteral("kelvo_client");
const QString viewerDatabaseNameDefault = QStringLiteral("kelvoDb");
const QString viewerDatabaseDriverDefault = QStringLiteral("sqlite");
const QString viewerDatabaseOptionsDefault = QStringLiteral("");
const QString viewerDatabasePortDefault = QStringLiteral("");
const QString viewerDatabaseDriveDefault = QStringLiteral("D");
// patient demographics (password: huxSettings::Database::patientDemographicsPassword)
const QString patientDemographicsAddressDefault = QStringLiteral("http://127.0.0.1");
const QString patientDemographicsHostDefault = QStringLiteral("localhost");
const QString patientDemographicsUserDefault = QStringLiteral("pat_demo_consumer");
const QString patientDemographicsDatabaseDefault = QStringLiteral("patientDemographicsDb");
const QString patientDemographicsSystemDefault = QStringLiteral("MIRDLE");
// colour maps
const QString blackAndWhiteColorMapDefault = QStringLiteral("Black & White");
const QString rainbowColorMapDefault = QStringLiteral("Rainbow");
const QString musclesAndBonesColorMapDefault = QStringLiteral("Muscles & Bones");
const QString fusionColorMapDefault = rainbowColorMapDefault;
// directory (LDAP)
const QString ldapSearchBaseDefault = QStringLiteral("DC=hospital,DC=example");
const QString ldapLoginAttributeDefault = QStringLiteral("sAMAccountName");
const QString ldapUsersContainerDefault = QStringLiteral("CN=Users,DC=hospital,DC=example");
// cloud service
const QString cloudServiceAddressDefault = QStringLiteral("https://cloud.velquist.example");
const QString cloudStorageAddressDefault = QStringLiteral("https://cloud.velquist.example");
const QString cloudIntegrationServiceAddressDefault =
    QStringLiteral("https://integration.cloud.velquist.example");
const QString cloudIntegrationStorageAddressDefault =
    QStringLiteral("https://integration.cloud.velquist.example");
// local web endpoints
const QString localWebServiceAddressDefault = QStringLiteral("http://localhost:3000");
const QString localNotificationAddressDefault = QStringLiteral("http://localhost:7143");
// DICOM node
const QString dicomAeTitleDefault = QStringLiteral("VISTERAL");
const QString dicomPortDefault = QStringLiteral("9999");
// modes and step lists
const QString singleModeDefault = QStringLiteral("Single");
const QString multiModeDefault = QStringLiteral("Multi");
const QString reportModeDefault = singleModeDefault;
const QString zoomStepsDefault = QStringLiteral("0, 1, 50, 2, 100, 5, 200, 10");
const QString slicingStepsDefault = QStringLiteral("0, 1, 200, 2, 400, 5");
// colour maps of the views
const QString viewColorMapDefault = blackAndWhiteColorMapDefault;
const QString mipColorMapDefault = blackAndWhiteColorMapDefault;
const QString volumeColorMapDefault = rainbowColorMapDefault;
const QString petBaseColorMapDefault = blackAndWhiteColorMapDefault;
const QString petOverlayColorMapDefault = rainbowColorMapDefault;
// other texts
const QString renderingDeviceDefault = QStringLiteral("CPU");
const QString ipcHostDefault = QStringLiteral("127.0.0.1");
const QString ipcVeltapTouchControllerDefault = QStringLiteral("ipcVeltapTouchController");
const QString startupWorkflowDefault = QString();
// viewer server database (password: huxSettings::Database::viewerServerPassword)
const QString viewerServerDatabaseHostDefault = QStringLiteral("localhost");
const QString viewerServerDatabaseUserDefault = QStringLiteral("kelvo");
// site database
const QString siteDatabaseServiceDefault = QStringLiteral("SITEDB");
const QString siteDatabasePortDefault = QStringLiteral("1521");
const QString siteDatabaseUserDefault = QStringLiteral("velquist");
const QString siteDatabasePasswordDefault = QStringLiteral(""); // empty: set by the site
const QString siteDatabaseNameDefault = QStringLiteral("SITE");
// PACS node
const QString pacsAeTitleDefault = QStringLiteral("CONQUESTSRV1");
const QString pacsHostDefault = QStringLiteral("pacs");
const QString pacsPortDefault = QStringLiteral("5678");
// cloud accounts database (password: huxSettings::Cloud::accountsDatabasePassword)
const QString cloudAccountsDatabaseHostDefault = QStringLiteral("localhost");
const QString cloudAccountsDatabaseUserDefault = QStringLiteral("cloud_account_user");
const QString cloudAccountsDatabaseNameDefault = QStringLiteral("accountsDb");

// ---- other values

const QColor touchlessInteractiveColorDefault = QColor(70, 130, 180);
const QColor touchlessColorDefault = QColor(0, 0, 0);
const QSize mainWindowSizeDefault = QSize(1000, 700);
const QStringList supportAddressesDefault = { QStringLiteral("support@velquist.com") };
const QVariant lastPatientDefault = QVariant();
const QVariant lastStudyDefault = QVariant();
const QVariant lastSeriesDefault = QVariant();
const QVariant lastLayoutDefault = QVariant();
const QVariant lastPresetDefault = QVariant();
const QStringList losslessTransferSyntaxesDefault = {
    QStringLiteral(
        "JPEG Lossless, Non-hierarchical, 1st Order Prediction"), // 1.2.840.10008.1.2.4.70
    QStringLiteral("JPEG Lossless, Non-hierarchical, Process 14"), // 1.2.840.10008.1.2.4.57
    QStringLiteral("JPEG-LS Lossless"), // 1.2.840.10008.1.2.4.80
};
const QTime prefetchingStartDefault = QTime(0, 15);
const QTime prefetchingEndDefault = QTime(7, 0);
const QList<bool> workingDaysDefault = { true, true, true, true, true, false, false };
const QStringList modalitiesDefault = { QStringLiteral("MR"), QStringLiteral("CT"),
                                        QStringLiteral("PT"), QStringLiteral("CR"),
                                        QStringLiteral("DX"), QStringLiteral("MG"),
                                        QStringLiteral("NM"), QStringLiteral("RG"),
                                        QStringLiteral("XA") };
