#include "controllerTestSupport.h"

#include "huxServerTrust.h"

#include "huxDemoWorkstationWindow.h"
#include "huxTelvoraClientController.h"

#include <QPushButton>
#include <QTest>

huxClientMessageBoxPresenter messageBoxLog::presenter()
{
    return [this](const huxClientMessageBox &box) {
        m_boxes.push_back(box);
    };
}

huxServerTrust plainProtocolTrust()
{
    huxServerTrust trust;
    trust.setPlain(true);
    return trust;
}

std::unique_ptr<huxTelvoraClientController> bypassingController(huxTelvoraClientWidgetBase *window,
                                                                messageBoxLog &boxes,
                                                                const QString &host, int port)
{
    auto controller = std::make_unique<huxTelvoraClientController>();
    controller->setMessageBoxPresenter(boxes.presenter());
    controller->setTelvoraClientWidget(window);
    controller->setBypassBroker(true);
    controller->setServerTrust(plainProtocolTrust());
    controller->setBrokerHost(host);
    controller->setBrokerPort(port);
    return controller;
}

QPoint demoButtonCentre(const QSize &windowSize, const QString &text)
{
    // the same window the server shows, laid out at the same size
    huxDemoWorkstationWindow window;
    window.resize(windowSize);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QPoint();
    const QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
    for (const QPushButton *button : buttons) {
        if (button->text() == text)
            return button->mapTo(&window, button->rect().center());
    }
    return QPoint();
}
