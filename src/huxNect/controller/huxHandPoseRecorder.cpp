#include "huxHandPoseRecorder.h"

#include "QSkeletonWriter.h"
#include "huxFileSystemHelper.h"
#include "huxNectLogging.h"
#include "huxXmlHelper.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QXmlStreamWriter>

huxHandPoseRecorder::huxHandPoseRecorder() = default;

huxHandPoseRecorder::~huxHandPoseRecorder() = default;

QString huxHandPoseRecorder::fileName() const
{
    return m_opened ? m_fileName : QString();
}

QString huxHandPoseRecorder::handStateName(int handState)
{
    switch (handState) {
    case QSkeletonData::HandOpen:
        return QStringLiteral("HandOpen");
    case QSkeletonData::HandL:
        return QStringLiteral("HandL");
    case QSkeletonData::HandElse:
        return QStringLiteral("HandElse");
    case QSkeletonData::HandV:
        return QStringLiteral("HandV");
    }
    qCWarning(lcHuxNect) << " Unknown HandState " << handState;
    return QString();
}

void huxHandPoseRecorder::open()
{
    m_fileName = QDir::tempPath() + QLatin1String("/handPoses-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))
        + QLatin1String(".xml");
    // a name anyone can foresee in a folder everyone shares: never follow or
    // reuse what is there, and keep the recording to the user
    if (!huxFileSystemHelper::createPrivateFile(m_fileName)) {
        qCWarning(lcHuxNect) << "Hand-pose recording disabled: cannot create" << m_fileName;
        m_failed = true;
        return;
    }
    m_writer.reset(new QSkeletonWriter);
    m_writer->setIncludeDepthMap(true);
    m_writer->setIncludeUserMap(true);
    if (!m_writer->open(m_fileName, false)) {
        m_writer.reset();
        m_failed = true;
        return;
    }
    m_opened = true;
    qCDebug(lcHuxNect) << "Opened recording file : " << m_fileName;
}

void huxHandPoseRecorder::record(const QSkeletonData &data,
                                 const QList<QSkeletonData::HandState> &handStates)
{
    if (m_failed)
        return;
    if (!m_opened)
        open();
    if (!m_opened)
        return;
    QStringList names;
    for (QSkeletonData::HandState state : handStates)
        names << handStateName(state);
    QXmlStreamWriter *xml = m_writer->xmlWriter();
    huxXmlHelper::ScopedXmlElement pose(*xml, QStringLiteral("pose"));
    xml->writeAttribute(QStringLiteral("shouldMatchPoses"), names.join(QLatin1Char(',')));
    xml->writeAttribute(QStringLiteral("shouldNotMatchPoses"), QString());
    m_writer->serializeQSkeletonData(data);
}
