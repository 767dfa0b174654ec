// The connect dialog at the keyboard, with the suite's style sheet as the
// client program shows it: which button Return presses, and that the
// keyboard focus and that button can be seen.

#include "huxResources.h"
#include "huxTelvoraClientInitDialog.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

QPushButton *button(const QWidget &dialog, const char *name)
{
    auto *found = dialog.findChild<QPushButton *>(QLatin1String(name));
    if (!found)
        qFatal("The dialog has no %s", name);
    return found;
}

// The dialog's buttons that Return would press: at most one.
QList<QPushButton *> defaultButtons(const QWidget &dialog)
{
    QList<QPushButton *> buttons;
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
        if (candidate->isDefault())
            buttons << candidate;
    }
    return buttons;
}

// Return as the user presses it: at the widget with the keyboard focus,
// from which it goes on to the dialog when that widget does not take it.
void pressReturn()
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Return);
}

QImage picture(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

class tst_huxTelvoraClientInitDialogKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void returnAfterAFailedMouseConnectTriesAgain_data();
    void returnAfterAFailedMouseConnectTriesAgain();
    void connectIsTheDefaultWhileItCanBePressed();
    void focusAndDefaultButtonShow();

private:
    QScopedPointer<huxTelvoraClientInitDialog> m_dialog;
};

void tst_huxTelvoraClientInitDialogKeys::initTestCase()
{
    huxResources::initialize();
    QFile styleSheet(QStringLiteral(":/stylesheets.qss"));
    QVERIFY2(styleSheet.exists(), "the suite's style sheet is not registered");
}

void tst_huxTelvoraClientInitDialogKeys::init()
{
    m_dialog.reset(new huxTelvoraClientInitDialog);
    m_dialog->show();
    QApplication::setActiveWindow(m_dialog.data());
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.data()));
}

void tst_huxTelvoraClientInitDialogKeys::cleanup()
{
    m_dialog.reset();
}

void tst_huxTelvoraClientInitDialogKeys::returnAfterAFailedMouseConnectTriesAgain_data()
{
    QTest::addColumn<int>("pauseMs"); // Connect held after the failure; 0: none

    QTest::newRow("at once") << 0;
    QTest::newRow("after the pause") << 300;
}

// Connect clicked with the mouse takes the focus and loses it when it is
// locked: Quit gets it. Return must never press Quit (which would end the
// program); once Connect takes a press again, Return presses it.
void tst_huxTelvoraClientInitDialogKeys::returnAfterAFailedMouseConnectTriesAgain()
{
    QFETCH(int, pauseMs);
    huxTelvoraClientInitDialog &dialog = *m_dialog;
    QPushButton *connect = button(dialog, "connectBt");
    QSignalSpy connects(&dialog, &huxTelvoraClientInitDialog::connectRequest);
    QSignalSpy quits(&dialog, &huxTelvoraClientInitDialog::quitRequest);

    QTest::mouseClick(connect, Qt::LeftButton);
    QCOMPARE(connects.count(), 1);
    QCOMPARE(dialog.status(), huxTelvoraClientInitDialog::Connecting);
    // while connecting Return presses nothing
    pressReturn();
    QCOMPARE(connects.count(), 1);

    // the attempt failed: the owner unlocks the dialog, maybe after a pause
    dialog.setStatus(huxTelvoraClientInitDialog::Idle);
    dialog.holdConnect(pauseMs);
    if (pauseMs > 0) {
        pressReturn();
        QCOMPARE(connects.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), pauseMs * 10);
    }
    pressReturn();
    QCOMPARE(quits.count(), 0);
    QCOMPARE(connects.count(), 2);
    QCOMPARE(dialog.status(), huxTelvoraClientInitDialog::Connecting);
}

// Return presses the default button: Connect whenever it can be pressed,
// none while it cannot, Quit never, wherever the focus is.
void tst_huxTelvoraClientInitDialogKeys::connectIsTheDefaultWhileItCanBePressed()
{
    huxTelvoraClientInitDialog &dialog = *m_dialog;
    QPushButton *connect = button(dialog, "connectBt");
    QPushButton *quit = button(dialog, "quitButton");
    using Buttons = QList<QPushButton *>;

    QCOMPARE(defaultButtons(dialog), Buttons { connect });
    quit->setFocus(Qt::TabFocusReason);
    QCOMPARE(defaultButtons(dialog), Buttons { connect });

    dialog.setStatus(huxTelvoraClientInitDialog::Connecting);
    QCOMPARE(defaultButtons(dialog), Buttons());
    quit->setFocus(Qt::TabFocusReason);
    QCOMPARE(defaultButtons(dialog), Buttons());

    dialog.setStatus(huxTelvoraClientInitDialog::Idle);
    dialog.holdConnect(60000);
    QCOMPARE(defaultButtons(dialog), Buttons());
    dialog.holdConnect(0);
    QCOMPARE(defaultButtons(dialog), Buttons { connect });
}

// With the suite's button pictures, which look alike in every state, the
// dialog still shows where the keyboard focus is and which button Return
// presses.
void tst_huxTelvoraClientInitDialogKeys::focusAndDefaultButtonShow()
{
    huxTelvoraClientInitDialog &dialog = *m_dialog;
    QPushButton *connect = button(dialog, "connectBt");
    QPushButton *quit = button(dialog, "quitButton");

    connect->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(connect->hasFocus());
    const QImage quitWithoutFocus = picture(quit);
    quit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(quit->hasFocus());
    QVERIFY2(picture(quit) != quitWithoutFocus, "the focus does not show on Quit");

    const QImage connectAsDefault = picture(connect);
    connect->setDefault(false);
    QVERIFY2(picture(connect) != connectAsDefault, "the default button looks like any other");
}

QTEST_MAIN(tst_huxTelvoraClientInitDialogKeys)
#include "tst_huxTelvoraClientInitDialogKeys.moc"
