#pragma once

#include "QSkeletonData.h"
#include "huxAbstractProcess.h"
#include "huxNect_export.h"

#include <QPointF>
#include <QScopedPointer>
#include <QVector3D>

class QSkeletonDataAbstractProcessPrivate;

/*!
 * Base of the steps that process skeleton frames: pose recognizers, hand-state
 * recognizers from plug-ins, feature extractors.
 *
 * A step keeps the frames handed to setInput() on numbered channels (until
 * replaced), computes in generateData() when update() is called and leaves
 * its result in the output frame. A disabled step passes channel 0 through.
 * Steps run in their caller's thread and take no locks.
 *
 * The class also holds the process-wide conversion between the sensor's
 * projective (image) coordinates and real-world 3-D coordinates, which a
 * sensor plug-in registers before frames flow and anyone may then call from
 * any thread.
 */
class HUXNECT_EXPORT QSkeletonDataAbstractProcess : public huxAbstractProcess
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
public:
    using ProjectiveToRealWorldFunction = QVector3D (*)(const QPointF &point, void *userData,
                                                        bool &ok);
    using RealWorldToProjectiveFunction = QPointF (*)(const QVector3D &point, void *userData,
                                                      bool &ok);

    // `parent` also becomes the framework parent when it is a process
    explicit QSkeletonDataAbstractProcess(QObject *parent = nullptr);
    ~QSkeletonDataAbstractProcess() override;

    // the frame stored on `channel`, or an empty frame when it was never set
    QSkeletonData input(int channel) const;
    QSkeletonData outputSkeletonData() const;
    bool enabled() const;

    // The registered sensor conversions; they replace earlier ones, and a
    // null function removes the conversion. The user pointer is handed to the
    // function on every call and is neither owned nor freed here.
    static void registerProjectiveToRealWorldFunction(ProjectiveToRealWorldFunction function,
                                                      void *userData);
    static void registerRealWorlToProjectiveFunction(RealWorldToProjectiveFunction function,
                                                     void *userData);
    // what the registered function returns; a null point and ok false when
    // none is registered
    static QVector3D convertProjectiveToRealWorld(const QPointF &point, bool &ok);
    static QPointF convertRealWorldToProjective(const QVector3D &point, bool &ok);

    // the framework's data-object input; such data does not reach the
    // skeleton channels
    using huxAbstractProcess::setInput;

public slots:
    // stores `data` on `channel`, replacing the earlier frame, then calls onInputSet()
    void setInput(const QSkeletonData &data, int channel = 0);
    // 0 for success; 1 when no input was ever set or the step failed
    int update() override;
    void setEnabled(bool value);

protected:
    virtual void onInputSet(const QSkeletonData &data, int channel);
    // the step's computation; fills r_output() and returns 0 on success
    virtual int generateData();
    QSkeletonData &r_output();

private:
    Q_DISABLE_COPY(QSkeletonDataAbstractProcess)
    Q_DECLARE_PRIVATE(QSkeletonDataAbstractProcess)
    QScopedPointer<QSkeletonDataAbstractProcessPrivate> d_ptr;
};
