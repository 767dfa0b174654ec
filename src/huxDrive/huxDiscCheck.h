#pragma once

#include <QObject>
#include <QScopedPointer>
#include <QString>

class huxDicomDirReader;

/*!
 * One check of a disc's DICOMDIR, made in a thread of its own: whether it can
 * be parsed, and whether the import folder's volume has room for what an
 * import copies (the DICOMDIR and the regular files it references, not
 * whatever else the disc holds). Reading a scratched disc may take for ever;
 * so the check's thread, never the controller's, reads it.
 *
 * Made in the controller's thread, then moved to the check's thread, where
 * run() reports the result once through finished().
 */
class huxDiscCheck : public QObject
{
    Q_OBJECT
public:
    enum Result { NotDicom, NoSpaceLeft, Ready };
    Q_ENUM(Result)

    // serial tells the owner which of its checks a result belongs to
    huxDiscCheck(const QString &dicomDir, const QString &importLocation, int serial);
    ~huxDiscCheck() override;

    // the bytes an import of the DICOMDIR copies; false when it cannot be parsed
    static bool importBytes(const huxDicomDirReader &reader, const QString &dicomDir,
                            quint64 &bytes);

public slots:
    void run();

signals:
    void finished(int serial, huxDiscCheck::Result result);

private:
    QString m_dicomDir;
    QString m_importLocation;
    int m_serial;
    QScopedPointer<huxDicomDirReader> m_reader;
};
