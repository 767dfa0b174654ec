#include "huxPictureChangeDetector_p.h"

#include "huxAbstractVideoEncoder.h"

#include <utility>

bool huxPictureChangeDetector::grabbedPictureChanged(huxAbstractVideoEncoder *encoder,
                                                     const QSize &windowSize)
{
    m_grabbedValid = encoder && encoder->readGrabbedPicture(&m_grabbed);
    m_grabbedWindowSize = windowSize;
    if (!m_grabbedValid || !m_sentValid)
        return true;
    return m_grabbedWindowSize != m_sentWindowSize || m_grabbed != m_sent;
}

void huxPictureChangeDetector::accept()
{
    // the buffers change places: the next read reuses the old picture's memory
    std::swap(m_sent, m_grabbed);
    m_sentWindowSize = m_grabbedWindowSize;
    m_sentValid = m_grabbedValid;
    m_grabbedValid = false;
}
