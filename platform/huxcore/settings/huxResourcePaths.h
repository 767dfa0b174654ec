#pragma once

// Paths of the suite's compiled resources (the resource library huxRsc).
// They resolve only in a process that registered the resource trees;
// elsewhere loading them gives an empty result. Each library that includes
// this header holds its own copy (namespace-scope const objects have
// internal linkage), built when the library is loaded.
//
// Three forms name the same resource: a URL "qrc:/folder/file" (for QML and
// QUrl users), a path ":/folder/file", and ":folder/file", which the
// resource system resolves from the root of the registered trees.
//
// Two documents are named although the QML tree does not hold them:
// workstationDataBrowserQml and workstationDatabaseNavigatorQml. A component
// created from them reports a load error and shows nothing.

#include <QString>

// QML documents, as URLs
const QString commonLoadingIndicatorQml = QStringLiteral("qrc:/qml/common/LoadingIndicator.qml");
const QString commonTouchKeyboardQml = QStringLiteral("qrc:/qml/common/TouchKeyboard.qml");
const QString workstationPatientBrowserQml =
    QStringLiteral("qrc:/qml/workstation/widgets/PatientBrowser.qml");
const QString workstationPatientSearchQml =
    QStringLiteral("qrc:/qml/workstation/widgets/PatientSearch.qml");
const QString workstationPatientDataBrowserQml =
    QStringLiteral("qrc:/qml/workstation/widgets/PatientDataBrowser.qml");
const QString workstationDataBrowserQml =
    QStringLiteral("qrc:/qml/workstation/widgets/DataBrowser.qml");
const QString workstationStudiesFiltersQml =
    QStringLiteral("qrc:/qml/workstation/widgets/StudiesFilters.qml");
const QString workstationPacsNodeListQml =
    QStringLiteral("qrc:/qml/workstation/widgets/PacsNodeList.qml");
const QString workstationDatabaseNavigatorQml =
    QStringLiteral("qrc:/qml/workstation/widgets/DatabaseNavigator.qml");
const QString workstationTagViewWidgetQml =
    QStringLiteral("qrc:/qml/workstation/widgets/TagViewWidget.qml");
const QString workstationAnnotationToolboxQml =
    QStringLiteral("qrc:/qml/workstation/widgets/AnnotationToolbox.qml");
const QString workstationJobManagerToolboxQml =
    QStringLiteral("qrc:/qml/workstation/widgets/JobManagerToolbox.qml");
const QString workstationMeshToolboxQml =
    QStringLiteral("qrc:/qml/workstation/widgets/MeshToolbox.qml");
const QString workstationContainerHeaderQml =
    QStringLiteral("qrc:/qml/workstation/widgets/ContainerHeader.qml");
const QString workstationSeriesListItemQml =
    QStringLiteral("qrc:/qml/workstation/items/SeriesListItem.qml");
const QString workstationPatientSessionToolboxQml =
    QStringLiteral("qrc:/qml/workstation/widgets/PatientSessionToolbox.qml");
const QString workstationMipSliderQml = QStringLiteral("qrc:/qml/workstation/items/MipSlider.qml");
const QString workstationFuseDialogQml =
    QStringLiteral("qrc:/qml/workstation/items/FuseDialog.qml");
const QString workstationUserLoginWidgetQml =
    QStringLiteral("qrc:/qml/workstation/widgets/UserLoginWidget.qml");
const QString touchPatientBrowserQml = QStringLiteral("qrc:/qml/touch/widgets/PatientBrowser.qml");
const QString touchAllSeriesViewQml = QStringLiteral("qrc:/qml/touch/widgets/AllSeriesView.qml");
const QString touchQueryToolbarQml = QStringLiteral("qrc:/qml/touch/widgets/QueryToolbar.qml");
const QString touchlessTouchlessMenuQml =
    QStringLiteral("qrc:/qml/touchless/menus/TouchlessMenu.qml");
const QString touchlessViewBorderQml = QStringLiteral("qrc:/qml/touchless/items/ViewBorder.qml");
const QString touchlessOrientationAnnotationsItemQml =
    QStringLiteral("qrc:/qml/touchless/items/OrientationAnnotationsItem.qml");
const QString touchlessHandOpenPoseDetectionItemQml =
    QStringLiteral("qrc:/qml/touchless/items/HandOpenPoseDetectionItem.qml");
const QString touchlessPatientDataNavigatorQml =
    QStringLiteral("qrc:/qml/touchless/items/PatientDataNavigator.qml");
const QString veltaptouchInteractionIndicatorQml =
    QStringLiteral("qrc:/qml/veltaptouch/widgets/InteractionIndicator.qml");

// Pictures of the QML documents, as URLs
const QString fetchArrowImage = QStringLiteral("qrc:/pixmapsVstl/fetch-arrow.png");
const QString visteralInterface28Image = QStringLiteral("qrc:/iconsVstl/Visteral_interface-28.png");
const QString touchlessIcons02Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-02.png");
const QString touchlessIcons03Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-03.png");
const QString touchlessIcons22Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-22.png");
const QString touchlessIcons04Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-04.png");
const QString touchlessIcons05Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-05.png");
const QString touchlessIcons06Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-06.png");
const QString touchlessIcons12Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-12.png");
const QString touchlessIcons13Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-13.png");
const QString touchlessIcons14Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-14.png");
const QString touchlessIcons15Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-15.png");
const QString touchlessIcons16Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-16.png");
const QString touchlessIcons17Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-17.png");
const QString touchlessIcons18Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-18.png");
const QString touchlessIcons19Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-19.png");
const QString touchlessIcons20Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-20.png");
const QString touchlessIcons21Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-21.png");
const QString touchlessIcons24Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-24.png");
const QString touchlessIcons25Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-25.png");
const QString touchlessIcons26Image = QStringLiteral("qrc:/iconsVstl/Touchless_icons-26.png");
const QString touchlessIconsRightHandImage =
    QStringLiteral("qrc:/iconsVstl/Touchless_icons-rightHand.png");
const QString touchlessIconsLeftHandImage =
    QStringLiteral("qrc:/iconsVstl/Touchless_icons-leftHand.png");
const QString touchInterface20Image = QStringLiteral("qrc:/iconsVstl/Touch_interface-20.png");
const QString touchInterface19Image = QStringLiteral("qrc:/iconsVstl/Touch_interface-19.png");
const QString kELVO05Image = QStringLiteral("qrc:/iconsVstl/KELVO-05.png");
const QString kELVO16Image = QStringLiteral("qrc:/iconsVstl/KELVO-16.png");
const QString kELVO07Image = QStringLiteral("qrc:/iconsVstl/KELVO-07.png");
const QString kELVO06Image = QStringLiteral("qrc:/iconsVstl/KELVO-06.png");
const QString kELVO08Image = QStringLiteral("qrc:/iconsVstl/KELVO-08.png");
const QString workstation207Image = QStringLiteral("qrc:/iconsVstl/workstation2-07.png");
const QString workstation207BisImage = QStringLiteral("qrc:/iconsVstl/workstation2-07_bis.png");
const QString workstationResetImage = QStringLiteral("qrc:/iconsVstl/workstation_reset.png");
const QString kELVO09Image = QStringLiteral("qrc:/iconsVstl/KELVO-09.png");
const QString kELVO10Image = QStringLiteral("qrc:/iconsVstl/KELVO-10.png");
const QString kELVO13Image = QStringLiteral("qrc:/iconsVstl/KELVO-13.png");
const QString kELVO17Image = QStringLiteral("qrc:/iconsVstl/KELVO-17.png");

// Cursor and pointer icons
const QString mouse01Icon = QStringLiteral(":/iconsVstl/mouse-01.png");
const QString mouse02Icon = QStringLiteral(":/iconsVstl/mouse-02.png");
const QString mouse04Icon = QStringLiteral(":/iconsVstl/mouse-04.png");
const QString mouse03Icon = QStringLiteral(":/iconsVstl/mouse-03.png");
const QString visteralIconsCtrlMouseLeftIcon =
    QStringLiteral(":/iconsVstl/Visteral_icons-ctrl-mouse-left.png");
const QString mouse05Icon = QStringLiteral(":/iconsVstl/mouse-05.png");
const QString icons217Icon = QStringLiteral(":/iconsVstl/Icons2-17.png");
const QString icons218Icon = QStringLiteral(":/iconsVstl/Icons2-18.png");
const QString icons219Icon = QStringLiteral(":/iconsVstl/Icons2-19.png");

// Tool icons by file name. Each exists once in each size folder ":/pixmapsWbq/32",
// "/45", "/60" and "/70", drawn there at that many pixels square; the user of a
// name prefixes the folder of the size it wants.
const QString workstationAdminToolIcon = QStringLiteral("workstation_admin.png");
const QString workstationAnnotationAngleToolIcon =
    QStringLiteral("workstation_annotation-angle.png");
const QString workstationAnnotationArrowToolIcon =
    QStringLiteral("workstation_annotation-arrow.png");
const QString tool01ToolIcon = QStringLiteral("01.png");
const QString tool03ToolIcon = QStringLiteral("03.png");
const QString workstationAnnotationEllipseToolIcon =
    QStringLiteral("workstation_annotation-ellipse.png");
const QString workstationAnnotationBoundingBox1ToolIcon =
    QStringLiteral("workstation_annotation-bounding_box_1.png");
const QString workstationEyeToolIcon = QStringLiteral("workstation_eye.png");
const QString workstationFavoriteToolIcon = QStringLiteral("workstation_favorite.png");
const QString aiToolIcon = QStringLiteral("ai.png");
const QString workstationAnnotationMeasureToolIcon =
    QStringLiteral("workstation_annotation-measure.png");
const QString workstationAnnotationPointToolIcon =
    QStringLiteral("workstation_annotation-point.png");
const QString workstationAnnotationTextToolIcon = QStringLiteral("workstation_annotation-text.png");
const QString workstationBrowserToolIcon = QStringLiteral("workstation_browser.png");
const QString workstationCancelToolIcon = QStringLiteral("workstation_cancel.png");
const QString workstationRegisterAutoToolIcon = QStringLiteral("workstation_register_auto.png");
const QString workstationRegisterManualToolIcon = QStringLiteral("workstation_register_manual.png");
const QString workstationConfigNmToolIcon = QStringLiteral("workstation_config-nm.png");
const QString workstationConfigOrientationCorrectionToolIcon =
    QStringLiteral("workstation_config-orientation-correction.png");
const QString workstationControlPanningToolIcon = QStringLiteral("workstation_control-panning.png");
const QString workstationControlRotatingToolIcon =
    QStringLiteral("workstation_control-rotating.png");
const QString tool05ToolIcon = QStringLiteral("05.png");
const QString workstationControlSlicingToolIcon = QStringLiteral("workstation_control-slicing.png");
const QString workstationControlSlicingLinkedToolIcon =
    QStringLiteral("workstation_control-slicing-linked.png");
const QString workstationControlSlicingAutoToolIcon =
    QStringLiteral("workstation_control-slicing-auto.png");
const QString workstationControlSlicingAutoLinkedToolIcon =
    QStringLiteral("workstation_control-slicing-auto-linked.png");
const QString workstationControlSlicingManualToolIcon =
    QStringLiteral("workstation_control-slicing-manual.png");
const QString workstationControlSlicingManualLinkedToolIcon =
    QStringLiteral("workstation_control-slicing-manual-linked.png");
const QString linkToolIcon = QStringLiteral("link.png");
const QString linkAutoToolIcon = QStringLiteral("link_auto.png");
const QString linkManualToolIcon = QStringLiteral("link_manual.png");
const QString linkNoneToolIcon = QStringLiteral("link_none.png");
const QString syncDisabledToolIcon = QStringLiteral("sync_disabled.png");
const QString syncEnabledToolIcon = QStringLiteral("sync_enabled.png");
const QString workstationControlPoiToolIcon = QStringLiteral("workstation_control-poi.png");
const QString workstationControlPoiLinkedToolIcon =
    QStringLiteral("workstation_control-poi-linked.png");
const QString workstationControlWindowingToolIcon =
    QStringLiteral("workstation_control-windowing.png");
const QString workstationControlWindowingLinkedToolIcon =
    QStringLiteral("workstation_control-windowing-linked.png");
const QString workstationControlZoomingToolIcon = QStringLiteral("workstation_control-zooming.png");
const QString workstationControlZoomingLinkedToolIcon =
    QStringLiteral("workstation_control-zooming-linked.png");
const QString workstationControlLinesToolIcon = QStringLiteral("workstation_control-lines.png");
const QString workstationControlLinesLinkedToolIcon =
    QStringLiteral("workstation_control-lines-linked.png");
const QString workstationInverseToolIcon = QStringLiteral("workstation_inverse.png");
const QString workstationMoveToolIcon = QStringLiteral("workstation_move.png");
const QString workstationQuitToolIcon = QStringLiteral("workstation_quit.png");
const QString workstationReformat3dToolIcon = QStringLiteral("workstation_reformat-3d.png");
const QString workstationReformatAxialToolIcon = QStringLiteral("workstation_reformat-axial.png");
const QString workstationReformatCoronalToolIcon =
    QStringLiteral("workstation_reformat-coronal.png");
const QString workstationReformatObliqueToolIcon =
    QStringLiteral("workstation_reformat-oblique.png");
const QString workstationReformatSagittalToolIcon =
    QStringLiteral("workstation_reformat-sagittal.png");
const QString workstationMipToolIcon = QStringLiteral("workstation_mip.png");
const QString workstationMipOffToolIcon = QStringLiteral("workstation_mip_off.png");
const QString workstationMipMinToolIcon = QStringLiteral("workstation_mip_min.png");
const QString workstationMipMaxToolIcon = QStringLiteral("workstation_mip_max.png");
const QString workstationMipMeanToolIcon = QStringLiteral("workstation_mip_mean.png");
const QString workstationRegisterToolIcon = QStringLiteral("workstation_register.png");
const QString workstationResetToolIcon = QStringLiteral("workstation_reset.png");
const QString workstationSaveToolIcon = QStringLiteral("workstation_save.png");
const QString workstationVeltaptouchToolIcon = QStringLiteral("workstation_veltaptouch.png");
const QString workstationSourceFsToolIcon = QStringLiteral("workstation_source-fs.png");
const QString workstationSourceMediaToolIcon = QStringLiteral("workstation_source-media.png");
const QString workstationSourcePacsToolIcon = QStringLiteral("workstation_source-pacs.png");
const QString workstationTagToolIcon = QStringLiteral("workstation_tag.png");
const QString workstationTrashToolIcon = QStringLiteral("workstation_trash.png");
const QString workstationViewerToolIcon = QStringLiteral("workstation_viewer.png");
const QString workstationVisibilityAnnotationToolIcon =
    QStringLiteral("workstation_visibility-annotation.png");
const QString workstationVisibilityInfoToolIcon = QStringLiteral("workstation_visibility-info.png");
const QString workstationVisibilityReferenceToolIcon =
    QStringLiteral("workstation_visibility-reference.png");
const QString centerToolIcon = QStringLiteral("center.png");
const QString probeToolIcon = QStringLiteral("probe.png");
const QString workstationMouseToolIcon = QStringLiteral("workstation_mouse.png");

// Splash screens and logos
const QString splashscreen01Pixmap = QStringLiteral(":pixmapsVstl/splashscreen-01.png");
const QString logoLowRez06Pixmap = QStringLiteral(":pixmapsVstl/Logo_Low_Rez-06.png");
const QString splashscreenCohaltPixmap = QStringLiteral(":pixmapsVstl/splashscreen-cohalt.png");
const QString splashscreenVelquist04Pixmap =
    QStringLiteral(":pixmapsVstl/splashscreen_Velquist-04.png");
const QString splashscreenVelquist02Pixmap =
    QStringLiteral(":pixmapsVstl/splashscreen_Velquist-02.png");
const QString telvoraLogoBackground04Pixmap =
    QStringLiteral(":pixmapsVstl/Telvora_logo_background_04.png");
const QString telvoraLogoBackground02Pixmap =
    QStringLiteral(":pixmapsVstl/Telvora_logo_background_02.png");
const QString telvoraLogoBackground04Url =
    QStringLiteral("qrc:/pixmapsVstl/Telvora_logo_background_04.png");
const QString telvoraLogoBackground02Url =
    QStringLiteral("qrc:/pixmapsVstl/Telvora_logo_background_02.png");
const QString splashscreenVelquist06Pixmap =
    QStringLiteral(":pixmapsVstl/splashscreen_Velquist-06.png");
const QString splashscreenVelquist05Pixmap =
    QStringLiteral(":pixmapsVstl/splashscreen_Velquist-05.png");
const QString telvoraLogoBackground06Pixmap =
    QStringLiteral(":pixmapsVstl/Telvora_logo_background_06.png");
const QString telvoraLogoBackground05Pixmap =
    QStringLiteral(":pixmapsVstl/Telvora_logo_background_05.png");
const QString telvoraLogoBackground06Url =
    QStringLiteral("qrc:/pixmapsVstl/Telvora_logo_background_06.png");
const QString telvoraLogoBackground05Url =
    QStringLiteral("qrc:/pixmapsVstl/Telvora_logo_background_05.png");
const QString splashScreenPixmap = QStringLiteral(":pixmapsVstl/splashscreen_Velquist-03.png");
const QString splashscreenVelquist01Pixmap =
    QStringLiteral(":pixmapsVstl/splashscreen_Velquist-01.png");
const QString telvoraLogoBackground03Pixmap =
    QStringLiteral(":pixmapsVstl/Telvora_logo_background_03.png");
const QString telvoraLogoBackground01Pixmap =
    QStringLiteral(":pixmapsVstl/Telvora_logo_background-01.png");
const QString telvoraLogoBackground03Url =
    QStringLiteral("qrc:/pixmapsVstl/Telvora_logo_background_03.png");
const QString telvoraLogoBackground01Url =
    QStringLiteral("qrc:/pixmapsVstl/Telvora_logo_background-01.png");

// The login error page and its style sheet
const QString loginDialogErrorPage = QStringLiteral(":/web/loginDialogError.html");
const QString loginDialogStyleSheet = QStringLiteral(":/web/loginDialog.css");
