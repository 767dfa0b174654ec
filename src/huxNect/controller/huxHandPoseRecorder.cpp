#include "huxHandPoseRecorder.h"

#include "huxFileSystemHelper.h"
#include "huxNectLogging.h"
#include "huxStorage.h"
#include "huxXmlHelper.h"

#include <QDateTime>
#include <QStringList>

namespace {
// what ends the library after the samples, as the XML writer would put it
const QByteArray closingText = QByteArrayLiteral("\n</poseLibrary>\n");
} // namespace

huxHandPoseRecorder::huxHandPoseRecorder()
    : m_textDevice(&m_text)
{
    m_serializer.setIncludeDepthMap(true);
    m_serializer.setIncludeUserMap(true);
}

huxHandPoseRecorder::~huxHandPoseRecorder()
{
    // every sample is complete in the file already
    if (!m_file.isOpen())
        return;
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        qCWarning(lcHuxNect) << "Cannot close hand-pose recording" << m_path << ':'
                             << m_file.errorString();
}

bool huxHandPoseRecorder::isRecording() const
{
    return m_state == State::Recording;
}

QString huxHandPoseRecorder::fileName() const
{
    return m_path;
}

QString huxHandPoseRecorder::recordingFolder()
{
    return huxStorage::applicationDataLocation() + QStringLiteral("/handPoses");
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

void huxHandPoseRecorder::start()
{
    m_state = State::Stopped;
    const QString folder = recordingFolder();
    const QString prefix =
        QStringLiteral("handPoses-%1-")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    if (huxFileSystemHelper::createPrivateFolder(folder))
        m_path = huxFileSystemHelper::createUniquePrivateFile(folder, prefix,
                                                              QStringLiteral(".xml"), &m_file);
    if (m_path.isEmpty()) {
        qCWarning(lcHuxNect) << "Hand-pose recording disabled: cannot create a file in" << folder;
        return;
    }
    m_state = State::Recording;
    qCDebug(lcHuxNect) << "Opened recording file : " << m_path;
    // the document's start goes to the file with the first sample
    m_textDevice.open(QIODevice::WriteOnly);
    m_xml.setDevice(&m_textDevice);
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(1);
    m_xml.writeStartDocument();
    m_xml.writeStartElement(QStringLiteral("poseLibrary"));
}

void huxHandPoseRecorder::record(const QSkeletonData &data,
                                 const QList<QSkeletonData::HandState> &handStates)
{
    if (m_state == State::NotStarted)
        start();
    if (m_state != State::Recording)
        return;
    QStringList names;
    for (QSkeletonData::HandState state : handStates)
        names << handStateName(state);
    {
        huxXmlHelper::ScopedXmlElement pose(m_xml, QStringLiteral("pose"));
        m_xml.writeAttribute(QStringLiteral("shouldMatchPoses"), names.join(QLatin1Char(',')));
        m_xml.writeAttribute(QStringLiteral("shouldNotMatchPoses"), QString());
        m_serializer.serializeQSkeletonData(m_xml, data);
    }
    writeSample(m_text);
    m_text.clear();
    m_textDevice.seek(0);
}

bool huxHandPoseRecorder::writeAt(qint64 position, const QByteArray &bytes)
{
    if (!m_file.seek(position))
        return false;
    // a short write is followed by one more, which tells the cause
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 put = m_file.write(bytes.constData() + written, bytes.size() - written);
        if (put <= 0)
            return false;
        written += put;
    }
    return true;
}

void huxHandPoseRecorder::writeSample(const QByteArray &text)
{
    if (writeAt(m_closingPosition, text + closingText)) {
        m_closingPosition += text.size();
        return;
    }
    const QString cause = m_file.errorString();
    m_file.unsetError();
    if (m_closingPosition == 0) {
        // not even the first sample: no library to keep
        stop(cause);
        QFile::remove(m_path);
        m_path.clear();
        return;
    }
    // The closing tag goes back over the part of the sample that was written.
    // It needs no new space on the disk: it stood there before.
    const bool kept = writeAt(m_closingPosition, closingText)
        && m_file.resize(m_closingPosition + closingText.size());
    stop(kept ? cause : cause + QStringLiteral("; the file is incomplete"));
}

void huxHandPoseRecorder::stop(const QString &cause)
{
    m_state = State::Stopped;
    m_file.close(); // nothing is buffered: the file is unbuffered
    qCWarning(lcHuxNect).nospace()
        << "Hand-pose recording stopped: cannot write " << m_path << ": " << cause;
}
