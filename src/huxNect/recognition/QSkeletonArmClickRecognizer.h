#pragma once

#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QVector3D>

class QSkeletonArmClickRecognizerPrivate;

/*!
 * Recognises an arm click: the hand comes into the click area in front of
 * the body and leaves it again with a downward movement, within time().
 *
 * Drive it by emitting inside() or outside() (or connecting signals of your
 * own to them) once per skeleton frame, with the hand's position. A click
 * needs outside, inside, outside; the second outside must come before the
 * time since the inside has run out, and the way from the entry to the exit
 * position must point downward (normalised y below -0.71). After each
 * attempt, click or not, the recognizer needs a new outside to arm again.
 *
 * The recognition runs on a state machine that starts once control returns
 * to the event loop after construction. GUI thread.
 */
class HUXNECT_EXPORT QSkeletonArmClickRecognizer : public QObject
{
    Q_OBJECT
public:
    explicit QSkeletonArmClickRecognizer(QObject *parent = nullptr);
    ~QSkeletonArmClickRecognizer() override;

    // the longest time in milliseconds the hand may stay inside (500 by
    // default); a new value applies from the next entry
    void setTime(int milliseconds);
    int time() const;

signals:
    void inside(QVector3D pos = QVector3D());
    void outside(QVector3D pos = QVector3D());
    void click();
    // ends an attempt; the recognizer emits it itself
    void reset();

protected slots:
    void onState2Entered();
    void onState3Entered();
    void onInsideOutside(QVector3D pos);

private:
    Q_DECLARE_PRIVATE(QSkeletonArmClickRecognizer)
    QScopedPointer<QSkeletonArmClickRecognizerPrivate> d_ptr;
};
