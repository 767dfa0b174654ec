#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include <QPointer>
#include <QState>

class QSkeletonPoseRecognizer;

/*!
 * A state of the interaction state machine during which the pose recognizer
 * that led into it uses its alternate detection area: the area is switched
 * on when the state is entered and off when it is left, which gives the
 * states hysteresis. A null recognizer is skipped.
 */
class QAlternateRecognizerState : public QState
{
    Q_OBJECT
public:
    QAlternateRecognizerState(QSkeletonPoseRecognizer *recognizer, QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    QPointer<QSkeletonPoseRecognizer> m_recognizer;
};
