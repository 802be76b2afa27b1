// The recordset reader (.dat files in ADO's XML persistence format).
#include "platform/files/AdoXml.h"
#include "testing/fuzz/FuzzDriver.h"

int fuzzOne(const uint8_t *data, size_t size)
{
    files::RecordSet set;
    QString error;
    if (files::readAdoXml(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), set, &error))
        files::writeAdoXml(set);
    return 0;
}
