#pragma once

#include "huxAbstractData.h"

#include <QList>
#include <QString>

// The parsed content of a DICOMDIR, as plain value types. Each level's list
// of children comes first; an image's first member is the referenced file as
// written in the DICOMDIR (components separated by backslashes).

struct huxDicomDirImage
{
    QString referencedFile;
    QString sopInstanceUid;
};

struct huxDicomDirSeries
{
    QList<huxDicomDirImage> images;
    QString seriesInstanceUid;
    QString modality;
};

struct huxDicomDirStudy
{
    QList<huxDicomDirSeries> series;
    QString studyInstanceUid;
    QString studyDescription;
};

struct huxDicomDirPatient
{
    QList<huxDicomDirStudy> studies;
    QString patientId;
    QString patientName;
};

struct huxDicomDirRecord
{
    QList<huxDicomDirPatient> patients;
};

class HUXCORE_EXPORT huxDicomDirData : public huxAbstractData
{
    Q_OBJECT
public:
    explicit huxDicomDirData(huxAbstractObject *parent = nullptr);
    ~huxDicomDirData() override;

    QString identifier() const override;

    void setData(const huxDicomDirRecord &record);
    huxDicomDirRecord data() const;

private:
    huxDicomDirRecord m_record;
};
