// Every resource-path constant names a file of the registered trees.

#include "huxResourcePaths.h"
#include "huxResources.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <QtTest>

namespace {

struct Constant
{
    const char *name;
    QString value;
};
#define CONSTANT(name)                                                                             \
    Constant                                                                                       \
    {                                                                                              \
#name, name                                                                                \
    }

const QVector<Constant> qmlDocuments = {
    CONSTANT(commonLoadingIndicatorQml),
    CONSTANT(commonTouchKeyboardQml),
    CONSTANT(workstationPatientBrowserQml),
    CONSTANT(workstationPatientSearchQml),
    CONSTANT(workstationPatientDataBrowserQml),
    CONSTANT(workstationDataBrowserQml),
    CONSTANT(workstationStudiesFiltersQml),
    CONSTANT(workstationPacsNodeListQml),
    CONSTANT(workstationDatabaseNavigatorQml),
    CONSTANT(workstationTagViewWidgetQml),
    CONSTANT(workstationAnnotationToolboxQml),
    CONSTANT(workstationJobManagerToolboxQml),
    CONSTANT(workstationMeshToolboxQml),
    CONSTANT(workstationContainerHeaderQml),
    CONSTANT(workstationSeriesListItemQml),
    CONSTANT(workstationPatientSessionToolboxQml),
    CONSTANT(workstationMipSliderQml),
    CONSTANT(workstationFuseDialogQml),
    CONSTANT(workstationUserLoginWidgetQml),
    CONSTANT(touchPatientBrowserQml),
    CONSTANT(touchAllSeriesViewQml),
    CONSTANT(touchQueryToolbarQml),
    CONSTANT(touchlessTouchlessMenuQml),
    CONSTANT(touchlessViewBorderQml),
    CONSTANT(touchlessOrientationAnnotationsItemQml),
    CONSTANT(touchlessHandOpenPoseDetectionItemQml),
    CONSTANT(touchlessPatientDataNavigatorQml),
    CONSTANT(veltaptouchInteractionIndicatorQml),
};

const QVector<Constant> imageUrls = {
    CONSTANT(fetchArrowImage),
    CONSTANT(visteralInterface28Image),
    CONSTANT(touchlessIcons02Image),
    CONSTANT(touchlessIcons03Image),
    CONSTANT(touchlessIcons22Image),
    CONSTANT(touchlessIcons04Image),
    CONSTANT(touchlessIcons05Image),
    CONSTANT(touchlessIcons06Image),
    CONSTANT(touchlessIcons12Image),
    CONSTANT(touchlessIcons13Image),
    CONSTANT(touchlessIcons14Image),
    CONSTANT(touchlessIcons15Image),
    CONSTANT(touchlessIcons16Image),
    CONSTANT(touchlessIcons17Image),
    CONSTANT(touchlessIcons18Image),
    CONSTANT(touchlessIcons19Image),
    CONSTANT(touchlessIcons20Image),
    CONSTANT(touchlessIcons21Image),
    CONSTANT(touchlessIcons24Image),
    CONSTANT(touchlessIcons25Image),
    CONSTANT(touchlessIcons26Image),
    CONSTANT(touchlessIconsRightHandImage),
    CONSTANT(touchlessIconsLeftHandImage),
    CONSTANT(touchInterface20Image),
    CONSTANT(touchInterface19Image),
    CONSTANT(kELVO05Image),
    CONSTANT(kELVO16Image),
    CONSTANT(kELVO07Image),
    CONSTANT(kELVO06Image),
    CONSTANT(kELVO08Image),
    CONSTANT(workstation207Image),
    CONSTANT(workstation207BisImage),
    CONSTANT(workstationResetImage),
    CONSTANT(kELVO09Image),
    CONSTANT(kELVO10Image),
    CONSTANT(kELVO13Image),
    CONSTANT(kELVO17Image),
};

const QVector<Constant> pointerIcons = {
    CONSTANT(mouse01Icon),
    CONSTANT(mouse02Icon),
    CONSTANT(mouse04Icon),
    CONSTANT(mouse03Icon),
    CONSTANT(visteralIconsCtrlMouseLeftIcon),
    CONSTANT(mouse05Icon),
    CONSTANT(icons217Icon),
    CONSTANT(icons218Icon),
    CONSTANT(icons219Icon),
};

const QVector<Constant> toolIcons = {
    CONSTANT(workstationAdminToolIcon),
    CONSTANT(workstationAnnotationAngleToolIcon),
    CONSTANT(workstationAnnotationArrowToolIcon),
    CONSTANT(tool01ToolIcon),
    CONSTANT(tool03ToolIcon),
    CONSTANT(workstationAnnotationEllipseToolIcon),
    CONSTANT(workstationAnnotationBoundingBox1ToolIcon),
    CONSTANT(workstationEyeToolIcon),
    CONSTANT(workstationFavoriteToolIcon),
    CONSTANT(aiToolIcon),
    CONSTANT(workstationAnnotationMeasureToolIcon),
    CONSTANT(workstationAnnotationPointToolIcon),
    CONSTANT(workstationAnnotationTextToolIcon),
    CONSTANT(workstationBrowserToolIcon),
    CONSTANT(workstationCancelToolIcon),
    CONSTANT(workstationRegisterAutoToolIcon),
    CONSTANT(workstationRegisterManualToolIcon),
    CONSTANT(workstationConfigNmToolIcon),
    CONSTANT(workstationConfigOrientationCorrectionToolIcon),
    CONSTANT(workstationControlPanningToolIcon),
    CONSTANT(workstationControlRotatingToolIcon),
    CONSTANT(tool05ToolIcon),
    CONSTANT(workstationControlSlicingToolIcon),
    CONSTANT(workstationControlSlicingLinkedToolIcon),
    CONSTANT(workstationControlSlicingAutoToolIcon),
    CONSTANT(workstationControlSlicingAutoLinkedToolIcon),
    CONSTANT(workstationControlSlicingManualToolIcon),
    CONSTANT(workstationControlSlicingManualLinkedToolIcon),
    CONSTANT(linkToolIcon),
    CONSTANT(linkAutoToolIcon),
    CONSTANT(linkManualToolIcon),
    CONSTANT(linkNoneToolIcon),
    CONSTANT(syncDisabledToolIcon),
    CONSTANT(syncEnabledToolIcon),
    CONSTANT(workstationControlPoiToolIcon),
    CONSTANT(workstationControlPoiLinkedToolIcon),
    CONSTANT(workstationControlWindowingToolIcon),
    CONSTANT(workstationControlWindowingLinkedToolIcon),
    CONSTANT(workstationControlZoomingToolIcon),
    CONSTANT(workstationControlZoomingLinkedToolIcon),
    CONSTANT(workstationControlLinesToolIcon),
    CONSTANT(workstationControlLinesLinkedToolIcon),
    CONSTANT(workstationInverseToolIcon),
    CONSTANT(workstationMoveToolIcon),
    CONSTANT(workstationQuitToolIcon),
    CONSTANT(workstationReformat3dToolIcon),
    CONSTANT(workstationReformatAxialToolIcon),
    CONSTANT(workstationReformatCoronalToolIcon),
    CONSTANT(workstationReformatObliqueToolIcon),
    CONSTANT(workstationReformatSagittalToolIcon),
    CONSTANT(workstationMipToolIcon),
    CONSTANT(workstationMipOffToolIcon),
    CONSTANT(workstationMipMinToolIcon),
    CONSTANT(workstationMipMaxToolIcon),
    CONSTANT(workstationMipMeanToolIcon),
    CONSTANT(workstationRegisterToolIcon),
    CONSTANT(workstationResetToolIcon),
    CONSTANT(workstationSaveToolIcon),
    CONSTANT(workstationVeltaptouchToolIcon),
    CONSTANT(workstationSourceFsToolIcon),
    CONSTANT(workstationSourceMediaToolIcon),
    CONSTANT(workstationSourcePacsToolIcon),
    CONSTANT(workstationTagToolIcon),
    CONSTANT(workstationTrashToolIcon),
    CONSTANT(workstationViewerToolIcon),
    CONSTANT(workstationVisibilityAnnotationToolIcon),
    CONSTANT(workstationVisibilityInfoToolIcon),
    CONSTANT(workstationVisibilityReferenceToolIcon),
    CONSTANT(centerToolIcon),
    CONSTANT(probeToolIcon),
    CONSTANT(workstationMouseToolIcon),
};

const QVector<Constant> splashScreensLogosAndPages = {
    CONSTANT(splashscreen01Pixmap),          CONSTANT(logoLowRez06Pixmap),
    CONSTANT(splashscreenCohaltPixmap),      CONSTANT(splashscreenVelquist04Pixmap),
    CONSTANT(splashscreenVelquist02Pixmap),  CONSTANT(telvoraLogoBackground04Pixmap),
    CONSTANT(telvoraLogoBackground02Pixmap), CONSTANT(telvoraLogoBackground04Url),
    CONSTANT(telvoraLogoBackground02Url),    CONSTANT(splashscreenVelquist06Pixmap),
    CONSTANT(splashscreenVelquist05Pixmap),  CONSTANT(telvoraLogoBackground06Pixmap),
    CONSTANT(telvoraLogoBackground05Pixmap), CONSTANT(telvoraLogoBackground06Url),
    CONSTANT(telvoraLogoBackground05Url),    CONSTANT(splashScreenPixmap),
    CONSTANT(splashscreenVelquist01Pixmap),  CONSTANT(telvoraLogoBackground03Pixmap),
    CONSTANT(telvoraLogoBackground01Pixmap), CONSTANT(telvoraLogoBackground03Url),
    CONSTANT(telvoraLogoBackground01Url),    CONSTANT(loginDialogErrorPage),
    CONSTANT(loginDialogStyleSheet),
};

const QList<int> toolIconSizes = { 32, 45, 60, 70 };

// the two documents that the QML tree does not hold
const QStringList unheldDocuments = { workstationDataBrowserQml, workstationDatabaseNavigatorQml };

// the file path of a constant written as a URL, a rooted or a relative path
QString filePath(const QString &constant)
{
    if (constant.startsWith(QLatin1String("qrc:")))
        return QLatin1Char(':') + QUrl(constant).path();
    return constant;
}

QString toolIconPath(int size, const QString &name)
{
    return QStringLiteral(":/pixmapsWbq/%1/%2").arg(size).arg(name);
}

} // namespace

class tst_huxResourcePaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesAResource_data();
    void namesAResource();
    void toolIconExistsInEverySize_data();
    void toolIconExistsInEverySize();
    void relativePathLoadsTheRootedFile();
    void resetIconIsItsOwnPicture();
};

void tst_huxResourcePaths::initTestCase()
{
    huxResources::initialize();
}

void tst_huxResourcePaths::namesAResource_data()
{
    QTest::addColumn<QString>("constant");
    for (const QVector<Constant> *family :
         { &qmlDocuments, &imageUrls, &pointerIcons, &splashScreensLogosAndPages }) {
        for (const Constant &c : *family)
            QTest::newRow(c.name) << c.value;
    }
}

void tst_huxResourcePaths::namesAResource()
{
    QFETCH(QString, constant);
    const QString path = filePath(constant);
    QVERIFY2(path.startsWith(QLatin1Char(':')), qPrintable(constant));
    if (unheldDocuments.contains(constant)) {
        QVERIFY2(!QFile::exists(path), qPrintable(path));
        return;
    }
    QVERIFY2(QFile::exists(path), qPrintable(path));
}

void tst_huxResourcePaths::toolIconExistsInEverySize_data()
{
    QTest::addColumn<QString>("name");
    for (const Constant &c : toolIcons)
        QTest::newRow(c.name) << c.value;
}

void tst_huxResourcePaths::toolIconExistsInEverySize()
{
    QFETCH(QString, name);
    for (int size : toolIconSizes) {
        const QString path = toolIconPath(size, name);
        QImageReader reader(path);
        QVERIFY2(reader.canRead(), qPrintable(path));
        QCOMPARE(reader.size(), QSize(size, size));
    }
}

void tst_huxResourcePaths::relativePathLoadsTheRootedFile()
{
    QVERIFY(!splashScreenPixmap.startsWith(QLatin1String(":/")));
    const QImage relative(splashScreenPixmap);
    QVERIFY(!relative.isNull());
    QCOMPARE(relative, QImage(QStringLiteral(":/pixmapsVstl/splashscreen_Velquist-03.png")));
}

void tst_huxResourcePaths::resetIconIsItsOwnPicture()
{
    QCOMPARE(QImageReader(filePath(workstationResetImage)).size(), QSize(100, 100));
    QCOMPARE(QImageReader(toolIconPath(70, workstationResetToolIcon)).size(), QSize(70, 70));
}

QTEST_GUILESS_MAIN(tst_huxResourcePaths)
#include "tst_huxResourcePaths.moc"
