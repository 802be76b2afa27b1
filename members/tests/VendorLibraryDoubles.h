/*
 * Plain functions play four card reader libraries, and installLibraries files them by library and
 * symbol name in a ScriptedVendorLibraries. Calls that matter to a test append a line to the
 * journal, while settings, status checks and beeps mostly just return 0. Writes to the chip or the
 * contactless block change variables that later reads return. All of this state is shared by the
 * whole test unit and nothing here resets it, so a test that counts journal lines has to clear
 * them itself.
 */
#pragma once
// Stand-ins of the card readers' vendor libraries for ScriptedVendorLibraries: each call is kept in
// the journal, the chip's memory and the contactless block are kept here. For the one test unit
// of an executable.
#include "members/devices/CardReaderLibraries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>

namespace {

// What the vendor libraries' stand-ins were called with, and their memory.
QStringList journal;
// 256 zero bytes, addressed directly by the offsets of read4442 and write4442.
QByteArray chipMemory(256, '\0');
QString rfBlock;
// The one address searchAr answers with 0; a test can change it to move the clock.
int clockAddress = 3;
// The return value of readRamOne, which a test sets to script another outcome.
int recordResult = 0;

// Entries hold the library's function name and then its arguments, separated by blanks, in the
// order of the calls.
void log(const QString &call)
{
    journal << call;
}

// Magnetic stripe.
int hceOpen(int port) { log(QStringLiteral("HCE300_Open %1").arg(port)); return 0; }
int hceClose() { log(QStringLiteral("HCE300_Close")); return 0; }
// Every track returns the same text, and the caller's buffer needs 8 bytes for it with the
// terminator.
int hceRead(int track, char *buffer) { log(QStringLiteral("HCE300_Read %1").arg(track)); std::strcpy(buffer, "8800123"); return 0; }
int hceWrite(int track, const char *data) { log(QStringLiteral("HCE300_Write %1 %2").arg(track).arg(QLatin1String(data))); return 0; }
int hceSetting(int) { return 0; }

// SLE4442.
long autoInit(int port, long baud) { log(QStringLiteral("auto_init %1 %2").arg(port).arg(baud)); return 7; }
// The handle is logged, so "ic_exit 7" shows that the value auto_init returned came back.
int icExit(long handle) { log(QStringLiteral("ic_exit %1").arg(handle)); return 0; }
int getStatus(long, short *status) { *status = 1; return 0; }
int check4442(long) { return 0; }
int presentCode(long, short length, unsigned char *code)
{
    // The code is raw bytes, so it is logged as lowercase hex: three bytes of 0xFF appear as
    // "csc_4442 3 ffffff".
    log(QStringLiteral("csc_4442 %1 %2").arg(length).arg(QString::fromLatin1(QByteArray(reinterpret_cast<char *>(code), length).toHex())));
    return 0;
}
int read4442(long, short offset, short length, unsigned char *buffer)
{
    log(QStringLiteral("srd_4442 %1 %2").arg(offset).arg(length));
    // Nothing checks the range here: offset plus length must stay within the 256 bytes.
    std::memcpy(buffer, chipMemory.constData() + offset, size_t(length));
    return 0;
}
int write4442(long, short offset, short length, unsigned char *data)
{
    log(QStringLiteral("swr_4442 %1 %2").arg(offset).arg(length));
    // The replacement is as long as the part it replaces, so the memory keeps its size and later
    // offsets stay valid.
    chipMemory.replace(offset, length, QByteArray(reinterpret_cast<char *>(data), length));
    return 0;
}
int beep(long, short) { return 0; }
int ascHex(unsigned char *hex, unsigned char *asc, int length)
{
    // Two hex digits make one byte, so "FFFFFF" with length 6 writes 3 bytes to hex.
    const QByteArray bytes = QByteArray::fromHex(QByteArray(reinterpret_cast<char *>(asc), length));
    std::memcpy(hex, bytes.constData(), size_t(bytes.size()));
    return 0;
}

// Contactless.
long rfInit(short port, long baud) { log(QStringLiteral("rf_init %1 %2").arg(port).arg(baud)); return 9; }
int rfExit(long) { return 0; }
int rfStatus(long, unsigned char *) { return 0; }
int rfLoadKey(long, unsigned char mode, unsigned char sector, char *key)
{
    log(QStringLiteral("rf_load_key_hex %1 %2 %3").arg(mode).arg(sector).arg(QLatin1String(key)));
    return 0;
}
int rfCard(long, unsigned char, unsigned long *serial) { *serial = 1; return 0; }
int rfAuthenticate(long, unsigned char, unsigned char) { return 0; }
int rfWrite(long, unsigned char block, char *data)
{
    log(QStringLiteral("rf_write_hex %1 %2").arg(block).arg(QLatin1String(data)));
    // Kept in upper case, so a block written as "ab12" reads back as "AB12".
    rfBlock = QString::fromLatin1(data).toUpper();
    return 0;
}
// The block number is ignored: the last written text comes back for any block, and an empty string
// before the first write.
int rfRead(long, unsigned char, char *data) { std::strcpy(data, rfBlock.toLatin1().constData()); return 0; }
int rfBeep(long, unsigned short) { return 0; }

// Card clock.
int openCom(char *port, int baud) { log(QStringLiteral("Open_ComX %1 %2").arg(QLatin1String(port)).arg(baud)); return 0; }
int closeCom() { log(QStringLiteral("Close_ComX")); return 0; }
// A scan over addresses gets 1 until it reaches clockAddress.
int searchAr(int address) { log(QStringLiteral("SearchAR %1").arg(address)); return address == clockAddress ? 0 : 1; }
int setMode(int, int) { return 0; }
int writeRegister(int, char *, char *, char *, char *, int) { return 0; }
int readRamOne(int handle, char *record)
{
    log(QStringLiteral("ReadRamOne %1").arg(handle));
    // Copies exactly the 29 characters without a terminating null, so the caller cannot treat the
    // buffer as a C string. The record is filled even when recordResult reports something else
    // than 0.
    std::memcpy(record, "0123456789012345678M00042rest", 29);
    return recordResult;
}
int storageMode(int, int) { return 0; }
int clearRam(int) { log(QStringLiteral("ClearRam")); return 0; }

// Erases the signature so that differing functions fit in one table. The compiler no longer checks
// it, so the code that calls the pointer must cast it back to exactly the type the function has
// here.
template <typename F>
QFunctionPointer entry(F *function)
{
    return reinterpret_cast<QFunctionPointer>(function);
}

void installLibraries(ScriptedVendorLibraries &libraries)
{
    // Assigning replaces the whole table of that library. hceSetting serves three symbols because
    // they share one signature.
    libraries.files[QStringLiteral("libHCE300_Api.so")] = {
        {"HCE300_Open", entry(hceOpen)}, {"HCE300_Close", entry(hceClose)}, {"HCE300_Read", entry(hceRead)},
        {"HCE300_Write", entry(hceWrite)}, {"HCE300_SetTrack2Density", entry(hceSetting)},
        {"HCE300_SetRecordFormat", entry(hceSetting)}, {"HCE300_SetShowDialog", entry(hceSetting)}};
    libraries.files[QStringLiteral("libMWIC_32.so")] = {
        {"auto_init", entry(autoInit)}, {"ic_exit", entry(icExit)}, {"get_status", entry(getStatus)},
        {"chk_4442", entry(check4442)}, {"csc_4442", entry(presentCode)}, {"srd_4442", entry(read4442)},
        {"swr_4442", entry(write4442)}, {"dv_beep", entry(beep)}, {"asc_hex", entry(ascHex)}};
    libraries.files[QStringLiteral("libmwrf32.so")] = {
        {"rf_init", entry(rfInit)}, {"rf_exit", entry(rfExit)}, {"rf_get_status", entry(rfStatus)},
        {"rf_load_key_hex", entry(rfLoadKey)}, {"rf_card", entry(rfCard)}, {"rf_authentication", entry(rfAuthenticate)},
        {"rf_write_hex", entry(rfWrite)}, {"rf_read_hex", entry(rfRead)}, {"rf_beep", entry(rfBeep)}};
    libraries.files[QStringLiteral("libJBC2900.so")] = {
        {"Open_ComX", entry(openCom)}, {"Close_ComX", entry(closeCom)}, {"SearchAR", entry(searchAr)},
        {"SetMode", entry(setMode)}, {"WriteCardIDRegister", entry(writeRegister)}, {"ReadRamOne", entry(readRamOne)},
        {"StorageMode", entry(storageMode)}, {"ClearRam", entry(clearRam)}};
}

} // namespace
