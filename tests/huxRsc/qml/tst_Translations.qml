import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// Panels under the host's translation: the texts of a French or Chinese
// locale, and the source texts where no translation file matches.
Item {
    id: root
    width: 1200
    height: 900

    TestCase {
        id: testCase
        name: "Translations"
        when: windowShown

        function cleanup() {
            hostTranslation.remove();
        }

        function test_panelTexts_data() {
            var login = "workstation/widgets/UserLoginWidget.qml";
            return [
                { tag: "login, French", locale: "fr_FR", loaded: true, path: login, properties: { applicationName: "Kelvo" },
                  texts: ["Bienvenue dans Kelvo\n\nVeuillez vous connecter", "Identifiant", "Mot de passe", "Se connecter"] },
                { tag: "login, Chinese", locale: "zh_CN", loaded: true, path: login, properties: { applicationName: "Kelvo" },
                  texts: ["欢迎使用 Kelvo\n\n请登录", "用户名", "密码", "登录"] },
                { tag: "login, German", locale: "de_DE", loaded: false, path: login, properties: { applicationName: "Kelvo" },
                  texts: ["Welcome to Kelvo\n\nPlease log in", "User login", "Password", "Log in"] },
                { tag: "patient header, French", locale: "fr_FR", loaded: true, path: "veltaptouch/widgets/PatientHeader.qml",
                  properties: {}, texts: ["Aucun patient sélectionné"] },
                { tag: "quit header, French", locale: "fr_FR", loaded: true, path: "veltaptouch/widgets/QuitHeader.qml",
                  properties: {}, texts: ["Quitter Kelvo ?"] },
                { tag: "swipe menu, French", locale: "fr_FR", loaded: true, path: "touchless/menus/TouchlessMenuWithSwipeInteraction.qml",
                  properties: { width: 1200, height: 900 }, part: "mainLevel", texts: ["Parcourir examens \n & séries", "Reformater", "Préréglages"] },
                { tag: "touchless menu, Chinese", locale: "zh_CN", loaded: true, path: "touchless/menus/TouchlessMenu.qml",
                  properties: { width: 900, height: 800 }, texts: ["检查", "重建", "预设", "退出"] }
            ];
        }

        function test_panelTexts(data) {
            compare(hostTranslation.install(data.locale), data.loaded);
            var panel = Documents.create(testCase, root, data.path, data.properties);
            var part = data.part ? Documents.find(panel, data.part) : panel;
            var texts = [];
            var allShown = function() {
                texts = Documents.visibleTexts(part);
                return data.texts.every(function(text) { return texts.indexOf(text) >= 0; });
            };
            // list rows are made once the list is laid out
            for (var tries = 0; tries < 50 && !allShown(); ++tries)
                wait(100);
            verify(allShown(), JSON.stringify(data.texts) + " in " + JSON.stringify(texts));
            panel.destroy();
        }
    }
}
