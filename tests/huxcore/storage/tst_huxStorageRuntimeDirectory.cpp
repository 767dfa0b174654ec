// The user's runtime folder without XDG_RUNTIME_DIR: a private folder in the
// temporary folder, never one reached through a link or open to others.

#include "huxStorage.h"
#include "messageRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace testSupport;

namespace {

// The permission bits of a path, the link itself for a link.
mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                      : mode_t(-1);
}

} // namespace

class tst_huxStorageRuntimeDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void variableWins();
    void privateFallback_data();
    void privateFallback();
    void linkIsRefused();

private:
    QScopedPointer<QTemporaryDir> m_temp;
    QString m_fallback;
};

void tst_huxStorageRuntimeDirectory::init()
{
    m_temp.reset(new QTemporaryDir);
    QVERIFY(m_temp->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    qunsetenv("XDG_RUNTIME_DIR");
    m_fallback = m_temp->filePath(QStringLiteral("hux-runtime-%1").arg(::getuid()));
}

void tst_huxStorageRuntimeDirectory::cleanup()
{
    qunsetenv("TMPDIR");
}

void tst_huxStorageRuntimeDirectory::variableWins()
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_temp->path()));
    QCOMPARE(huxStorage::runtimeDirectory(), m_temp->path());
    QVERIFY(!QFileInfo::exists(m_fallback));
    qunsetenv("XDG_RUNTIME_DIR");
}

void tst_huxStorageRuntimeDirectory::privateFallback_data()
{
    QTest::addColumn<int>("existingMode"); // -1: no folder yet

    QTest::newRow("made anew") << -1;
    QTest::newRow("the user's own, private") << 0700;
    QTest::newRow("the user's own, open to others") << 0777;
}

void tst_huxStorageRuntimeDirectory::privateFallback()
{
    QFETCH(int, existingMode);
    if (existingMode >= 0) {
        QVERIFY(QDir().mkdir(m_fallback));
        QVERIFY(::chmod(QFile::encodeName(m_fallback).constData(), mode_t(existingMode)) == 0);
    }
    // nothing logged: Qt's own fallback would say "XDG_RUNTIME_DIR not set"
    messageRecorder messages;
    QCOMPARE(huxStorage::runtimeDirectory(), m_fallback);
    QCOMPARE(messages.lines(), QStringList());
    QCOMPARE(modeOf(m_fallback), mode_t(0700));
    QVERIFY(QFileInfo(m_fallback).isDir());
}

void tst_huxStorageRuntimeDirectory::linkIsRefused()
{
    // another user's trap: a link where the folder belongs, to a folder of theirs
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), m_fallback));
    QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755) == 0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("XDG_RUNTIME_DIR is not set.*%1.*link")
                                                .arg(QRegularExpression::escape(m_fallback))));
    QCOMPARE(huxStorage::runtimeDirectory(), QString());
    // nothing changed behind the link
    QCOMPARE(modeOf(elsewhere.path()), mode_t(0755));
    QVERIFY(QFileInfo(m_fallback).isSymLink());
}

QTEST_GUILESS_MAIN(tst_huxStorageRuntimeDirectory)
#include "tst_huxStorageRuntimeDirectory.moc"
