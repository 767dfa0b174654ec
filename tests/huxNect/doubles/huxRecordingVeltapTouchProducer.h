#pragma once

#include "huxScriptedVeltapTouchProducer.h"

#include <QPair>

/*!
 * A scripted producer that also takes the settings a producer may leave to
 * the base (hand segmentation, filters, hand area), counts its sensor-id
 * requests and its recording starts and stops.
 */
class huxRecordingVeltapTouchProducer : public huxScriptedVeltapTouchProducer
{
    Q_OBJECT
public:
    using huxScriptedVeltapTouchProducer::huxScriptedVeltapTouchProducer;

    void setRequestedSensorId(const QString &id) override
    {
        huxScriptedVeltapTouchProducer::setRequestedSensorId(id);
        ++m_sensorIdRequests;
    }
    int sensorIdRequests() const { return m_sensorIdRequests; }
    int handSegmentationMode() const override { return m_handSegmentationMode; }
    void getOneEuroFilterParameters(double &minCutoffFrequency, double &slope) const override
    {
        minCutoffFrequency = m_fingerFilter.first;
        slope = m_fingerFilter.second;
    }
    void getHandBarycenterOneEuroFilterParameters(double &minCutoffFrequency,
                                                  double &slope) const override
    {
        minCutoffFrequency = m_handFilter.first;
        slope = m_handFilter.second;
    }
    double handArea() const override { return m_handArea; }
    bool isRecording() const override { return m_recording; }
    int recordingStarts() const { return m_recordingStarts; }
    int recordingStops() const { return m_recordingStops; }

public slots:
    void setHandSegmentationMode(int mode) override { m_handSegmentationMode = mode; }
    void setOneEuroFilterParameters(double minCutoffFrequency, double slope) override
    {
        m_fingerFilter = { minCutoffFrequency, slope };
    }
    void setHandBarycenterOneEuroFilterParameters(double minCutoffFrequency, double slope) override
    {
        m_handFilter = { minCutoffFrequency, slope };
    }
    void setHandArea(double area) override { m_handArea = area; }
    void startRecording() override
    {
        m_recording = true;
        ++m_recordingStarts;
    }
    void stopRecording() override
    {
        m_recording = false;
        ++m_recordingStops;
    }

private:
    int m_sensorIdRequests = 0;
    int m_handSegmentationMode = 0;
    QPair<double, double> m_fingerFilter;
    QPair<double, double> m_handFilter;
    double m_handArea = 0.0;
    bool m_recording = false;
    int m_recordingStarts = 0;
    int m_recordingStops = 0;
};
