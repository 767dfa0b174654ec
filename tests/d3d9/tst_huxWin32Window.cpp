#include "huxD3D9TestDevice.h"

#include <d3d9.h>
#include <huxD3D9Testing.h>
#include <windows.h>

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

// The Win32 window calls answer in device pixels; this test runs with a
// device pixel ratio of 2 so that logical and device sizes differ.
class tst_huxWin32Window : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void virtualScreenMetrics();
    void clientRectFollowsTheWidget();
    void clientRectOfNoWidget();
    void backBufferHasTheClientSize();
};

void tst_huxWin32Window::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void tst_huxWin32Window::cleanup()
{
    QCOMPARE(huxD3D9LiveObjectCount(), 0);
}

void tst_huxWin32Window::virtualScreenMetrics()
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(GetSystemMetrics(SM_XVIRTUALSCREEN), desktop.x() * 2);
    QCOMPARE(GetSystemMetrics(SM_YVIRTUALSCREEN), desktop.y() * 2);
    QCOMPARE(GetSystemMetrics(SM_CXVIRTUALSCREEN), desktop.width() * 2);
    QCOMPARE(GetSystemMetrics(SM_CYVIRTUALSCREEN), desktop.height() * 2);
    QVERIFY(GetSystemMetrics(SM_CXVIRTUALSCREEN) > 0);
    QCOMPARE(GetSystemMetrics(4711), 0);
}

void tst_huxWin32Window::clientRectFollowsTheWidget()
{
    QWidget window;
    window.resize(150, 90);
    QWidget child(&window);
    child.setGeometry(10, 20, 33, 17);
    const HWND windowHandle = reinterpret_cast<HWND>(window.winId());
    const HWND childHandle = reinterpret_cast<HWND>(child.winId()); // a native child
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    RECT rect { -1, -1, -1, -1 };
    QCOMPARE(GetClientRect(windowHandle, &rect), TRUE);
    QCOMPARE(QRect(rect.left, rect.top, rect.right, rect.bottom), QRect(0, 0, 300, 180));
    QCOMPARE(GetClientRect(childHandle, &rect), TRUE);
    QCOMPARE(QSize(rect.right, rect.bottom), QSize(66, 34));
    QCOMPARE(QPoint(rect.left, rect.top), QPoint(0, 0));

    window.resize(200, 120);
    QCOMPARE(GetClientRect(windowHandle, &rect), TRUE);
    QCOMPARE(QSize(rect.right, rect.bottom), window.size() * 2);
}

void tst_huxWin32Window::clientRectOfNoWidget()
{
    RECT rect { 1, 2, 3, 4 };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No widget has the window handle"));
    QCOMPARE(GetClientRect(reinterpret_cast<HWND>(quintptr(0x7fff4321)), &rect), FALSE);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No widget has the window handle"));
    QCOMPARE(GetClientRect(nullptr, &rect), FALSE);
    QCOMPARE(rect.right, 3); // untouched

    QWidget window;
    QCOMPARE(GetClientRect(reinterpret_cast<HWND>(window.winId()), nullptr), FALSE);
}

void tst_huxWin32Window::backBufferHasTheClientSize()
{
    huxD3D9TestDevice test(QSize(30, 20));
    QVERIFY(QTest::qWaitForWindowExposed(test.widget()));
    huxD3D9Ref<IDirect3D9> direct3D(Direct3DCreate9(D3D_SDK_VERSION));
    D3DDISPLAYMODE mode {};
    QCOMPARE(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    QCOMPARE(QSize(int(mode.Width), int(mode.Height)),
             QGuiApplication::primaryScreen()->size() * 2);

    RECT client {};
    QCOMPARE(GetClientRect(test.window(), &client), TRUE);
    D3DPRESENT_PARAMETERS parameters = test.presentParameters();
    parameters.BackBufferWidth = 0;
    parameters.BackBufferHeight = 0;
    huxD3D9Out<IDirect3DDevice9> created;
    QCOMPARE(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, test.window(),
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, created),
             D3D_OK);
    const huxD3D9Ref<IDirect3DDevice9> device = created.take();
    QCOMPARE(QSize(int(parameters.BackBufferWidth), int(parameters.BackBufferHeight)),
             QSize(60, 40));
    QCOMPARE(QSize(client.right, client.bottom), QSize(60, 40));
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    tst_huxWin32Window test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_huxWin32Window.moc"
