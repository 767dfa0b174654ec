import QtQuick 1.1

// The patient header while the screen is locked: the same header with a padlock.
PatientHeader {
    id: header
    LockIcon { anchors.centerIn: parent }
}
