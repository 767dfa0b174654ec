#include "huxXmlHelper.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace huxXmlHelper {

ScopedXmlElement::ScopedXmlElement(QXmlStreamWriter &writer, const QString &name)
    : m_writer(writer)
{
    m_writer.writeStartElement(name);
}

ScopedXmlElement::~ScopedXmlElement()
{
    m_writer.writeEndElement();
}

bool ensureStartElement(QXmlStreamReader &reader, const QString &name)
{
    while (!(reader.isStartElement() && reader.name() == name)) {
        if (reader.atEnd())
            return false;
        reader.readNext();
    }
    return true;
}

} // namespace huxXmlHelper
