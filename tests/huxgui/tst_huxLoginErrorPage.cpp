// The login error page filled with hostile values is parsed by html5lib, as
// a browser would: the values must come out as the texts they were.

#include "huxLoginErrorPage.h"
#include "huxResourcePaths.h"
#include "huxResources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

huxLoginErrorPage plainPage()
{
    huxLoginErrorPage page;
    page.css = readResource(loginDialogStyleSheet);
    page.header = QStringLiteral("Login failed");
    page.content = QStringLiteral("The password is wrong.");
    page.message1 = QStringLiteral("Try again.");
    page.message2 = QStringLiteral("Velquist");
    page.newUrl = QStringLiteral("https://workstation.example/login");
    page.websocketPort = 8043;
    return page;
}

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

} // namespace

class tst_huxLoginErrorPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileValuesStayText_data();
    void hostileValuesStayText();
    void refusesValues_data();
    void refusesValues();
    void fillsInOnePass();

private:
    QJsonObject parsed(const QString &page);

    QString m_template;
    QTemporaryDir m_dir;
};

void tst_huxLoginErrorPage::initTestCase()
{
    huxResources::initialize();
    m_template = readResource(loginDialogErrorPage);
    QVERIFY(m_template.contains(QLatin1String("${websocketport}")));
    QVERIFY(m_dir.isValid());
}

QJsonObject tst_huxLoginErrorPage::parsed(const QString &page)
{
    const QString path = m_dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(page.toUtf8());
    file.close();
    QProcess python;
    python.start(QStringLiteral(HUX_DEBIAN_PYTHON3),
                 { QStringLiteral(HUX_TEST_SOURCE_DIR "/parse_login_page.py"), path });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void tst_huxLoginErrorPage::hostileValuesStayText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const QString script = QStringLiteral("<script>alert(1)</script>");
    const QString breakOut = QStringLiteral("\"><img src=x onerror=alert(1)><p a='");
    QTest::newRow("header script") << "header" << script;
    QTest::newRow("content break-out") << "content" << breakOut;
    QTest::newRow("message1 markup") << "message1" << QStringLiteral("<b>bold</b> & <i>x</i>");
    QTest::newRow("message2 comment") << "message2" << QStringLiteral("<!-- --><iframe src=x>");
    QTest::newRow("url with query")
        << "newUrl" << QStringLiteral("https://h.example/retry?a=1&b=%22%3E%3Cscript%3E");
}

void tst_huxLoginErrorPage::hostileValuesStayText()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    huxLoginErrorPage page = plainPage();
    if (field == QLatin1String("header"))
        page.header = value;
    else if (field == QLatin1String("content"))
        page.content = value;
    else if (field == QLatin1String("message1"))
        page.message1 = value;
    else if (field == QLatin1String("message2"))
        page.message2 = value;
    else
        page.newUrl = value;

    const QJsonObject html = parsed(page.fill(m_template));
    QVERIFY(!html.isEmpty());
    QCOMPARE(strings(html["elements"]),
             QStringList({ "body", "br", "button", "form", "h1", "h2", "head", "html", "input",
                           "meta", "nav", "p", "section", "style", "title" }));
    QCOMPARE(strings(html["headings"]),
             QStringList({ QStringLiteral("Velquist - Workstation"), page.header }));
    QCOMPARE(strings(html["paragraphs"]), QStringList({ page.content, page.message2 }));
    QVERIFY(html["sectionText"].toString().contains(page.message1));
    QCOMPARE(html["formAction"].toString(), page.newUrl);
    QCOMPARE(strings(html["formAttributes"]), QStringList({ "action", "method" }));
    QCOMPARE(html["hiddenName"].toString(), QStringLiteral("websocketport"));
    QCOMPARE(html["hiddenValue"].toString(), QStringLiteral("8043"));
    QCOMPARE(strings(html["inputAttributes"]), QStringList({ "name", "type", "value" }));
    QCOMPARE(html["style"].toString().trimmed(), page.css.trimmed());
}

void tst_huxLoginErrorPage::refusesValues_data()
{
    QTest::addColumn<QString>("newUrl");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("css");
    const QString url = QStringLiteral("http://workstation.example/login");
    QTest::newRow("script URL") << "javascript:alert(1)" << 8043 << "";
    QTest::newRow("data URL") << "data:text/html,<script>x</script>" << 8043 << "";
    QTest::newRow("ftp URL") << "ftp://workstation.example/" << 8043 << "";
    QTest::newRow("no host") << "http://" << 8043 << "";
    QTest::newRow("quote in URL") << "http://h.example/\"onmouseover=x" << 8043 << "";
    QTest::newRow("port 0") << url << 0 << "";
    QTest::newRow("port 65536") << url << 65536 << "";
    QTest::newRow("negative port") << url << -1 << "";
    QTest::newRow("style closed") << url << 8043 << "body {} </STYLE><script>x</script>";
}

void tst_huxLoginErrorPage::refusesValues()
{
    QFETCH(QString, newUrl);
    QFETCH(int, port);
    QFETCH(QString, css);
    huxLoginErrorPage page = plainPage();
    page.newUrl = newUrl;
    page.websocketPort = port;
    page.css = css;
    QString reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Login error page not filled"));
    QVERIFY(page.fill(m_template, &reason).isNull());
    QVERIFY(!reason.isEmpty());
}

// a value that holds a placeholder is not filled again; an unknown placeholder stays
void tst_huxLoginErrorPage::fillsInOnePass()
{
    huxLoginErrorPage page = plainPage();
    page.header = QStringLiteral("${content}");
    page.websocketPort = 65535;
    const QString filled = page.fill(m_template + QStringLiteral("${footer}"));
    QVERIFY(filled.contains(QLatin1String("<h1>${content}</h1>")));
    QVERIFY(filled.contains(QLatin1String("<p>The password is wrong.</p>")));
    QVERIFY(filled.contains(QLatin1String("value=\"65535\"")));
    QVERIFY(filled.endsWith(QLatin1String("${footer}")));
    QVERIFY(!filled.contains(QLatin1String("${header}")));
}

QTEST_GUILESS_MAIN(tst_huxLoginErrorPage)
#include "tst_huxLoginErrorPage.moc"
