#include "platform/settings/IniFile.h"
#include "platform/settings/tests/WriterKeys.h"

#include <cstdio>

// ini_writer <file>: stores rounds of writer::keyCount keys, in key order, all set to the
// round number, continuing from the round found in the file. Prints one line once the
// first round is stored, then runs until killed.
int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    IniFile ini(QString::fromLocal8Bit(argv[1]));
    const int firstRound = ini.readInteger(writer::section(), writer::key(0), 0) + 1;
    for (int round = firstRound;; ++round) {
        for (int index = 0; index < writer::keyCount; ++index) {
            if (!ini.writeInteger(writer::section(), writer::key(index), round))
                return 1;
        }
        if (round == firstRound) {
            std::puts("running");
            std::fflush(stdout);
        }
    }
}
