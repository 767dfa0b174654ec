import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The advanced patient search: the query it hands the host, the checks of its
// dates, the modality buttons, and its place in the patient browser.
Item {
    id: root
    width: 800
    height: 900

    SignalSpy { id: querySpy; signalName: "advancedQuery" }
    SignalSpy { id: browserSpy; signalName: "advancedSearchPatient" }

    TestCase {
        id: testCase
        name: "AdvancedSearch"
        when: windowShown

        function createSearch() {
            var search = Documents.create(testCase, root, "workstation/widgets/AdvancedSearch.qml", { width: 600 });
            querySpy.clear();
            querySpy.target = search;
            return search;
        }

        function setDate(search, name, text) {
            var parts = text.split("/");
            var dialog = Documents.find(search, name);
            dialog.day = parts[0] || "";
            dialog.month = parts[1] || "";
            dialog.year = parts[2] || "";
        }

        function clickSearch(search) {
            mouseClick(Documents.find(search, "searchButton"));
        }

        function test_dateOfBirth_data() {
            return [
                { tag: "none", text: "", dicom: "" },
                { tag: "two digits each", text: "05/03/1970", dicom: "19700305" },
                { tag: "one digit each", text: "5/3/1970", dicom: "19700305" },
                { tag: "leap day", text: "29/02/2000", dicom: "20000229" },
                { tag: "leap day of a century without one", text: "29/02/1900", dicom: null },
                { tag: "31 April", text: "31/04/1990", dicom: null },
                { tag: "day 0", text: "00/01/1990", dicom: null },
                { tag: "month 13", text: "12/13/1990", dicom: null },
                { tag: "two-digit year", text: "01/01/90", dicom: null },
                { tag: "letters", text: "aa/01/1990", dicom: null },
                { tag: "day only", text: "12", dicom: null },
                { tag: "after today", text: "01/01/2999", dicom: null }
            ];
        }

        function test_dateOfBirth(data) {
            var search = createSearch();
            setDate(search, "dateOfBirth", data.text);
            clickSearch(search);
            var error = Documents.find(search, "error");
            if (data.dicom === null) {
                compare(querySpy.count, 0, "a wrong date stops the search");
                verify(error.visible);
                compare(error.text, "Invalid date of birth (dd/mm/yyyy)");
                // mended, the search goes through and the error goes away
                setDate(search, "dateOfBirth", "01/02/1980");
                clickSearch(search);
                compare(querySpy.count, 1);
                compare(querySpy.signalArguments[0][0].dateOfBirth, "19800201");
                verify(!error.visible);
            } else {
                compare(querySpy.count, 1);
                compare(querySpy.signalArguments[0][0].dateOfBirth, data.dicom);
                verify(!error.visible);
            }
            search.destroy();
        }

        function test_examDateRange_data() {
            return [
                { tag: "no days, no range", days: "", date: "15/06/2020", from: "", to: "" },
                { tag: "no days, wrong date ignored", days: "", date: "31/02/2020", from: "", to: "" },
                { tag: "0 days", days: "0", date: "15/06/2020", from: "20200615", to: "20200615" },
                { tag: "across a leap day", days: "7", date: "28/02/2024", from: "20240221", to: "20240306" },
                { tag: "across the year", days: "3", date: "31/12/2023", from: "20231228", to: "20240103" },
                { tag: "a year", days: "365", date: "01/03/2021", from: "20200301", to: "20220301" },
                { tag: "wrong date", days: "7", date: "31/02/2024", error: "Invalid exam date (dd/mm/yyyy)" },
                { tag: "no date", days: "7", date: "", error: "Invalid exam date (dd/mm/yyyy)" }
            ];
        }

        function test_examDateRange(data) {
            var search = createSearch();
            search.examDateRangeDays = data.days;
            setDate(search, "examDate", data.date);
            clickSearch(search);
            if (data.error !== undefined) {
                compare(querySpy.count, 0);
                compare(Documents.find(search, "error").text, data.error);
            } else {
                compare(querySpy.count, 1);
                compare(querySpy.signalArguments[0][0].examDateFrom, data.from);
                compare(querySpy.signalArguments[0][0].examDateTo, data.to);
            }
            search.destroy();
        }

        function test_examDateStartsAtToday() {
            var search = createSearch();
            var today = new Date();
            var dialog = Documents.find(search, "examDate");
            compare(Number(dialog.day), today.getDate());
            compare(Number(dialog.month), today.getMonth() + 1);
            compare(Number(dialog.year), today.getFullYear());
            search.destroy();
        }

        function test_modalities_data() {
            return [
                { tag: "none clicked", clicks: [], chosen: [] },
                { tag: "one", clicks: ["CT"], chosen: ["CT"] },
                { tag: "two", clicks: ["CT", "MR"], chosen: ["CT", "MR"] },
                { tag: "in the buttons' order", clicks: ["XA", "CR", "MR"], chosen: ["CR", "MR", "XA"] },
                { tag: "released again", clicks: ["CT", "MR", "CT"], chosen: ["MR"] },
                { tag: "last one released", clicks: ["CT", "CT"], chosen: [] },
                { tag: "All clears", clicks: ["CT", "MR", "All"], chosen: [] },
                { tag: "Other", clicks: ["Other"], chosen: ["Other"] }
            ];
        }

        function test_modalities(data) {
            var search = createSearch();
            for (var i = 0; i < data.clicks.length; ++i)
                mouseClick(Documents.find(search, "modality_" + data.clicks[i]));
            var names = ["All", "CR", "CT", "MG", "MR", "NM", "PT", "US", "XA", "Other"];
            for (var j = 0; j < names.length; ++j) {
                var chosen = names[j] === "All" ? data.chosen.length === 0 : data.chosen.indexOf(names[j]) >= 0;
                compare(Documents.find(search, "modality_" + names[j]).checked, chosen, names[j]);
            }
            clickSearch(search);
            compare(querySpy.count, 1);
            compare(Array.prototype.slice.call(querySpy.signalArguments[0][0].modalities), data.chosen);
            search.destroy();
        }

        function test_textFieldsAndReturn() {
            var search = createSearch();
            search.patientName = "DOE^JANE";
            search.patientId = "P1";
            search.studyDescription = "Knee";
            var input = Documents.find(Documents.find(search, "studyDescription"), "input");
            input.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(querySpy.count, 1, "Return searches");
            var query = querySpy.signalArguments[0][0];
            compare(query.patientName, "DOE^JANE");
            compare(query.patientId, "P1");
            compare(query.studyDescription, "Knee");
            compare(query.dateOfBirth, "");
            compare(query.examDateFrom, "");
            search.destroy();
        }

        function test_searchFieldPlaceholder() {
            var browser = Documents.create(testCase, root, "workstation/widgets/PatientBrowser.qml",
                                           { width: 700, height: 850 });
            var field = Documents.find(browser, "searchField");
            var placeholder = Documents.find(field, "placeholder");
            compare(placeholder.text, "Search name/IPP");
            verify(placeholder.visible);
            browser.patientSearchText = "DOE";
            verify(!placeholder.visible, "typed text hides it");
            browser.patientSearchText = "";
            browser.defaultSearchField = "Name";
            verify(placeholder.visible);
            compare(placeholder.text, "Name");
            browser.destroy();
        }

        function test_browserShowsAndForwardsIt() {
            var browser = Documents.create(testCase, root, "workstation/widgets/PatientBrowser.qml",
                                           { width: 700, height: 850 });
            var patientSearch = Documents.find(browser, "patientSearch");
            var advanced = Documents.find(browser, "advancedSearch");
            var closedHeight = patientSearch.height;
            verify(!advanced.visible);
            mouseClick(Documents.find(browser, "advancedToggle"));
            verify(advanced.visible);
            verify(patientSearch.height >= closedHeight + advanced.height, "the search makes room for it");
            browserSpy.clear();
            browserSpy.target = browser;
            advanced.patientName = "ROE";
            mouseClick(Documents.find(advanced, "modality_MR"));
            mouseClick(Documents.find(advanced, "searchButton"));
            compare(browserSpy.count, 1);
            compare(browserSpy.signalArguments[0][0].patientName, "ROE");
            compare(Array.prototype.slice.call(browserSpy.signalArguments[0][0].modalities), ["MR"]);
            mouseClick(Documents.find(browser, "advancedToggle"));
            verify(!advanced.visible);
            compare(patientSearch.height, closedHeight);
            browser.destroy();
        }
    }
}
