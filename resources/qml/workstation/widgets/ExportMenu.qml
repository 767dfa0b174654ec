import QtQuick 1.1
import "../delegates"
import "../../scripts/constants.js" as Constants

// The export menu: one row per service of the host (its ServiceName); a click
// asks the host for that service.
Rectangle {
    id: menu
    property variant services: serviceModel

    signal serviceRequested(string serviceType)

    width: screenProperties.dp(200)
    height: rows.height
    color: Constants.wbqGrey3

    Column {
        id: rows
        width: parent.width
        Repeater {
            model: menu.services
            ServiceDelegate {
                objectName: "service" + index
                width: rows.width
                name: model.ServiceName !== undefined ? model.ServiceName : ""
                onClicked: menu.serviceRequested(name)
            }
        }
    }
}
