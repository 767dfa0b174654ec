import QtQuick 1.1
import "../../common"
import "../../scripts/constants.js" as Constants

// The login panel. Enter in either field, or "Log in", hands both texts to the
// host with credentialsEntered(); the host answers by setting the state:
// "IN_PROGRESS" while it checks, one of the two error states, or "DEFAULT".
Rectangle {
    id: login
    property string applicationName: ""
    property string logoSource: ""
    property bool inputEnabled: true
    property string message: ""

    signal credentialsEntered(string userName, string password)

    function submit() {
        if (inputEnabled)
            credentialsEntered(userField.text, passwordField.text);
    }

    width: 400
    height: 420
    color: Constants.wbqGrey4
    state: "DEFAULT"

    Column {
        anchors { fill: parent; margins: screenProperties.dp(20) }
        spacing: screenProperties.dp(8)

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: login.logoSource
            visible: login.logoSource !== ""
            height: visible ? screenProperties.dp(60) : 0
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "greeting"
            width: parent.width
            text: qsTr("Welcome to %1\n\nPlease log in").arg(login.applicationName)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: screenProperties.sp(15)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text { text: qsTr("User login"); color: "white"; font.pixelSize: screenProperties.sp(12) }
        Rectangle {
            width: parent.width
            height: screenProperties.dp(30)
            color: login.inputEnabled ? "white" : "#818181"
            border { width: 1; color: userField.activeFocus ? Constants.wbqBlue3 : Constants.wbqGrey1 }
            TextInput {
                id: userField
                objectName: "userField"
                anchors { fill: parent; margins: screenProperties.dp(6) }
                enabled: login.inputEnabled
                focus: true
                font.pixelSize: screenProperties.sp(14)
                KeyNavigation.tab: passwordField
                Keys.onReturnPressed: login.submit()
                Keys.onEnterPressed: login.submit()
            }
        }
        Text { text: qsTr("Password"); color: "white"; font.pixelSize: screenProperties.sp(12) }
        Rectangle {
            width: parent.width
            height: screenProperties.dp(30)
            color: login.inputEnabled ? "white" : "#818181"
            border { width: 1; color: passwordField.activeFocus ? Constants.wbqBlue3 : Constants.wbqGrey1 }
            TextInput {
                id: passwordField
                objectName: "passwordField"
                anchors { fill: parent; margins: screenProperties.dp(6) }
                enabled: login.inputEnabled
                echoMode: TextInput.Password
                font.pixelSize: screenProperties.sp(14)
                KeyNavigation.backtab: userField
                Keys.onReturnPressed: login.submit()
                Keys.onEnterPressed: login.submit()
            }
        }
        Rectangle {
            objectName: "loginButton"
            width: parent.width
            height: screenProperties.dp(34)
            color: !login.inputEnabled ? "#818181" : loginMouse.pressed ? Constants.wbqBlue4 : Constants.wbqBlue3
            Text { anchors.centerIn: parent; text: qsTr("Log in"); color: "white"; font.pixelSize: screenProperties.sp(14) }
            MouseArea { id: loginMouse; anchors.fill: parent; enabled: login.inputEnabled; onClicked: login.submit() }
        }
        Text {
            objectName: "message"
            width: parent.width
            text: login.message
            visible: login.message !== ""
            color: Constants.wbqOrange1
            font.pixelSize: screenProperties.sp(12)
            horizontalAlignment: Text.AlignHCenter
        }
        LoadingIndicator {
            objectName: "loading"
            anchors.horizontalCenter: parent.horizontalCenter
            textVisibility: false
            imageIsLoading: login.state === "IN_PROGRESS"
        }
    }

    states: [
        State { name: "DEFAULT" },
        State {
            name: "IN_PROGRESS"
            PropertyChanges { target: login; inputEnabled: false }
        },
        State {
            name: "ERROR_WRONG_CREDENTIALS"
            PropertyChanges { target: login; inputEnabled: false; message: qsTr("Login and/or password invalid") }
        },
        State {
            name: "ERROR_USER_NOT_ALLOWED"
            PropertyChanges { target: login; inputEnabled: false; message: qsTr("User not authorized") }
        }
    ]
}
