// The workstation's default settings: the hanging protocols hold copies of
// their modules, the rule patterns select what they name, and the passwords
// and keys are settings without a built-in value, whose values are never logged.

#include "huxSettingsDefaults.h"
#include "huxSettingsManager.h"
#include "huxSettingsSections.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(huxHangingProtocol)
Q_DECLARE_METATYPE(huxHangingProtocolSelectionModule)
Q_DECLARE_METATYPE(huxHangingProtocolDisplayModule)
Q_DECLARE_METATYPE(const huxSettings::Setting *)

namespace {

QStringList names(const QList<huxPatientCustomQuery> &queries)
{
    QStringList list;
    for (const huxPatientCustomQuery &query : queries)
        list << query.name();
    return list;
}

} // namespace

class tst_huxSettingsDefaults : public QObject
{
    Q_OBJECT

private slots:
    void protocolsHoldTheirModules_data();
    void protocolsHoldTheirModules();
    void rulesSelect_data();
    void rulesSelect();
    void mrAxialModulesDifferOnlyInTheirCells();
    void allSourcesJoinTheSourceLists();
    void secretsAreSettingsNeverLogged_data();
    void secretsAreSettingsNeverLogged();
    void flagTextsAreWhatTheFileHolds_data();
    void flagTextsAreWhatTheFileHolds();
};

void tst_huxSettingsDefaults::protocolsHoldTheirModules_data()
{
    QTest::addColumn<huxHangingProtocol>("protocol");
    QTest::addColumn<huxHangingProtocolSelectionModule>("selection");
    QTest::addColumn<QList<huxHangingProtocolDisplayModule>>("displays");
    QTest::newRow("ctSeries") << ctSeriesProtocolDefault << ctSeriesSelectionDefault
                              << QList<huxHangingProtocolDisplayModule> { ctCoronalDisplayDefault,
                                                                          ctSagittalDisplayDefault,
                                                                          ctAxialDisplayDefault,
                                                                          ct3dDisplayDefault };
    QTest::newRow("segSeries") << segSeriesProtocolDefault << segSeriesSelectionDefault
                               << QList<huxHangingProtocolDisplayModule> {
                                      segCoronalDisplayDefault, segSagittalDisplayDefault,
                                      segAxialDisplayDefault, seg3dDisplayDefault
                                  };
    QTest::newRow("mgSeries") << mgSeriesProtocolDefault << mgSeriesSelectionDefault
                              << QList<huxHangingProtocolDisplayModule> { leftMgDisplayDefault,
                                                                          rightMgDisplayDefault };
    QTest::newRow("allButCtAndSegSeries")
        << allButCtAndSegSeriesProtocolDefault << allButCtAndSegSeriesSelectionDefault
        << QList<huxHangingProtocolDisplayModule> { mrCoronalDisplayDefault,
                                                    mrSagittalDisplayDefault, mrAxialDisplayDefault,
                                                    mrAxialSecondDisplayDefault };
    QTest::newRow("mrStudy") << mrStudyProtocolDefault << mrStudySelectionDefault
                             << QList<huxHangingProtocolDisplayModule> { mrStudyDisplayDefault };
    QTest::newRow("ctStudy") << ctStudyProtocolDefault << ctStudySelectionDefault
                             << QList<huxHangingProtocolDisplayModule> { ctStudyDisplayDefault };
    QTest::newRow("rxStudy") << rxStudyProtocolDefault << rxStudySelectionDefault
                             << QList<huxHangingProtocolDisplayModule> { rxStudyDisplayDefault };
    QTest::newRow("allStudy") << allStudyProtocolDefault << allStudySelectionDefault
                              << QList<huxHangingProtocolDisplayModule> { allStudyDisplayDefault };
    QTest::newRow("mgStudyTomo") << mgStudyTomoProtocolDefault << mgStudySelectionDefault
                                 << QList<huxHangingProtocolDisplayModule> {
                                        ccTomosynthesisDisplayDefault,
                                        mloTomosynthesisDisplayDefault
                                    };
    QTest::newRow("mgStudyForPres")
        << mgStudyForPresProtocolDefault << mgStudySelectionDefault
        << QList<huxHangingProtocolDisplayModule> { ccForPresentationDisplayDefault,
                                                    mloForPresentationDisplayDefault };
    QTest::newRow("mgStudyForProc")
        << mgStudyForProcProtocolDefault << mgStudySelectionDefault
        << QList<huxHangingProtocolDisplayModule> { ccForProcessingDisplayDefault,
                                                    mloForProcessingDisplayDefault };
}

// built after its modules, a protocol holds them field for field
void tst_huxSettingsDefaults::protocolsHoldTheirModules()
{
    QFETCH(huxHangingProtocol, protocol);
    QFETCH(huxHangingProtocolSelectionModule, selection);
    QFETCH(QList<huxHangingProtocolDisplayModule>, displays);
    QCOMPARE(protocol.identifier(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(protocol.selectionModules().size(), 1);
    QVERIFY(!selection.rules().isEmpty());
    QVERIFY(protocol.selectionModules().first() == selection);
    QCOMPARE(protocol.displayModules().size(), displays.size());
    for (int i = 0; i < displays.size(); ++i) {
        QVERIFY(!protocol.displayModules().at(i).isNull());
        QVERIFY2(protocol.displayModules().at(i) == displays.at(i),
                 qPrintable(displays.at(i).name()));
    }
}

void tst_huxSettingsDefaults::rulesSelect_data()
{
    QTest::addColumn<QRegExp>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("selected");
    const QRegExp allButCtSegMg = allButCtAndSegSeriesSelectionDefault.rules().at(0).second;
    const QRegExp displayable = allButCtAndSegSeriesSelectionDefault.rules().at(1).second;
    const QRegExp otherStudies = allStudySelectionDefault.rules().at(0).second;
    QTest::newRow("S4 OT") << allButCtSegMg << "OT" << true;
    QTest::newRow("S4 CT") << allButCtSegMg << "CT" << false;
    QTest::newRow("S4 SEG") << allButCtSegMg << "SEG" << false;
    QTest::newRow("S4 MG inside") << allButCtSegMg << "XMGX" << false;
    QTest::newRow("S4 lower case ct") << allButCtSegMg << "ct" << true;
    QTest::newRow("S9 PT") << otherStudies << "PT" << true;
    QTest::newRow("S9 MR") << otherStudies << "MR" << false;
    QTest::newRow("S9 in a list") << otherStudies << "PT\\NM" << false;
    QTest::newRow("true") << displayable << "true" << true;
    QTest::newRow("True") << displayable << "True" << false;
    QTest::newRow("true and more") << displayable << "true " << false;
}

void tst_huxSettingsDefaults::rulesSelect()
{
    QFETCH(QRegExp, pattern);
    QFETCH(QString, value);
    QFETCH(bool, selected);
    QCOMPARE(pattern.indexIn(value) != -1, selected);
}

void tst_huxSettingsDefaults::mrAxialModulesDifferOnlyInTheirCells()
{
    const huxHangingProtocolDisplayModule &first = mrAxialDisplayDefault;
    const huxHangingProtocolDisplayModule &second = mrAxialSecondDisplayDefault;
    QCOMPARE(first.name(), QStringLiteral("MR Axial"));
    QVERIFY(first.cell() != second.cell());
    const huxHangingProtocolDisplayModule moved(
        second.name(), second.rules(), second.parameters()[0], second.parameters()[1],
        second.parameters()[2], second.view(), second.preset(), first.cell(),
        second.finalParameter());
    QVERIFY(moved == first);
}

void tst_huxSettingsDefaults::allSourcesJoinTheSourceLists()
{
    QCOMPARE(names(allSourcesQueriesDefault),
             QStringList({ "My Cloud", "Shared With Me", "Shared By Me", "Imported from CD",
                           "Local Data" }));
    QCOMPARE(allSourcesQueriesDefault.at(3).source(), huxPatientCustomQuery::MediaSource);
}

void tst_huxSettingsDefaults::secretsAreSettingsNeverLogged_data()
{
    QTest::addColumn<const huxSettings::Setting *>("setting");
    QTest::newRow("viewer client") << &huxSettings::Database::viewerClientPassword;
    QTest::newRow("demographics") << &huxSettings::Database::patientDemographicsPassword;
    QTest::newRow("viewer server") << &huxSettings::Database::viewerServerPassword;
    QTest::newRow("cloud accounts") << &huxSettings::Cloud::accountsDatabasePassword;
    QTest::newRow("key") << &huxSettings::Rest::webServiceKey;
    QTest::newRow("second key") << &huxSettings::Rest::webServiceSecondKey;
    QTest::newRow("third key") << &huxSettings::Rest::webServiceThirdKey;
}

// No password or key is built in: each is empty until a site sets its own,
// and a refused write names the setting, not the value.
void tst_huxSettingsDefaults::secretsAreSettingsNeverLogged()
{
    QFETCH(const huxSettings::Setting *, setting);
    QTemporaryDir dir;
    huxSettingsManager store(dir.filePath(QStringLiteral("user.ini")));
    QCOMPARE(setting->defaultValue(), QVariant(QString()));
    QCOMPARE(store.valueAsString(*setting), QString());
    QVERIFY(store.setValue(*setting, QStringLiteral("site-secret-1")));
    QCOMPARE(store.valueAsString(*setting), QStringLiteral("site-secret-1"));

    // the warning names the setting and holds none of the values
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^(?!.*site-secret-[12]).*%1")
                                                .arg(QRegularExpression::escape(setting->key()))));
    store.setTargetLevel(huxSettings::Setting::SystemLevel);
    QVERIFY(!store.setValue(*setting, QStringLiteral("site-secret-2")));
}

void tst_huxSettingsDefaults::flagTextsAreWhatTheFileHolds_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QVariant>("text");
    QTest::newRow("false") << false << falseVariant;
    QTest::newRow("true") << true << trueVariant;
}

// a flag stored by one store reads back in another as the constant's text
void tst_huxSettingsDefaults::flagTextsAreWhatTheFileHolds()
{
    QFETCH(bool, flag);
    QFETCH(QVariant, text);
    QCOMPARE(text.userType(), int(QMetaType::QString));
    QCOMPARE(text.toBool(), flag);
    const huxSettings::Setting untyped(telvoraSectionName, QStringLiteral("flag"));
    const huxSettings::Setting textDefault(telvoraSectionName, QStringLiteral("textFlag"),
                                           flag ? falseVariant : trueVariant);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("user.ini"));
    {
        huxSettingsManager writer(file);
        QVERIFY(writer.setValue(untyped, flag));
        QVERIFY(writer.setValue(textDefault, flag));
    }
    huxSettingsManager reader(file);
    QCOMPARE(reader.value(untyped), text);
    QCOMPARE(reader.value(textDefault), text);
}

QTEST_GUILESS_MAIN(tst_huxSettingsDefaults)
#include "tst_huxSettingsDefaults.moc"
