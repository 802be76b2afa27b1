#pragma once
// Fingerprint enrolment and verification with the reader the installation names ("Default.ini"
// Public/Fingerprint, read on every call): "设备(1)" a module driven inside the program
// (devices::FingerprintReader), "设备(2)" an outside program that captures and matches itself
// and answers through a data file; anything else means no reader.
//
// The outside program is started as `<program> 1 <data file>` (enrol: it writes the new template
// as the first line) or `<program> 2 <data file>` (verify: the file holds the stored template; it
// writes a result line whose fourth character is "1" for a match). The data file and the module's
// picture live in a private folder removed after each call.
#include "platform/devices/FingerprintReader.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

enum class FingerprintReaderKind { None, Module, Program };
FingerprintReaderKind ConfiguredFingerprintReader();

// The module binding the program uses, kept for the run (a test installs its double).
devices::FingerprintReader &FingerprintModule();
void SetFingerprintModule(std::unique_ptr<devices::FingerprintReader> module);

// Status lines of a capture: the text and the seconds after which the window closes (0 stays).
using FingerprintStatus = std::function<void(const QString &text, int closeAfterSeconds)>;

// Captures a finger with the module: up to eighteen open attempts, the access password
// (Public/FingerprintPassword, eight hexadecimal digits, the module's factory value by default),
// the image (302 attempts at most), the picture, the template. The template as 512 upper-case
// hexadecimal digits, or empty after the failure's status line.
QString CaptureFingerprintTemplate(devices::FingerprintReader &module, const FingerprintStatus &status);
// The score of two templates: the captured template's first byte 03 selects the first matcher,
// any other the second; both are read as up to 256 bytes, missing bytes 0. 0 when either is empty
// or not hexadecimal.
int FingerprintMatchScore(devices::FingerprintReader &module, const QString &captured, const QString &stored);
inline bool FingerprintScoreMatches(int score) { return score > 50; }
// Captures without a window and scores against the stored template; the module is closed after.
bool MatchFingerprint(devices::FingerprintReader &module, const QString &stored);

// Templates are stored only when longer than 10 characters and verified only with 10 or more.
inline constexpr int StorableFingerprintLength = 11;
inline constexpr int VerifiableFingerprintLength = 10;

// The outside program and its time limit (Public/FingerprintProgram, relative to the program
// folder, default "Fingerprint/Fingerprint.exe"; Public/FingerprintTimeout seconds, default 60).
QString FingerprintProgramPath();
int FingerprintProgramTimeout();

// A new template of the configured reader, or empty.
QString EnrolFingerprint(QWidget *parent = nullptr);
// True when a live finger matches the stored template.
bool VerifyFingerprint(const QString &stored, QWidget *parent = nullptr);

// The enrolment window of the module (TFormFingerprint in mode "1"), set by RegisterCore: its
// captured template, or empty.
inline std::function<QString(QWidget *parent)> FingerprintEnrolWindow;
