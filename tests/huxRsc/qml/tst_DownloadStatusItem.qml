import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// Which buttons of a study's status strip are offered, for where the data lies.
Item {
    id: root
    width: 400
    height: 100

    TestCase {
        id: testCase
        name: "DownloadStatusItem"
        when: windowShown

        function test_buttons_data() {
            return [
                { tag: "remote, logged out", progress: 0, onCloud: false, loggedIn: false, share: false, local: true, cloud: false, cloudDimmed: true },
                { tag: "remote, logged in", progress: 0, onCloud: false, loggedIn: true, share: false, local: true, cloud: false, cloudDimmed: true },
                { tag: "partly local", progress: 0.5, onCloud: false, loggedIn: true, share: false, local: true, cloud: false, cloudDimmed: true },
                { tag: "local, logged in", progress: 1, onCloud: false, loggedIn: true, share: true, local: false, cloud: true, cloudDimmed: false },
                { tag: "local, logged out", progress: 1, onCloud: false, loggedIn: false, share: false, local: false, cloud: false, cloudDimmed: false },
                { tag: "on the cloud only", progress: 0, onCloud: true, loggedIn: true, share: true, local: true, cloud: false, cloudDimmed: false },
                { tag: "local and on the cloud", progress: 1, onCloud: true, loggedIn: true, share: true, local: false, cloud: false, cloudDimmed: false }
            ];
        }

        function test_buttons(data) {
            var strip = Documents.create(testCase, root, "workstation/items/DownloadStatusItem.qml",
                                         { cloudCapable: true, downloadProgress: data.progress,
                                           isOnCloud: data.onCloud, loggedInToCloud: data.loggedIn });
            compare(Documents.find(strip, "shareButton").active, data.share, "share");
            compare(Documents.find(strip, "localButton").active, data.local, "local");
            compare(Documents.find(strip, "cloudButton").active, data.cloud, "cloud");
            compare(Documents.find(strip, "cloudButton").opacity, data.cloudDimmed ? 0.6 : 1, "cloud opacity");
            compare(Documents.find(strip, "shareButton").opacity, data.share ? 1 : 0.6, "share opacity");
            strip.destroy();
        }

        function test_width_data() {
            return [
                { tag: "cloud-capable", cloudCapable: true, presentation: false, buttons: 5, share: true },
                { tag: "presentation", cloudCapable: true, presentation: true, buttons: 5, share: false },
                { tag: "not cloud-capable", cloudCapable: false, presentation: false, buttons: 3, share: false }
            ];
        }

        function test_width(data) {
            var strip = Documents.create(testCase, root, "workstation/items/DownloadStatusItem.qml",
                                         { cloudCapable: data.cloudCapable, isPresentation: data.presentation });
            compare(strip.width, strip.height * data.buttons);
            compare(Documents.find(strip, "shareButton").visible, data.share);
            compare(Documents.find(strip, "cloudButton").visible, data.cloudCapable);
            strip.destroy();
        }

        function test_progressShownAsWholePercent() {
            var strip = Documents.create(testCase, root, "workstation/items/DownloadStatusItem.qml",
                                         { downloadProgress: 0.678 });
            compare(strip.percentage(strip.downloadProgress), "67%");
            strip.destroy();
        }
    }
}
