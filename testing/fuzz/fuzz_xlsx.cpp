// The .xlsx reader: the package, its parts and the table made of the sheet.
#include "platform/files/Workbook.h"
#include "testing/fuzz/FuzzDriver.h"

int fuzzOne(const uint8_t *data, size_t size)
{
    files::SheetCells cells;
    QString error;
    if (files::readXlsxSheet(fuzz::inputFile(data, size, ".xlsx"), {}, cells, &error))
        files::recordSetFromCells(cells);
    return 0;
}
