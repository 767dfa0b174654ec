#include "huxScriptedVeltapTouchProducer.h"

huxScriptedVeltapTouchProducer::huxScriptedVeltapTouchProducer(ControllerType type)
    : m_type(type)
{ }

void huxScriptedVeltapTouchProducer::getThresholds(int &xmin, int &xmax, int &ymin, int &ymax,
                                                   int &zmin, int &zmax) const
{
    xmin = m_thresholds[0];
    xmax = m_thresholds[1];
    ymin = m_thresholds[2];
    ymax = m_thresholds[3];
    zmin = m_thresholds[4];
    zmax = m_thresholds[5];
}

void huxScriptedVeltapTouchProducer::setThresholds(int xmin, int xmax, int ymin, int ymax, int zmin,
                                                   int zmax)
{
    m_thresholds = { xmin, xmax, ymin, ymax, zmin, zmax };
}
