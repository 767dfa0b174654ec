#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QList>
#include <QScopedPointer>
#include <QString>

class QSkeletonWriter;

/*!
 * Records hand-pose samples into a pose library in the temporary folder,
 * "handPoses-<yyyyMMdd-hhmmss>.xml": each sample is a "pose" element whose
 * "shouldMatchPoses" attribute names the hand states shown, holding the
 * skeleton with its depth and user maps.
 *
 * The file is made on the first sample, as a new file that only the user may
 * read (the temporary folder is shared); when it cannot be made (a file of
 * that name exists, the folder is not writable) the recorder warns once and
 * records nothing. Destroying the recorder completes the file.
 */
// exported for the library's tests only
class HUXNECT_EXPORT huxHandPoseRecorder
{
public:
    huxHandPoseRecorder();
    ~huxHandPoseRecorder();

    void record(const QSkeletonData &data, const QList<QSkeletonData::HandState> &handStates);

    // the file being written; empty before the first sample or after a failed open
    QString fileName() const;
    // "HandOpen", "HandL", "HandElse", "HandV"; empty (with a warning) otherwise
    static QString handStateName(int handState);

private:
    void open();

    QScopedPointer<QSkeletonWriter> m_writer;
    QString m_fileName;
    bool m_opened = false;
    bool m_failed = false;
};
