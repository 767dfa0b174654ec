#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxServerStream.h"
#include "huxTvrInputSender.h"

#include <QString>
#include <QUuid>

class huxTvrInputSenderPrivate
{
    Q_DECLARE_PUBLIC(huxTvrInputSender)
public:
    explicit huxTvrInputSenderPrivate(huxTvrInputSender *q);

    huxTvrInputSender *q_ptr;
    huxServerStream stream;
    QString host;
    int port = -1;
    float decoderFrameTime = 0.f;
    QUuid clientUid;
};
