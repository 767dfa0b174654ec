#include "QImageUShortAbstractReader.h"
#include "huxAbstractProcessFactory.h"
#include "huxBlankPng.h"
#include "huxQtPng16Reader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>

// The 16-bit reader is a plug-in created by identifier; these tests run the
// stand-in on PNG files made by netpbm, not by Qt.
class tst_QImageUShortAbstractReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readerIsCreatedByIdentifier();
    void readsSixteenBitPngFromNetpbm();
    void unreadableFilesGiveNullImages_data();
    void unreadableFilesGiveNullImages();

private:
    // writes a 16-bit PGM of the samples and converts it with pnmtopng
    QString makePng(const QString &name, int width, int height, const QVector<quint16> &samples,
                    int maxValue = 65535);
    std::unique_ptr<QImageUShortAbstractReader> createReader();

    QTemporaryDir m_dir;
};

void tst_QImageUShortAbstractReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(huxQtPng16Reader::registerProcess());
}

std::unique_ptr<QImageUShortAbstractReader> tst_QImageUShortAbstractReader::createReader()
{
    return std::unique_ptr<QImageUShortAbstractReader>(qobject_cast<QImageUShortAbstractReader *>(
        huxAbstractProcessFactory::instance()->create(QStringLiteral("cvPng16Reader"))));
}

QString tst_QImageUShortAbstractReader::makePng(const QString &name, int width, int height,
                                                const QVector<quint16> &samples, int maxValue)
{
    QByteArray pgm =
        QStringLiteral("P5\n%1 %2\n%3\n").arg(width).arg(height).arg(maxValue).toLatin1();
    for (quint16 sample : samples) {
        if (maxValue > 255) {
            char bigEndian[2];
            qToBigEndian(sample, bigEndian);
            pgm.append(bigEndian, 2);
        } else {
            pgm.append(char(sample));
        }
    }
    QProcess pnmtopng;
    pnmtopng.start(QStringLiteral("pnmtopng"), QStringList());
    if (!pnmtopng.waitForStarted()) {
        qWarning() << "pnmtopng (netpbm, scripts/install-deps) cannot start:"
                   << pnmtopng.errorString();
        return QString();
    }
    pnmtopng.write(pgm);
    pnmtopng.closeWriteChannel();
    if (!pnmtopng.waitForFinished(30000) || pnmtopng.exitCode() != 0) {
        qWarning() << "pnmtopng failed:" << pnmtopng.readAllStandardError();
        return QString();
    }
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pnmtopng.readAllStandardOutput()) <= 0)
        return QString();
    return path;
}

void tst_QImageUShortAbstractReader::readerIsCreatedByIdentifier()
{
    std::unique_ptr<QImageUShortAbstractReader> reader = createReader();
    QVERIFY(reader);
    QCOMPARE(reader->identifier(), QStringLiteral("cvPng16Reader"));
}

void tst_QImageUShortAbstractReader::readsSixteenBitPngFromNetpbm()
{
    // 3 x 2 pixels, row after row; 40000 lies above the signed 16-bit range
    const QVector<quint16> samples = { 0, 1, 256, 40000, 65535, 1234 };
    const QString path = makePng(QStringLiteral("depth.png"), 3, 2, samples);
    QVERIFY(!path.isEmpty());

    std::unique_ptr<QImageUShortAbstractReader> reader = createReader();
    const QImageUShort image = reader->read(path);
    QCOMPARE(image.size(), QSize(3, 2));
    QVector<quint16> read;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            read << image.pixel(x, y);
    }
    QCOMPARE(read, samples);
    // rows are exactly width() samples apart, so the samples can be taken
    // straight from constBits(), and as signed depths 40000 reads as -25536
    const auto *signedDepths = reinterpret_cast<const qint16 *>(image.constBits());
    QCOMPARE(signedDepths[3], qint16(-25536));
    QCOMPARE(signedDepths[5], qint16(1234));
}

void tst_QImageUShortAbstractReader::unreadableFilesGiveNullImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");
    QTest::newRow("missing file") << QStringLiteral("missing.png") << QStringLiteral("cannot read");
    QTest::newRow("8-bit picture")
        << QStringLiteral("eight-bit.png") << QStringLiteral("not a 16-bit grey picture");
    QTest::newRow("picture above the bound")
        << QStringLiteral("huge.png") << QStringLiteral("refusing .* 8193 x 8192 pixels");
}

void tst_QImageUShortAbstractReader::unreadableFilesGiveNullImages()
{
    QFETCH(QString, name);
    QFETCH(QString, warning);
    QString path = m_dir.filePath(name);
    if (name == QLatin1String("eight-bit.png")) {
        path = makePng(name, 2, 1, { 10, 200 }, 255);
        QVERIFY(!path.isEmpty());
    } else if (name == QLatin1String("huge.png")) {
        // 8193 x 8192 16-bit samples: 128 MiB decoded, a small file
        const QByteArray png = testSupport::blankGreyPng(8193, 8192, 16);
        QFile file(path);
        QVERIFY(!png.isEmpty());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.flush());
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(createReader()->read(path).isNull());
}

QTEST_GUILESS_MAIN(tst_QImageUShortAbstractReader)
#include "tst_QImageUShortAbstractReader.moc"
