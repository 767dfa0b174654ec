#include "QImageUShort.h"
#include "QSkeletonDataController.h"
#include "QSkeletonReader.h"
#include "VavodiParameters.h"
#include "huxHandPoseRecorder.h"
#include "huxNectCommonHelper.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxSyntheticUser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/stat.h>

namespace {
// the pose wrappers of a recording and the records a pose library reader finds
struct ReadBack
{
    QStringList matches;
    int records = 0;
    QString error;
};

ReadBack readBack(const QString &path)
{
    ReadBack result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("pose"))
            result.matches << xml.attributes().value(QLatin1String("shouldMatchPoses")).toString();
    }
    if (xml.hasError())
        result.error = xml.errorString();
    QSkeletonReader reader;
    if (reader.open(path)) {
        while (reader.readNext())
            ++result.records;
    }
    return result;
}

// points the application's data folder somewhere else for the life of the object
class DataFolder
{
public:
    explicit DataFolder(const QString &path)
        : m_old(qgetenv("HUX_DATA_DIR"))
    {
        qputenv("HUX_DATA_DIR", QFile::encodeName(path));
    }
    ~DataFolder() { qputenv("HUX_DATA_DIR", m_old); }

private:
    QByteArray m_old;
};

// a small file system of its own, mounted while the object lives
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &size)
    {
        if (!m_folder.isValid())
            return;
        m_mounted = run(QStringLiteral("mount"),
                        { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                          QStringLiteral("size=%1,mode=0700").arg(size), QStringLiteral("tmpfs"),
                          m_folder.path() });
    }
    ~SmallFileSystem()
    {
        if (m_mounted && !run(QStringLiteral("umount"), { m_folder.path() }))
            qWarning("could not unmount %s", qPrintable(m_folder.path()));
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }

private:
    static bool run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    QTemporaryDir m_folder;
    bool m_mounted = false;
};

// a frame whose depth map does not compress: tens of kilobytes in a recording
QSkeletonData noisyFrame(huxSyntheticUser &user)
{
    QSkeletonData frame = user.nextFrame();
    QImageUShort depth(160, 120);
    unsigned short *pixel = depth.bits();
    for (int i = 0; i < 160 * 120; ++i)
        pixel[i] = static_cast<unsigned short>(QRandomGenerator::global()->bounded(32000));
    frame.setDepthMap(depth);
    return frame;
}

QStringList warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}
} // namespace

class tst_huxHandPoseRecorder : public QObject
{
    Q_OBJECT
private slots:
    void recordingReadsBack();
    void recordingsAreNamedUnforeseeably();
    void unsafeFolderIsRefused_data();
    void unsafeFolderIsRefused();
    void fullDiskStopsTheRecordingAndKeepsTheFile();
    void controllerTellsWhetherItRecords();
};

void tst_huxHandPoseRecorder::recordingReadsBack()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    DataFolder folder(data.path());
    QString path;
    {
        huxHandPoseRecorder recorder;
        QVERIFY(!recorder.isRecording());
        huxSyntheticUser user(9);
        user.setHandState(QSkeletonData::LeftSide, QSkeletonData::HandL)
            .setHandState(QSkeletonData::RightSide, QSkeletonData::HandOpen);
        recorder.record(user.nextFrame(), { QSkeletonData::HandL, QSkeletonData::HandOpen });
        QVERIFY(recorder.isRecording());
        path = recorder.fileName();
        // complete after every sample, not only once the recorder is gone
        QCOMPARE(readBack(path).matches, QStringList({ "HandL,HandOpen" }));
        recorder.record(user.nextFrame(), { QSkeletonData::HandOpen });
    }
    // in a folder of the application's data that only the user may enter, for the user alone
    QCOMPARE(QFileInfo(path).dir().canonicalPath(),
             QDir(data.filePath(QStringLiteral("handPoses"))).canonicalPath());
    QCOMPARE(modeOf(QFileInfo(path).path()), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0600));

    const ReadBack back = readBack(path);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.matches, QStringList({ "HandL,HandOpen", "HandOpen" }));
    QCOMPARE(back.records, 2);
    QSkeletonReader reader;
    QVERIFY(reader.open(path));
    QVERIFY(reader.readNext());
    QCOMPARE(reader.data().id(), 9);
    QVERIFY(!reader.data().depthMap().isNull());
    QVERIFY(!reader.data().userMap().isNull());
}

void tst_huxHandPoseRecorder::recordingsAreNamedUnforeseeably()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    DataFolder folder(data.path());
    huxSyntheticUser user(3);
    // two recordings within the same second, and a name planted for that second
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QVERIFY(QDir().mkpath(huxHandPoseRecorder::recordingFolder()));
    QVERIFY(QFile::link(data.filePath(QStringLiteral("victim")),
                        huxHandPoseRecorder::recordingFolder()
                            + QStringLiteral("/handPoses-%1.xml").arg(stamp)));
    huxHandPoseRecorder first, second;
    first.record(user.nextFrame(), { QSkeletonData::HandV });
    second.record(user.nextFrame(), { QSkeletonData::HandV });
    QVERIFY(first.isRecording());
    QVERIFY(second.isRecording());
    QVERIFY(first.fileName() != second.fileName());
    const QRegularExpression name(QStringLiteral("^handPoses-\\d{8}-\\d{6}-[0-9a-z]{13}\\.xml$"));
    for (const huxHandPoseRecorder *recorder : { &first, &second })
        QVERIFY2(name.match(QFileInfo(recorder->fileName()).fileName()).hasMatch(),
                 qPrintable(recorder->fileName()));
    QVERIFY(!QFile::exists(data.filePath(QStringLiteral("victim"))));
}

void tst_huxHandPoseRecorder::unsafeFolderIsRefused_data()
{
    QTest::addColumn<QString>("plant");
    QTest::newRow("a link to another folder") << "link";
    QTest::newRow("a folder others may write") << "shared";
    QTest::newRow("a file") << "file";
}

void tst_huxHandPoseRecorder::unsafeFolderIsRefused()
{
    QFETCH(QString, plant);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    DataFolder folder(data.path());
    const QString recordings = huxHandPoseRecorder::recordingFolder();
    const QString elsewhere = data.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (plant == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, recordings));
    } else if (plant == QLatin1String("shared")) {
        QVERIFY(QDir().mkpath(recordings));
        QVERIFY(::chmod(QFile::encodeName(recordings).constData(), 0777) == 0);
    } else {
        QFile file(recordings);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not a folder that only this user"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Hand-pose recording disabled"));
    huxHandPoseRecorder recorder;
    huxSyntheticUser user(9);
    recorder.record(user.nextFrame(), { QSkeletonData::HandL });
    // later samples neither retry nor warn again
    recorder.record(user.nextFrame(), { QSkeletonData::HandL });
    QVERIFY(!recorder.isRecording());
    QVERIFY(recorder.fileName().isEmpty());
    QVERIFY(QDir(elsewhere).isEmpty());
}

void tst_huxHandPoseRecorder::fullDiskStopsTheRecordingAndKeepsTheFile()
{
    SmallFileSystem disk(QStringLiteral("1m"));
    if (!disk.isMounted())
        QSKIP("mounting a small file system is not permitted here");
    DataFolder folder(disk.path());
    huxSyntheticUser user(5);
    const int samples = 40;
    int recorded = 0;
    QString path;
    warnings.clear();
    {
        huxHandPoseRecorder recorder;
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        for (int i = 0; i < samples; ++i) {
            recorder.record(noisyFrame(user), { QSkeletonData::HandOpen });
            if (recorder.isRecording())
                ++recorded;
        }
        qInstallMessageHandler(previous);
        path = recorder.fileName();
        QVERIFY(!recorder.isRecording());
    }
    QVERIFY2(recorded > 1 && recorded < samples, qPrintable(QString::number(recorded)));
    // said once, naming the file and the cause
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QLatin1String("Hand-pose recording stopped"))
                 && warnings.first().contains(path)
                 && warnings.first().contains(QLatin1String("No space left on device")),
             qPrintable(warnings.first()));
    // what was written stays a whole library of the samples recorded
    const ReadBack back = readBack(path);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.matches.size(), recorded);
    QCOMPARE(back.records, recorded);
}

void tst_huxHandPoseRecorder::controllerTellsWhetherItRecords()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    DataFolder folder(data.path());
    huxSettingsManager::instance()->setValue(huxSettings::Touchless::recordHandPoses, true);
    QTRY_VERIFY(huxNectCommonHelper::parameters()->handPoseRecording());
    QWidget receiver;
    QSkeletonDataController *controller = QSkeletonDataController::instance();
    controller->setReceiver(&receiver);
    controller->setInteractive(true);
    huxSyntheticUser user(4);
    user.setHandState(QSkeletonData::RightSide, QSkeletonData::HandOpen);
    // a new user's first second only looks for hand poses, which are not recorded
    QVERIFY(!controller->isRecordingHandPoses());
    QDeadlineTimer deadline(30000);
    while (!controller->isRecordingHandPoses() && !deadline.hasExpired()) {
        controller->onSkeletonDataChanged(user.nextFrame());
        QTest::qWait(10);
    }
    QVERIFY(controller->isRecordingHandPoses());
    QSkeletonDataController::destroy();
    QCOMPARE(QDir(huxHandPoseRecorder::recordingFolder()).entryList(QDir::Files).size(), 1);
}

QTEST_MAIN(tst_huxHandPoseRecorder)
#include "tst_huxHandPoseRecorder.moc"
