// The style sheets parse and every picture they draw is in the image tree.

#include "huxResources.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A partial sheet as the host applies it: font 10 px, edge 56, icon 24,
// size folder "folder", side view 120 px, tree font 12 px.
QString substituted(const QString &sheet, const QString &folder)
{
    return QString(sheet).arg(QStringLiteral("10"), QStringLiteral("56"), QStringLiteral("24"),
                              folder, QStringLiteral("120"), QStringLiteral("12"));
}

// Messages while the sheet styles a window of the widgets it names.
QStringList messagesWhileApplying(const QString &sheet)
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QPushButton(QStringLiteral("Apply")));
        layout->addWidget(new QCheckBox(QStringLiteral("Linked")));
        layout->addWidget(new QTreeWidget);
        layout->addWidget(new QScrollBar);
        auto *menu = new QMenu(&window);
        menu->addAction(QStringLiteral("Axial"));
        window.setStyleSheet(sheet);
        window.show();
        menu->ensurePolished();
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    return g_messages;
}

QStringList parseErrors(const QStringList &messages)
{
    return messages.filter(QStringLiteral("Could not parse"));
}

} // namespace

class tst_huxStyleSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sheet_data();
    void appliesWithoutParseErrors_data() { sheet_data(); }
    void appliesWithoutParseErrors();
    void picturesExist_data() { sheet_data(); }
    void picturesExist();
    void parseErrorsAreSeen();
};

void tst_huxStyleSheets::initTestCase()
{
    huxResources::initialize();
}

void tst_huxStyleSheets::sheet_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("partial");
    for (const char *name :
         { "stylesheets.qss", "stylesheets-touch.qss", "stylesheets-touch-1280.qss" })
        QTest::newRow(name) << QStringLiteral(":/") + QLatin1String(name) << false;
    for (const char *name :
         { "qpushbutton.qss", "qpushbutton-toolbox.qss", "huxpushbutton.qss", "menu-button.qss",
           "menu-button-toolbox.qss", "qmenu.qss", "qmenu-overlay.qss", "huxfinder.qss" })
        QTest::newRow(name) << QStringLiteral(":/") + QLatin1String(name) << true;
}

void tst_huxStyleSheets::appliesWithoutParseErrors()
{
    QFETCH(QString, path);
    QFETCH(bool, partial);
    const QString sheet = readResource(path);
    QVERIFY(!sheet.isEmpty());
    const QString applied = partial ? substituted(sheet, QStringLiteral("45")) : sheet;
    QVERIFY2(!applied.contains(QRegularExpression(QStringLiteral("%\\d"))), "placeholder left");
    const QStringList errors = parseErrors(messagesWhileApplying(applied));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

// Every url(...) loads, in each size folder for the partial sheets; a name
// without extension loads because the image reader tries the known ones.
void tst_huxStyleSheets::picturesExist()
{
    QFETCH(QString, path);
    QFETCH(bool, partial);
    const QString sheet = readResource(path);
    const QStringList folders =
        partial ? QStringList { "32", "45", "60", "70" } : QStringList { QString() };
    const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    int checked = 0;
    for (const QString &folder : folders) {
        const QString applied = partial ? substituted(sheet, folder) : sheet;
        auto matches = url.globalMatch(applied);
        while (matches.hasNext()) {
            const QString picture = matches.next().captured(1);
            QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
            ++checked;
        }
    }
    if (path.contains(QLatin1String("qmenu")))
        QCOMPARE(checked, 0);
    else
        QVERIFY(checked > 0);
}

// the check above would pass on a sheet that Qt never read
void tst_huxStyleSheets::parseErrorsAreSeen()
{
    QVERIFY(
        !parseErrors(messagesWhileApplying(QStringLiteral("QPushButton { color: }}"))).isEmpty());
}

QTEST_MAIN(tst_huxStyleSheets)
#include "tst_huxStyleSheets.moc"
