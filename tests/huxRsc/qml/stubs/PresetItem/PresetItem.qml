import QtQuick 2.0

// the host's registered type, for its enumeration
QtObject {
    enum Value { Lung, Bone, Abdomen, Brain, Other }
}
