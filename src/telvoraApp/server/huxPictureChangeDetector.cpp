#include "huxPictureChangeDetector_p.h"

#include "huxAbstractVideoEncoder.h"

bool huxPictureChangeDetector::grabbedPictureChanged(huxAbstractVideoEncoder *encoder,
                                                     const QSize &windowSize)
{
    // let go of the last unsent picture first, so that its memory takes the new one
    m_grabbed = QImage();
    if (encoder)
        m_grabbed = encoder->readGrabbedPicture();
    m_grabbedWindowSize = windowSize;
    if (m_grabbed.isNull() || m_sent.isNull())
        return true;
    return m_grabbedWindowSize != m_sentWindowSize || m_grabbed != m_sent;
}

void huxPictureChangeDetector::accept()
{
    // the sent picture is held on to: the encoder reads the next one into its other picture
    m_sent = std::move(m_grabbed);
    m_grabbed = QImage();
    m_sentWindowSize = m_grabbedWindowSize;
}
