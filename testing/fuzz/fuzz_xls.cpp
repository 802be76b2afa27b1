// The .xls reader: the child process reading through FreeXL and the stream it sends back.
#include "platform/files/Workbook.h"
#include "testing/fuzz/FuzzDriver.h"

int fuzzOne(const uint8_t *data, size_t size)
{
    files::SheetCells cells;
    QString error;
    if (files::readXlsSheet(fuzz::inputFile(data, size, ".xls"), {}, cells, &error))
        files::recordSetFromCells(cells);
    return 0;
}
