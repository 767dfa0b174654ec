import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The login panel: what each state shows and allows, and what the host receives.
Item {
    id: root
    width: 500
    height: 500

    SignalSpy { id: credentialsSpy; signalName: "credentialsEntered" }

    TestCase {
        id: testCase
        name: "UserLoginWidget"
        when: windowShown

        function createLogin() {
            var login = Documents.create(testCase, root, "workstation/widgets/UserLoginWidget.qml",
                                         { applicationName: "Velquist" });
            credentialsSpy.clear();
            credentialsSpy.target = login;
            return login;
        }

        function type(field, text) {
            field.forceActiveFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i]);
        }

        function test_state_data() {
            return [
                { tag: "DEFAULT", state: "DEFAULT", enabled: true, message: "", loading: false },
                { tag: "IN_PROGRESS", state: "IN_PROGRESS", enabled: false, message: "", loading: true },
                { tag: "ERROR_WRONG_CREDENTIALS", state: "ERROR_WRONG_CREDENTIALS", enabled: false, message: "Login and/or password invalid", loading: false },
                { tag: "ERROR_USER_NOT_ALLOWED", state: "ERROR_USER_NOT_ALLOWED", enabled: false, message: "User not authorized", loading: false }
            ];
        }

        function test_state(data) {
            var login = createLogin();
            var user = Documents.find(login, "userField");
            var password = Documents.find(login, "passwordField");
            type(user, "jdoe");
            type(password, "pw");
            login.state = data.state;
            compare(user.enabled, data.enabled);
            compare(password.enabled, data.enabled);
            var message = Documents.find(login, "message");
            compare(message.visible, data.message !== "");
            compare(message.text, data.message);
            compare(Documents.find(login, "loading").visible, data.loading);
            mouseClick(Documents.find(login, "loginButton"));
            compare(credentialsSpy.count, data.enabled ? 1 : 0, "Log in clicked");
            login.state = "DEFAULT";
            verify(user.enabled);
            verify(!Documents.find(login, "message").visible);
            login.destroy();
        }

        function test_enterSubmits_data() {
            return [
                { tag: "Return in the user field", field: "userField", key: Qt.Key_Return },
                { tag: "Enter in the password field", field: "passwordField", key: Qt.Key_Enter }
            ];
        }

        function test_enterSubmits(data) {
            var login = createLogin();
            type(Documents.find(login, "userField"), "jdoe");
            type(Documents.find(login, "passwordField"), "s3cr3t");
            Documents.find(login, data.field).forceActiveFocus();
            keyClick(data.key);
            compare(credentialsSpy.count, 1);
            compare(Array.prototype.slice.call(credentialsSpy.signalArguments[0]), ["jdoe", "s3cr3t"]);
            login.destroy();
        }

        function test_texts() {
            var login = createLogin();
            compare(Documents.find(login, "greeting").text, "Welcome to Velquist\n\nPlease log in");
            var password = Documents.find(login, "passwordField");
            compare(password.echoMode, TextInput.Password);
            type(password, "abc");
            verify(password.displayText !== "abc", "the password is not shown");
            login.applicationName = "<b>x</b>";
            compare(Documents.find(login, "greeting").textFormat, Text.PlainText);
            login.destroy();
        }
    }
}
