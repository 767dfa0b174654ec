#pragma once

#include <QString>

/*!
 * A named windowing preset: the grey-value window of the 2-D views and the
 * one of the 3-D rendering, each as centre and width.
 */
class huxWindowingPreset
{
public:
    huxWindowingPreset() = default;
    huxWindowingPreset(const QString &name, double center, double width, double volumeCenter,
                       double volumeWidth)
        : m_name(name)
        , m_center(center)
        , m_width(width)
        , m_volumeCenter(volumeCenter)
        , m_volumeWidth(volumeWidth)
    { }

    const QString &name() const { return m_name; }
    double center() const { return m_center; }
    double width() const { return m_width; }
    double volumeCenter() const { return m_volumeCenter; }
    double volumeWidth() const { return m_volumeWidth; }
    bool isNull() const { return m_name.isNull(); }

    bool operator==(const huxWindowingPreset &o) const
    {
        return m_name == o.m_name && m_center == o.m_center && m_width == o.m_width
            && m_volumeCenter == o.m_volumeCenter && m_volumeWidth == o.m_volumeWidth;
    }
    bool operator!=(const huxWindowingPreset &o) const { return !(*this == o); }

private:
    QString m_name;
    double m_center = 0.0;
    double m_width = 0.0;
    double m_volumeCenter = 0.0;
    double m_volumeWidth = 0.0;
};
