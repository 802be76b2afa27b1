#pragma once
// The card-reader models driven through their vendors' Linux libraries, loaded at first use and
// kept loaded for the rest of the run. Only the entry points a model calls are bound; a library
// that is missing, or lacks one of them, fails with "打开读卡器接口(<file>)失败！" and is logged
// with the model, the files sought and the reason.
#include "members/devices/CardReader.h"

#include <QFunctionPointer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

// The library file of a model ("libHCE300_Api.so" ...), sought in the program folder, its lib/
// folder, then the system's library path.
QString CardReaderLibraryFile(const QString &model);
QStringList CardReaderLibraryPaths(const QString &file);

std::unique_ptr<CardReaderBinding> MakeMagneticStripeBinding(const QString &model); // HCE300, YLE300
std::unique_ptr<CardReaderBinding> MakeSle4442Binding();
std::unique_ptr<CardReaderBinding> MakeContactlessBinding();
std::unique_ptr<CardReaderBinding> MakeCardClockBinding();

// Test stand-in of the vendor libraries: while alive, entry points are taken from these tables
// (file -> name -> function) instead of loaded files; a file without a table is missing.
class ScriptedVendorLibraries {
public:
    ScriptedVendorLibraries();
    ~ScriptedVendorLibraries();
    ScriptedVendorLibraries(const ScriptedVendorLibraries &) = delete;
    ScriptedVendorLibraries &operator=(const ScriptedVendorLibraries &) = delete;

    QHash<QString, QHash<QString, QFunctionPointer>> files;
};
