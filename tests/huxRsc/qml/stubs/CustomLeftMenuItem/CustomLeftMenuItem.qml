import QtQuick 2.0

// the host's registered type, for its enumeration
QtObject {
    enum Value { Measure, ManualWindowing }
}
