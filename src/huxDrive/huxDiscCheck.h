#pragma once

#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class huxDicomDirReader;

/*!
 * One check of a disc or of a folder, made in a thread of its own: whether
 * its root lists, whether it holds a DICOMDIR and, for a disc, whether that
 * can be parsed and the import folder's volume has room for what an import
 * copies (the DICOMDIR and the regular files it references, not whatever else
 * the disc holds). Listing or reading a scratched disc may take for ever; so
 * the check's thread, never the controller's, touches the disc, and nothing
 * waits for it.
 *
 * Made in the controller's thread, then moved to the check's thread, where
 * run() reports a disc root that lists through listed(), then the result
 * once through finished().
 */
class huxDiscCheck : public QObject
{
    Q_OBJECT
public:
    enum Kind {
        Disc, // a drive (mount point or device node): listed, DICOMDIR parsed, room measured
        Folder // a folder: only its DICOMDIR is looked for
    };
    Q_ENUM(Kind)
    enum Result {
        Unlisted, // the disc's root lists nothing (yet): no medium, or not mounted
        NotDicom,
        NoSpaceLeft,
        Ready
    };
    Q_ENUM(Result)

    // serial tells the owner which of its checks a result belongs to
    huxDiscCheck(Kind kind, const QString &target, const QString &importLocation, int serial);
    ~huxDiscCheck() override;

    // the bytes an import of the DICOMDIR copies; false when it cannot be parsed
    static bool importBytes(const huxDicomDirReader &reader, const QString &dicomDir,
                            quint64 &bytes);
    // the DICOMDIR of a folder from the DICOMDIR names found at its root
    static QString dicomDirIn(const QString &folder, const QStringList &matches);

public slots:
    void run();

signals:
    // a disc's root listed: what follows reads its DICOMDIR
    void listed(int serial);
    // dicomDir: the DICOMDIR found, empty when there is none
    void finished(int serial, huxDiscCheck::Result result, const QString &dicomDir);

private:
    Result check(QString &dicomDir);

    Kind m_kind;
    QString m_target;
    QString m_importLocation;
    int m_serial;
    QScopedPointer<huxDicomDirReader> m_reader;
};
