import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// The workstation's tool boxes: their row heights, what each row's buttons
// tell the host, and the tags of an annotation.
Item {
    id: root
    width: 800
    height: 600

    HostRowsModel { id: rows }
    SignalSpy { id: spy }

    TestCase {
        id: testCase
        name: "ToolBoxes"
        when: windowShown

        function createBox(path, modelProperty, row, properties) {
            rows.clear();
            rows.append(row);
            var box = Documents.create(testCase, root, "workstation/widgets/" + path,
                                       properties || { width: 400, height: 300 });
            box[modelProperty] = rows;
            return box;
        }

        function firstRow(box, objectName) {
            var row = null;
            tryVerify(function() { row = Documents.find(box, objectName); return row !== null; });
            return row;
        }

        // the host hands an annotation's tags as a list of texts, which a
        // ListModel cannot hold: they go straight to the row
        function annotationRow(box) {
            var row = firstRow(box, "annotation0");
            row.tags = ["tumour", "follow-up"];
            waitForRendering(row); // the tags are placed
            return row;
        }

        function listen(box, signalName) {
            spy.target = null;
            spy.signalName = signalName;
            spy.target = box;
            spy.clear();
        }

        function annotation() {
            return { Uid: "A-1", Name: "Lesion", Description: "Left lobe" };
        }

        function test_rowHeights_data() {
            return [
                { tag: "annotations", path: "AnnotationToolbox.qml", model: "annotations", row: annotation(), name: "annotation0", height: 75 },
                { tag: "jobs", path: "JobManagerToolbox.qml", model: "jobs", row: { Uid: "J", Name: "Export", Progress: 10 }, name: "job0", height: 35 },
                { tag: "meshes", path: "MeshToolbox.qml", model: "meshes", row: { Id: 3, Name: "Liver", Visible: true }, name: "mesh0", height: 45 },
                { tag: "sessions", path: "PatientSessionToolbox.qml", model: "sessions", row: { Uid: "S", Name: "Monday" }, name: "session0", height: 70 }
            ];
        }

        function test_rowHeights(data) {
            var box = createBox(data.path, data.model, data.row);
            compare(firstRow(box, data.name).height, data.height);
            compare(box.headerHeight, 25);
            box.destroy();
        }

        function test_annotationButtons_data() {
            return [
                { tag: "row", writable: false, target: "", signal: "annotationClicked", args: ["A-1"] },
                { tag: "copy", writable: false, target: "copyButton", signal: "annotationCopied", args: ["A-1"] },
                { tag: "delete", writable: true, target: "action", signal: "deleteAnnotationClicked", args: ["A-1"] },
                { tag: "remove a tag", writable: true, target: "tag_follow-up", inner: "removeButton", signal: "tagRemoved", args: ["A-1", "follow-up"] }
            ];
        }

        function test_annotationButtons(data) {
            var box = createBox("AnnotationToolbox.qml", "annotations", annotation(),
                                { width: 400, height: 300, canWriteAnnotations: data.writable });
            var row = annotationRow(box);
            listen(box, data.signal);
            var target = data.target === "" ? row : Documents.find(row, data.target);
            if (data.inner)
                target = Documents.find(target, data.inner);
            verify(target !== null && target.visible, data.target);
            mouseClick(target, data.target === "" ? 20 : target.width / 2, data.target === "" ? 10 : target.height / 2);
            compare(spy.count, 1);
            compare(Array.prototype.slice.call(spy.signalArguments[0]), data.args);
            box.destroy();
        }

        function test_readOnlyAnnotations() {
            var box = createBox("AnnotationToolbox.qml", "annotations", annotation());
            var row = annotationRow(box);
            compare(Documents.find(row, "action").width, 0, "no bin");
            verify(!Documents.find(row, "tagField").visible, "no tag field");
            verify(!Documents.find(Documents.find(row, "tag_tumour"), "removeButton").visible, "no tag removal");
            box.destroy();
        }

        function test_addTag_data() {
            return [
                { tag: "new", text: "urgent", added: ["urgent"], left: "" },
                { tag: "blanks dropped", text: "  urgent ", added: ["urgent"], left: "" },
                { tag: "empty", text: "", added: [], left: "" },
                { tag: "blanks only", text: "   ", added: [], left: "   " },
                { tag: "already there", text: "tumour", added: [], left: "tumour" }
            ];
        }

        function test_addTag(data) {
            var box = createBox("AnnotationToolbox.qml", "annotations", annotation(),
                                { width: 400, height: 300, canWriteAnnotations: true });
            var field = Documents.find(annotationRow(box), "tagField");
            listen(box, "tagAdded");
            field.text = data.text;
            Documents.find(field, "input").forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(spy.count, data.added.length);
            if (data.added.length)
                compare(Array.prototype.slice.call(spy.signalArguments[0]), ["A-1", data.added[0]]);
            compare(field.text, data.left, "a refused tag stays in the field");
            box.destroy();
        }

        function test_jobRow() {
            var box = createBox("JobManagerToolbox.qml", "jobs", { Uid: "J-7", Name: "Export", Progress: 41.6 });
            var row = firstRow(box, "job0");
            compare(row.subtitle, "42%");
            compare(Documents.find(row, "progressBar").value, 42);
            listen(box, "cancelJobRequest");
            mouseClick(Documents.find(row, "action"));
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "J-7");
            box.destroy();
        }

        function test_meshVisibility_data() {
            return [
                { tag: "shown, hide it", visible: true, request: false },
                { tag: "hidden, show it", visible: false, request: true }
            ];
        }

        function test_meshVisibility(data) {
            var box = createBox("MeshToolbox.qml", "meshes", { Id: 3, Name: "Liver", Visible: data.visible, Opacity: 0.5 });
            var row = firstRow(box, "mesh0");
            compare(row.current, data.visible);
            listen(box, "requestItemVisibility");
            mouseClick(row, 20, row.height / 2);
            compare(spy.count, 1);
            compare(Array.prototype.slice.call(spy.signalArguments[0]), [data.request, 3]);
            box.destroy();
        }

        function test_meshOpacity_data() {
            return [
                { tag: "left end", fraction: 0, opacity: 0 },
                { tag: "a quarter", fraction: 0.25, opacity: 0.25 },
                { tag: "right end", fraction: 1, opacity: 1 }
            ];
        }

        function test_meshOpacity(data) {
            var box = createBox("MeshToolbox.qml", "meshes", { Id: 3, Name: "Liver", Visible: true, Opacity: 0.5 });
            var track = Documents.find(firstRow(box, "mesh0"), "opacityTrack");
            listen(box, "requestItemOpacity");
            visibilitySpy.clear();
            visibilitySpy.target = box;
            mouseClick(track, Math.min(track.width - 1, track.width * data.fraction), track.height / 2);
            compare(spy.count, 1);
            fuzzyCompare(spy.signalArguments[0][0], data.opacity, 0.01);
            compare(spy.signalArguments[0][1], 3);
            compare(visibilitySpy.count, 0, "the track does not show or hide the mesh");
            box.destroy();
        }

        function test_sessionRow_data() {
            return [
                { tag: "reopen", target: "", signal: "patientSessionClicked", args: ["I1", "S1", "A", "F1", "1x2"] },
                { tag: "delete", target: "action", signal: "deletePatientSessionClicked", args: ["P-9"] }
            ];
        }

        function test_sessionRow(data) {
            var box = createBox("PatientSessionToolbox.qml", "sessions",
                                { Uid: "P-9", Name: "Monday", Date: "2020-01-02", ActiveInstitution: "I1", ActiveStudy: "S1",
                                  ActiveSeries: "A", ActiveFrameOfReference: "F1", ViewLayout: "1x2" });
            var row = firstRow(box, "session0");
            compare(row.subtitle, "2020-01-02");
            listen(box, data.signal);
            var target = data.target === "" ? row : Documents.find(row, data.target);
            mouseClick(target, data.target === "" ? 20 : target.width / 2, data.target === "" ? 10 : target.height / 2);
            compare(spy.count, 1);
            compare(Array.prototype.slice.call(spy.signalArguments[0]), data.args);
            box.destroy();
        }
    }

    SignalSpy { id: visibilitySpy; signalName: "requestItemVisibility" }
}
