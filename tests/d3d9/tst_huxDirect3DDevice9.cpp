#include "huxD3D9TestDevice.h"

#include <d3d9.h>
#include <huxD3D9Testing.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <cstring>
#include <functional>

class tst_huxDirect3DDevice9 : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void direct3DDescribesTheScreen();
    void createsDeviceForWidget();
    void rejectsUnsupportedDevices_data();
    void rejectsUnsupportedDevices();
    void lostDeviceResetsAfterResourcesAreReleased();
    void objectsLiveAsLongAsTheyAreReferenced();
};

using ParameterChange = std::function<void(D3DPRESENT_PARAMETERS &, UINT &, D3DDEVTYPE &, DWORD &)>;
Q_DECLARE_METATYPE(ParameterChange)

void tst_huxDirect3DDevice9::cleanup()
{
    huxD3D9EndDeviceLoss();
    QCOMPARE(huxD3D9LiveObjectCount(), 0);
}

void tst_huxDirect3DDevice9::direct3DDescribesTheScreen()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SDK version 31"));
    QVERIFY(!Direct3DCreate9(31));

    huxD3D9Ref<IDirect3D9> direct3D(Direct3DCreate9(D3D_SDK_VERSION));
    QVERIFY(direct3D);
    QCOMPARE(huxD3D9LiveObjectCount(), 1);

    D3DDISPLAYMODE mode {};
    QCOMPARE(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    const QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(QSize(int(mode.Width), int(mode.Height)), screen->size());
    QCOMPARE(mode.Format, D3DFMT_X8R8G8B8);
    QCOMPARE(mode.RefreshRate, UINT(qRound(screen->refreshRate())));

    D3DCAPS9 caps {};
    QCOMPARE(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    QCOMPARE(caps.DeviceType, D3DDEVTYPE_HAL);
    QCOMPARE(caps.VertexProcessingCaps, DWORD(0)); // software vertex processing
    QVERIFY(caps.StretchRectFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR);
    QVERIFY(caps.StretchRectFilterCaps & D3DPTFILTERCAPS_MINFLINEAR);
    QVERIFY(caps.MaxTextureWidth >= 4096 && caps.MaxTextureHeight >= 4096);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("D3DDEVTYPE_HAL"));
    QCOMPARE(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, &caps),
             D3DERR_NOTAVAILABLE);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("default adapter"));
    QCOMPARE(direct3D->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
}

void tst_huxDirect3DDevice9::createsDeviceForWidget()
{
    huxD3D9TestDevice test(QSize(120, 70));
    QVERIFY(test.create());
    QCOMPARE(huxD3D9LiveObjectCount(), 2);

    // a zero back buffer size and an unknown format take the window's
    // client size and the display format, written back to the caller
    D3DPRESENT_PARAMETERS parameters = test.presentParameters();
    parameters.BackBufferWidth = 0;
    parameters.BackBufferHeight = 0;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.BackBufferCount = 0;
    huxD3D9Out<IDirect3DDevice9> created;
    QCOMPARE(test.direct3D()->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, test.window(),
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                           created),
             D3D_OK);
    const huxD3D9Ref<IDirect3DDevice9> second = created.take();
    QCOMPARE(parameters.BackBufferWidth, 120u);
    QCOMPARE(parameters.BackBufferHeight, 70u);
    QCOMPARE(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    QCOMPARE(parameters.BackBufferCount, 1u);
    QCOMPARE(second->TestCooperativeLevel(), D3D_OK);
}

void tst_huxDirect3DDevice9::rejectsUnsupportedDevices_data()
{
    QTest::addColumn<ParameterChange>("change");
    QTest::addColumn<HRESULT>("expected");
    QTest::addColumn<int>("warnings");

    const auto row = [](const char *name, ParameterChange change, HRESULT expected,
                        int warnings = 1) {
        QTest::newRow(name) << change << expected << warnings;
    };
    row(
        "hardware vertex processing",
        [](auto &, auto &, auto &, DWORD &flags) {
            flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        },
        D3DERR_INVALIDCALL);
    row(
        "no vertex processing",
        [](auto &, auto &, auto &, DWORD &flags) { flags = D3DCREATE_MULTITHREADED; },
        D3DERR_INVALIDCALL);
    row(
        "second adapter", [](auto &, UINT &adapter, auto &, auto &) { adapter = 1; },
        D3DERR_INVALIDCALL);
    row(
        "reference device", [](auto &, auto &, D3DDEVTYPE &type, auto &) { type = D3DDEVTYPE_REF; },
        D3DERR_NOTAVAILABLE);
    row(
        "full screen", [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) { p.Windowed = FALSE; },
        D3DERR_INVALIDCALL);
    row(
        "two back buffers",
        [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) { p.BackBufferCount = 2; },
        D3DERR_INVALIDCALL);
    row(
        "depth buffer",
        [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) { p.EnableAutoDepthStencil = TRUE; },
        D3DERR_INVALIDCALL);
    row(
        "flip swap effect",
        [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) { p.SwapEffect = D3DSWAPEFFECT_FLIP; },
        D3DERR_INVALIDCALL);
    row(
        "lockable back buffer",
        [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) {
            p.Flags |= D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        },
        D3DERR_INVALIDCALL);
    row(
        "16-bit back buffer",
        [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) {
            p.BackBufferFormat = D3DFORMAT(23);
        },
        D3DERR_INVALIDCALL);
    row(
        "back buffer beyond the texture limit",
        [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) { p.BackBufferWidth = 20000; },
        D3DERR_INVALIDCALL);
    row(
        "window that is no widget",
        [](D3DPRESENT_PARAMETERS &p, auto &, auto &, auto &) {
            p.hDeviceWindow = reinterpret_cast<HWND>(quintptr(0x7fff1234));
        },
        D3DERR_INVALIDCALL, 2);
}

void tst_huxDirect3DDevice9::rejectsUnsupportedDevices()
{
    QFETCH(ParameterChange, change);
    QFETCH(HRESULT, expected);
    QFETCH(int, warnings);

    huxD3D9TestDevice test;
    QVERIFY(QTest::qWaitForWindowExposed(test.widget()));
    huxD3D9Ref<IDirect3D9> direct3D(Direct3DCreate9(D3D_SDK_VERSION));
    D3DPRESENT_PARAMETERS parameters = test.presentParameters();
    UINT adapter = D3DADAPTER_DEFAULT;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    change(parameters, adapter, type, flags);
    const D3DPRESENT_PARAMETERS given = parameters;

    IDirect3DDevice9 *device = reinterpret_cast<IDirect3DDevice9 *>(quintptr(1));
    for (int i = 0; i < warnings; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("."));
    QCOMPARE(direct3D->CreateDevice(adapter, type, test.window(), flags, &parameters, &device),
             expected);
    QVERIFY(!device);
    QVERIFY(std::memcmp(&parameters, &given, sizeof(parameters)) == 0); // nothing written back
    QCOMPARE(huxD3D9LiveObjectCount(), 1);
}

void tst_huxDirect3DDevice9::lostDeviceResetsAfterResourcesAreReleased()
{
    huxD3D9TestDevice test(QSize(32, 24));
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    huxD3D9Out<IDirect3DTexture9> createdTexture;
    QCOMPARE(device->CreateTexture(32, 24, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                   D3DPOOL_DEFAULT, createdTexture, nullptr),
             D3D_OK);
    huxD3D9Ref<IDirect3DTexture9> texture = createdTexture.take();
    huxD3D9Ref<IDirect3DVertexBuffer9> vertices = test.quad(QRectF(0, 0, 32, 24));
    QVERIFY(vertices);

    huxD3D9InjectDeviceLost();
    QCOMPARE(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    QCOMPARE(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3DERR_DEVICELOST);
    QCOMPARE(device->BeginScene(), D3DERR_DEVICELOST);
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS parameters = test.presentParameters();
    QCOMPARE(device->Reset(&parameters), D3DERR_DEVICELOST);
    huxD3D9Out<IDirect3DDevice9> another;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("during a device loss"));
    QCOMPARE(test.direct3D()->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, test.window(),
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                           another),
             D3DERR_DEVICELOST);
    QCOMPARE(device->TestCooperativeLevel(), D3DERR_DEVICELOST);

    huxD3D9EndDeviceLoss();
    QCOMPARE(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("still alive"));
    QCOMPARE(device->Reset(&parameters), D3DERR_INVALIDCALL);
    QCOMPARE(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    texture.reset();
    vertices.reset();
    // without a window or size of its own, Reset takes the focus window's
    // client size, as the device creation does
    test.widget()->resize(48, 36);
    parameters = test.presentParameters();
    parameters.hDeviceWindow = nullptr;
    parameters.BackBufferWidth = parameters.BackBufferHeight = 0;
    QCOMPARE(device->Reset(&parameters), D3D_OK);
    QCOMPARE(QSize(int(parameters.BackBufferWidth), int(parameters.BackBufferHeight)),
             QSize(48, 36));
    QCOMPARE(device->TestCooperativeLevel(), D3D_OK);

    // presentation resumes with the new back buffer size; the states are the
    // defaults again, so drawing needs lighting switched off anew
    QCOMPARE(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const QImage shown = test.grab();
    QCOMPARE(shown.size(), QSize(48, 36));
    QCOMPARE(shown.pixel(47, 35), qRgb(0, 255, 0));
    vertices = test.quad(QRectF(0, 0, 48, 36));
    QCOMPARE(device->BeginScene(), D3D_OK);
    QCOMPARE(device->SetFVF(huxD3D9TestDevice::vertexFormat), D3D_OK);
    QCOMPARE(device->SetStreamSource(0, vertices.get(), 0, sizeof(huxD3D9TestVertex)), D3D_OK);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("lighting"));
    QCOMPARE(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL);
    QCOMPARE(device->EndScene(), D3D_OK);
}

void tst_huxDirect3DDevice9::objectsLiveAsLongAsTheyAreReferenced()
{
    huxD3D9TestDevice test;
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();

    huxD3D9Out<IDirect3DTexture9> createdTexture;
    QCOMPARE(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   createdTexture, nullptr),
             D3D_OK);
    huxD3D9Ref<IDirect3DTexture9> texture = createdTexture.take();
    huxD3D9Out<IDirect3DSurface9> level;
    QCOMPARE(texture->GetSurfaceLevel(0, level), D3D_OK);
    huxD3D9Ref<IDirect3DSurface9> levelSurface = level.take();
    huxD3D9Out<IDirect3DSurface9> createdSurface;
    QCOMPARE(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                 createdSurface, nullptr),
             D3D_OK);
    huxD3D9Ref<IDirect3DSurface9> surface = createdSurface.take();
    huxD3D9Ref<IDirect3DVertexBuffer9> vertices = test.quad(QRectF(0, 0, 8, 8));
    QVERIFY(vertices);
    QCOMPARE(device->SetTexture(0, texture.get()), D3D_OK);
    QCOMPARE(device->SetStreamSource(0, vertices.get(), 0, sizeof(huxD3D9TestVertex)), D3D_OK);
    // Direct3D object, device, texture with its level, surface, vertex buffer
    QCOMPARE(huxD3D9LiveObjectCount(), 6);

    // the texture level shares the texture's count
    QCOMPARE(levelSurface->AddRef(), 3u);
    QCOMPARE(texture->Release(), 2u);

    // released out of order: the resources keep the device (and it the
    // Direct3D object) alive, the level keeps its texture
    test.releaseDevice();
    texture.release()->Release();
    QCOMPARE(huxD3D9LiveObjectCount(), 6);
    D3DLOCKED_RECT locked {};
    QCOMPARE(levelSurface->LockRect(&locked, nullptr, 0), D3D_OK);
    QCOMPARE(levelSurface->UnlockRect(), D3D_OK);
    levelSurface.reset();
    QCOMPARE(huxD3D9LiveObjectCount(), 4);
    vertices.reset(); // bound to stream 0: unbound on release
    surface.reset();
    QCOMPARE(huxD3D9LiveObjectCount(), 0);
}

QTEST_MAIN(tst_huxDirect3DDevice9)
#include "tst_huxDirect3DDevice9.moc"
