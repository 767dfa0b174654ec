#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "QSkeletonWriter.h"
#include "huxNect_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QXmlStreamWriter>

/*!
 * Records hand-pose samples into a pose library in a folder of the
 * application's data that only the user may enter, "handPoses", under the
 * name "handPoses-<yyyyMMdd-hhmmss>-<random>.xml": each sample is a "pose"
 * element whose "shouldMatchPoses" attribute names the hand states shown,
 * holding the skeleton with its depth and user maps.
 *
 * The file is made on the first sample, as a new file that only the user may
 * read. After every sample it is a complete library: each sample is written
 * in one piece in front of the root's closing tag. When the file cannot be
 * made, or a sample cannot be written (a full disk), the recorder warns once
 * and records nothing more; a sample written only in part is taken back, so
 * the file keeps the samples written before it.
 */
class HUXNECT_TEST_EXPORT huxHandPoseRecorder
{
public:
    huxHandPoseRecorder();
    ~huxHandPoseRecorder();

    void record(const QSkeletonData &data, const QList<QSkeletonData::HandState> &handStates);

    // samples are being recorded: the file is made and no write has failed
    bool isRecording() const;
    // the file written; empty before the first sample or when it could not be made
    QString fileName() const;
    // the folder of the recordings: "handPoses" in the application's data folder
    static QString recordingFolder();
    // "HandOpen", "HandL", "HandElse", "HandV"; empty (with a warning) otherwise
    static QString handStateName(int handState);

private:
    enum class State { NotStarted, Recording, Stopped };

    void start();
    bool writeAt(qint64 position, const QByteArray &bytes);
    // writes the text in front of the closing tag; on failure stops recording
    void writeSample(const QByteArray &text);
    void stop(const QString &cause);

    State m_state = State::NotStarted;
    QString m_path;
    QFile m_file;
    // where the root's closing tag begins in the file
    qint64 m_closingPosition = 0;
    // the XML of the sample being written, before it goes to the file
    QByteArray m_text;
    QBuffer m_textDevice;
    QXmlStreamWriter m_xml;
    QSkeletonWriter m_serializer;
};
