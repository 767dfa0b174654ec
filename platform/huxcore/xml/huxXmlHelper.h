#pragma once

#include "huxcore_export.h"

#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace huxXmlHelper {

/*!
 * Writes an element's start tag when constructed and its end tag when
 * destroyed, so that whatever is written during its life lies inside the
 * element:
 *
 *     {
 *         huxXmlHelper::ScopedXmlElement pose(writer, QStringLiteral("pose"));
 *         writer.writeAttribute(...);
 *     } // </pose>
 *
 * The writer must outlive the scoped element.
 */
class HUXCORE_EXPORT ScopedXmlElement
{
public:
    ScopedXmlElement(QXmlStreamWriter &writer, const QString &name);
    ~ScopedXmlElement();

private:
    Q_DISABLE_COPY(ScopedXmlElement)
    QXmlStreamWriter &m_writer;
};

// Leaves `reader` on a start element called `name`: true at once when it
// already stands on one, otherwise it reads forward (into children, past
// siblings and out of closed parents) to the next one. False when the
// document ends or is malformed before one is found; the reader then stands
// at the end or on the error.
HUXCORE_EXPORT bool ensureStartElement(QXmlStreamReader &reader, const QString &name);

} // namespace huxXmlHelper
