#pragma once

#include "huxNect_export.h"

#include <QColor>
#include <QObject>
#include <QScopedPointer>
#include <QVariant>

class VavodiParametersPrivate;

/*!
 * Limits with which an arm enters and leaves an area (the interaction area,
 * a menu): angles in degrees, stretch as the arm's straightness.
 */
struct InOutValues
{
    int vAngleIn = 0;
    int hAngleIn = 0;
    double stretchIn = 0.0;
    int vAngleOut = 0;
    int hAngleOut = 0;
    double stretchOut = 0.0;
};

/*!
 * Every tunable value of skeleton interaction, read from the settings
 * section "kinect" when constructed and kept up to date with every later
 * change of that section (changes of other sections are ignored).
 *
 * One shared instance serves the process: huxNectCommonHelper::parameters().
 * The object lives in the GUI thread, where the settings changes arrive; the
 * getters may be called from any thread (sensor workers read them per frame).
 * Distances are in the sensor's depth unit, angles in degrees.
 */
class HUXNECT_EXPORT VavodiParameters : public QObject
{
    Q_OBJECT
public:
    // reads the settings and follows their changes
    explicit VavodiParameters(QObject *parent = nullptr);
    // a snapshot of `other`'s values; it does not follow settings changes
    explicit VavodiParameters(const VavodiParameters &other, QObject *parent = nullptr);
    ~VavodiParameters() override;

    InOutValues lrMenuParams() const;
    InOutValues topMenuParams() const;
    InOutValues interactionParams() const;
    InOutValues multiParams() const;
    double defaultDistance() const; // always 300
    QColor interactiveColor() const;
    QColor defaultColor() const;
    double smoothing() const;
    double sensitivityFactor() const;
    double speedFactor() const;
    double minDistFromSensor() const;
    double maxDistFromSensor() const;
    double motionMax() const;
    double verticalAngleMax() const;
    double slicingSpeedFactor() const;
    double rotatingSpeedFactor() const;
    double windowingSpeedFactor() const;
    double panningSpeedFactor() const;
    double zoomingSpeedFactor() const;
    bool recording() const;
    bool handPoseRecording() const;

protected slots:
    // (re)reads every value from the settings store
    void read();
    // applies one setting change; other sections and unknown keys are ignored
    void update(const QString &section, const QString &key, const QVariant &value);

private:
    Q_DECLARE_PRIVATE(VavodiParameters)
    QScopedPointer<VavodiParametersPrivate> d_ptr;
};
