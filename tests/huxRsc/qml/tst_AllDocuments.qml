import QtQuick 2.0
import QtTest 1.0

// Every document of the tree compiles and can be created with the host's
// context properties and modules in place.
Item {
    id: root
    width: 1920
    height: 1080

    TestCase {
        id: testCase
        name: "AllDocuments"
        when: windowShown

        function test_document_data() {
            var rows = [];
            for (var i = 0; i < qmlDocuments.length; ++i)
                rows.push({ tag: qmlDocuments[i], path: qmlDocuments[i] });
            return rows;
        }

        function test_document(data) {
            var component = Qt.createComponent(qmlTree + "/" + data.path);
            compare(component.status, Component.Ready, component.errorString());
            var object = component.createObject(root);
            verify(object !== null, "cannot create " + data.path);
            object.destroy();
        }

        function test_count() {
            verify(qmlDocuments.length > 0);
        }
    }
}
