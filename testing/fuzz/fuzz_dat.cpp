// The recordset reader (.dat files in ADO's XML persistence format).
#include "platform/files/AdoXml.h"
#include "testing/fuzz/FuzzDriver.h"

int fuzzOne(const uint8_t *data, size_t size)
{
    if (const Result<files::RecordSet> set = files::readAdoXml(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))))
        files::writeAdoXml(set.value());
    return 0;
}
