import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The touch query tool bar: what each state offers, searching, clearing and backspace.
Item {
    id: root
    width: 1300
    height: 100

    SignalSpy { id: querySpy; signalName: "query" }
    SignalSpy { id: clearSpy; signalName: "clear" }

    TestCase {
        id: testCase
        name: "QueryToolbar"
        when: windowShown

        function createToolbar(state) {
            var toolbar = Documents.create(testCase, root, "touch/widgets/QueryToolbar.qml", { state: state });
            querySpy.clear(); querySpy.target = toolbar;
            clearSpy.clear(); clearSpy.target = toolbar;
            return toolbar;
        }

        function test_state_data() {
            return [
                { tag: "browser", state: "browser", search: true, browse: false, queries: 1 },
                { tag: "import", state: "import", search: true, browse: false, queries: 0 },
                { tag: "viewer", state: "viewer", search: false, browse: true, queries: 0 }
            ];
        }

        function test_state(data) {
            var toolbar = createToolbar(data.state);
            tryCompare(Documents.find(toolbar, "searchBox"), "opacity", data.search ? 1 : 0);
            tryCompare(Documents.find(toolbar, "browseButton"), "opacity", data.browse ? 1 : 0);
            tryCompare(Documents.find(toolbar, "patientInfo"), "opacity", data.browse ? 1 : 0);
            toolbar.patientName = "DOE";
            mouseClick(Documents.find(toolbar, "searchButton"));
            compare(querySpy.count, data.queries);
            toolbar.destroy();
        }

        function test_searchNeedsText() {
            var toolbar = createToolbar("browser");
            mouseClick(Documents.find(toolbar, "searchButton"));
            compare(querySpy.count, 0);
            toolbar.patientName = "DOE^J";
            mouseClick(Documents.find(toolbar, "searchButton"));
            compare(querySpy.count, 1);
            compare(Array.prototype.slice.call(querySpy.signalArguments[0]), ["DOE^J", 0]);
            toolbar.destroy();
        }

        function test_backspace_data() {
            return [
                { tag: "at the end", text: "DOE", cursor: 3, result: "DO", after: 2 },
                { tag: "in the middle", text: "DOE", cursor: 2, result: "DE", after: 1 },
                { tag: "at the start", text: "DOE", cursor: 0, result: "DOE", after: 0 }
            ];
        }

        function test_backspace(data) {
            var toolbar = createToolbar("browser");
            toolbar.patientName = data.text;
            toolbar.cursorPosition = data.cursor;
            toolbar.backspace();
            compare(toolbar.patientName, data.result);
            compare(toolbar.cursorPosition, data.after);
            toolbar.destroy();
        }

        function test_clearEmptiesBirthDateAndId() {
            var toolbar = createToolbar("viewer");
            toolbar.dob = "19700101";
            toolbar.patientId = "P1";
            toolbar.clearSearch();
            compare(toolbar.dob, "");
            compare(toolbar.patientId, "");
            compare(clearSpy.count, 1);
            toolbar.destroy();
        }
    }
}
