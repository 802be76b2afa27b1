#pragma once
// One fuzz target per file reader: the target defines fuzzOne, FuzzDriver.cpp runs it over
// the seed corpus and deterministic mutations of it (see FuzzDriver.cpp).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Feeds one input to the reader; the result is ignored: only crashes, sanitizer reports and
// hangs count.
int fuzzOne(const uint8_t *data, size_t size);

namespace fuzz {

// For readers that take a path: the input written to a file of this process with the suffix.
QString inputFile(const uint8_t *data, size_t size, const char *suffix);

} // namespace fuzz
