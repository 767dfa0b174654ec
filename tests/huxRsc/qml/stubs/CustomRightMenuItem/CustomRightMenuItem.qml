import QtQuick 2.0

// the host's registered type, for its enumeration; its values follow those of
// ReformatItem, whose items share the right menu's type role
QtObject {
    enum Value { Bookmark = 100, Back }
}
