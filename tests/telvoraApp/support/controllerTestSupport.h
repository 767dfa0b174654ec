#pragma once

#include "huxServerTrust.h"
#include "brokerRun.h"
#include "huxClientMessageBox.h"
#include "huxTelvoraClientWidgetBase.h"
#include "huxTestProgram.h"
#include "testPorts.h"

#include <QPoint>
#include <QSize>

#include <memory>
#include <vector>

//! A session window that draws nothing.
class testSessionWindow : public huxTelvoraClientWidgetBase
{
    Q_OBJECT
public:
    using huxTelvoraClientWidgetBase::huxTelvoraClientWidgetBase;
    void customRender() override { }
    void toggleStatistics() override { }
};

//! The boxes a controller would have shown; hand presenter() to the controller.
class messageBoxLog
{
public:
    huxClientMessageBoxPresenter presenter();
    int count() const { return int(m_boxes.size()); }
    const huxClientMessageBox &at(int index) const { return m_boxes.at(std::size_t(index)); }

private:
    std::vector<huxClientMessageBox> m_boxes;
};

class huxTelvoraClientController;


/*!
 * The trust of a client that speaks the unencrypted protocol: for the tests
 * of the controller's session logic against stand-in servers that do not
 * speak TLS (what TLS changes is tested with servers that do).
 */
huxServerTrust plainProtocolTrust();

//! A controller that shows its boxes in the log and connects straight to host:port.
std::unique_ptr<huxTelvoraClientController> bypassingController(huxTelvoraClientWidgetBase *window,
                                                                messageBoxLog &boxes,
                                                                const QString &host, int port);

//! Where the push button with the text sits in the demo window at that size.
QPoint demoButtonCentre(const QSize &windowSize, const QString &text);
