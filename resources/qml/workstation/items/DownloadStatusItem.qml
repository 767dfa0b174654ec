import QtQuick 1.1
import PacsItem 1.0
import "../../scripts/constants.js" as Constants

// The status strip of a study or series: share (cloud-capable hosts, not for
// presentations), PACS indicator, local button and cloud button (cloud-capable
// hosts only). Each button is enabled only when its action makes sense.
Item {
    id: strip
    property string institutionUid: ""
    property string uid: ""
    property real downloadProgress: 0
    property real uploadProgress: 0
    property int downloadState: PacsItem.Idle
    property int uploadState: PacsItem.Idle
    property bool isOnPacs: false
    property bool isOnCloud: false
    property bool isPresentation: false
    property bool loggedInToCloud: false
    property bool cloudCapable: screenProperties.isCloudCapable
    property bool fullyLocal: downloadProgress >= 1.0
    property bool shareEnabled: loggedInToCloud && (isOnCloud || fullyLocal)
    property bool localEnabled: !fullyLocal
    property bool cloudEnabled: fullyLocal && !isOnCloud && loggedInToCloud
    // one timer drives the fetch and upload animations of every strip
    property int animationFrame: 0

    signal shareCloud(string institutionUid, string uid)
    signal prefetchStudy(string institutionUid, string uid)
    signal uploadStudyToCloud(string institutionUid, string uid)

    function percentage(progress) {
        return Math.floor(progress * 100) + "%";
    }

    height: screenProperties.dp(40)
    width: height * (cloudCapable ? 5 : 3)

    Row {
        anchors.fill: parent
        StatusButton {
            objectName: "shareButton"
            visible: strip.cloudCapable && !strip.isPresentation
            active: strip.shareEnabled
            icon: "qrc:/iconsVstl/Visteral_interface-30.png"
            onClicked: strip.shareCloud(strip.institutionUid, strip.uid)
        }
        Image {
            objectName: "pacsIndicator"
            width: strip.height; height: width
            source: strip.isOnPacs ? "qrc:/iconsVstl/Visteral_interface-31.png" : "qrc:/iconsVstl/Visteral_interface-32.png"
        }
        StatusButton {
            objectName: "localButton"
            active: strip.localEnabled
            running: strip.downloadState === PacsItem.Downloading
            progressText: strip.percentage(strip.downloadProgress)
            icon: running ? "qrc:/iconsVstl/Visteral_interface-" + (40 + strip.animationFrame) + ".png" : "qrc:/iconsVstl/Visteral_interface-33.png"
            onClicked: strip.prefetchStudy(strip.institutionUid, strip.uid)
        }
        StatusButton {
            objectName: "cloudButton"
            visible: strip.cloudCapable
            active: strip.cloudEnabled
            dimmed: !(strip.isOnCloud || strip.fullyLocal)
            running: strip.uploadState === PacsItem.Downloading
            progressText: strip.percentage(strip.uploadProgress)
            icon: running ? "qrc:/iconsVstl/Visteral_interface-" + (50 + strip.animationFrame) + ".png" : "qrc:/iconsVstl/Visteral_interface-34.png"
            onClicked: strip.uploadStudyToCloud(strip.institutionUid, strip.uid)
        }
    }
}
