#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcore API. It may change without notice.
//

// The private part of huxUpdateChecker.

#include "huxUpdateChecker.h"

#include <QNetworkAccessManager>
#include <QPointer>

class QNetworkReply;

class huxUpdateCheckerPrivate
{
    Q_DECLARE_PUBLIC(huxUpdateChecker)
public:
    explicit huxUpdateCheckerPrivate(huxUpdateChecker *q);

    void onReadyRead();
    void onFinished();
    void finish();
    //! Emits updateAvailable() when the answer names a newer version at a web address.
    void evaluateAnswer(const QByteArray &answer);

    huxUpdateChecker *const q_ptr;
    QUrl serverAddress;
    QString applicationName;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> reply;
    QByteArray answer;
};
