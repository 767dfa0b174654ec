#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

#include <QByteArray>

// The client's request to open a study, by its DICOM study instance UID.
class TELVORACORE_EXPORT StudyPacket : public IPacket
{
public:
    StudyPacket();

    QByteArray studyInstanceUID() const { return m_studyInstanceUID; }
    void setStudyInstanceUID(const QByteArray &uid) { m_studyInstanceUID = uid; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    QByteArray m_studyInstanceUID;
};
