#include "huxDicomDirReader.h"

#include "huxAbstractProcessFactory.h"
#include "huxDicomDirData.h"
#include "huxDriveLogging.h"
#include "huxStringListData.h"

huxDicomDirReader::huxDicomDirReader()
    : m_parser(huxAbstractProcessFactory::instance()->createSmartPointer(
        QStringLiteral("huxProcessDicomDirParser")))
{
    if (!m_parser)
        qCWarning(lcHuxDrive) << "Cannot create dicom parser";
}

bool huxDicomDirReader::referencedFiles(const QString &dicomDirPath, QStringList &files) const
{
    files.clear();
    if (!m_parser)
        return false;
    huxSmartPointer<huxStringListData> input(new huxStringListData);
    input->setData({ dicomDirPath });
    m_parser->setInput(input.data(), 0);
    const int result = m_parser->run();
    m_parser->setInput(nullptr, 0);
    if (result != 0)
        return false;

    huxSmartPointer<huxAbstractData> output(m_parser->output());
    auto *dicomDir = qobject_cast<huxDicomDirData *>(output.data());
    if (!dicomDir || dicomDir->identifier() != QLatin1String("huxDicomDirData"))
        return false;
    const huxDicomDirRecord record = dicomDir->data();
    for (const huxDicomDirPatient &patient : record.patients) {
        for (const huxDicomDirStudy &study : patient.studies) {
            for (const huxDicomDirSeries &series : study.series) {
                for (const huxDicomDirImage &image : series.images)
                    files.append(
                        QString(image.referencedFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
            }
        }
    }
    return true;
}
