#pragma once
// The resident identity-card readers (DKQ-116D, DKQ-A16D) spoken to directly over their serial
// ports in the security module's published frames (CardReaderLayouts.h): find, select, read the
// base message. "COMn" leads where Default.ini's section Ports says (DevicePortTarget), at
// 115200 baud unless the section names a speed. A reply that has not come after 3 s fails the
// step. The readers only read.
#include "members/devices/CardReader.h"

#include <memory>

inline constexpr int CardReplyTimeoutMs = 3000;
inline constexpr int IdReaderBaud = 115200;
// The ports DKQ-A16D looks for its reader on: COM1 .. COM16.
inline constexpr int IdReaderSearchPorts = 16;

// DKQ-116D on the configured port; DKQ-A16D finds the port whose module answers.
std::unique_ptr<CardReaderBinding> MakeIdCardBinding(bool findsPort);
