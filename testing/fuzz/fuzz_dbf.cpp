// The dBASE table reader.
#include "platform/files/DbfFile.h"
#include "testing/fuzz/FuzzDriver.h"

// The reader takes a path, so the bytes go through a file.
int fuzzOne(const uint8_t *data, size_t size)
{
    (void)files::readDbfFile(fuzz::inputFile(data, size, ".dbf"));
    return 0;
}
