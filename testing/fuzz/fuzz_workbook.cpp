// The workbook readers, one per build of this file: .xlsx (the package, its parts and the
// table made of the sheet) or, with KV_FUZZ_XLS, .xls (the child process reading through
// FreeXL and the stream it sends back).
#include "platform/files/Workbook.h"
#include "testing/fuzz/FuzzDriver.h"

#ifdef KV_FUZZ_XLS
constexpr auto readSheet = files::readXlsSheet;
constexpr char suffix[] = ".xls";
#else
constexpr auto readSheet = files::readXlsxSheet;
constexpr char suffix[] = ".xlsx";
#endif

int fuzzOne(const uint8_t *data, size_t size)
{
    if (const Result<files::SheetCells> cells = readSheet(fuzz::inputFile(data, size, suffix), {}))
        files::recordSetFromCells(cells.value());
    return 0;
}
