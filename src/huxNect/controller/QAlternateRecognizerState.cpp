#include "QAlternateRecognizerState.h"

#include "QSkeletonPoseRecognizer.h"

QAlternateRecognizerState::QAlternateRecognizerState(QSkeletonPoseRecognizer *recognizer,
                                                     QState *parent)
    : QState(parent)
    , m_recognizer(recognizer)
{ }

void QAlternateRecognizerState::onEntry(QEvent *event)
{
    QState::onEntry(event);
    if (m_recognizer)
        m_recognizer->setUseAlternateDetectionArea(true);
}

void QAlternateRecognizerState::onExit(QEvent *event)
{
    QState::onExit(event);
    if (m_recognizer)
        m_recognizer->setUseAlternateDetectionArea(false);
}
