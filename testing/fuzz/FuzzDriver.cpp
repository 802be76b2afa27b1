// Runs a fuzz target without libFuzzer: every file of the corpus folder as it is, then a
// fixed number of mutations of them (bit flips, byte inserts and deletes, copies, splices
// of two seeds, interesting integers in binary and in text), all drawn from one seeded
// generator so that a run repeats exactly. An input that crashes, trips a sanitizer or
// runs past the time limit is saved into the corpus folder as crash-<hash> and the run
// fails; once the reader is mended the file stays as a seed.
//
// Usage: fuzz_<reader> CORPUS_DIR [RUNS] [SEED]
#include "testing/fuzz/FuzzDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

namespace {

constexpr unsigned timeLimitSeconds = 20; // per input
constexpr size_t maxInputSize = 1 << 20;

QByteArray crashFolder;
const QByteArray *current = nullptr;

quint64 fnv1a(const QByteArray &bytes)
{
    quint64 hash = 1469598103934665603ull;
    for (const char c : bytes)
        hash = (hash ^ uchar(c)) * 1099511628211ull;
    return hash;
}

// Called from the sanitizer's or the alarm's dying path: plain system calls only.
void saveCurrentInput()
{
    if (!current)
        return;
    char name[] = "/crash-0000000000000000";
    quint64 hash = fnv1a(*current);
    for (size_t i = sizeof name - 2; hash != 0; --i, hash >>= 4)
        name[i] = "0123456789abcdef"[hash & 0xF];
    const QByteArray path = crashFolder + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, current->constData(), size_t(current->size()));
        ::close(fd);
    }
    const char note[] = "\nfuzz: the failing input was saved as ";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
    n = ::write(STDERR_FILENO, path.constData(), size_t(path.size()));
    n = ::write(STDERR_FILENO, "\n", 1);
}

void onAlarm(int)
{
    const char note[] = "fuzz: an input ran past the time limit\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
    saveCurrentInput();
    _exit(70);
}

class Mutator {
public:
    Mutator(const QList<QByteArray> &seeds, quint64 seed) : m_seeds(seeds), m_random(seed) {}

    QByteArray next()
    {
        QByteArray input = pick();
        for (int n = int(below(4)) + 1; n > 0; --n)
            mutate(input);
        if (size_t(input.size()) > maxInputSize)
            input.truncate(maxInputSize);
        return input;
    }

private:
    size_t below(size_t n) { return n == 0 ? 0 : size_t(m_random() % n); }
    const QByteArray &pick() { return m_seeds[qsizetype(below(size_t(m_seeds.size())))]; }
    qsizetype position(const QByteArray &input) { return qsizetype(below(size_t(input.size()) + 1)); }

    void mutate(QByteArray &input)
    {
        static const qint64 interesting[] = {0, 1, -1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                             16384, 16385, 1048576, 1048577, 0x7FFFFFFF, -0x7FFFFFFF - 1,
                                             0xFFFFFFFFll, 0x100000000ll};
        const qsizetype at = position(input);
        switch (below(input.isEmpty() ? 2 : 8)) {
        case 0: // insert random bytes
            for (size_t n = below(8) + 1; n > 0; --n)
                input.insert(at, char(below(256)));
            break;
        case 1: // splice: this input's start, another seed's end
        {
            const QByteArray &other = pick();
            input = input.left(at) + other.mid(position(other));
            break;
        }
        case 2:
            input[std::min(at, input.size() - 1)] ^= char(1 << below(8));
            break;
        case 3:
            input[std::min(at, input.size() - 1)] = char(below(256));
            break;
        case 4:
            input.remove(at, qsizetype(below(16) + 1));
            break;
        case 5: // copy a piece elsewhere
            input.insert(position(input), input.mid(at, qsizetype(below(64) + 1)));
            break;
        case 6: // an interesting integer, 1, 2 or 4 bytes, either byte order
        {
            const qint64 value = interesting[below(std::size(interesting))];
            const size_t width = size_t(1) << below(3);
            const bool bigEndian = below(2) == 1;
            for (size_t i = 0; i < width && at + qsizetype(i) < input.size(); ++i)
                input[at + qsizetype(i)] = char(value >> (8 * (bigEndian ? width - 1 - i : i)));
            break;
        }
        case 7: // the same in text, over a run of digits
        {
            qsizetype start = at;
            while (start < input.size() && !std::isdigit(uchar(input[start])))
                ++start;
            qsizetype end = start;
            while (end < input.size() && std::isdigit(uchar(input[end])))
                ++end;
            if (start < input.size())
                input.replace(start, end - start, QByteArray::number(interesting[below(std::size(interesting))]));
            break;
        }
        }
    }

    const QList<QByteArray> &m_seeds;
    std::mt19937_64 m_random;
};

void run(const QByteArray &input)
{
    current = &input;
    ::alarm(timeLimitSeconds);
    fuzzOne(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    ::alarm(0);
    current = nullptr;
}

} // namespace

namespace fuzz {

QString inputFile(const uint8_t *data, size_t size, const char *suffix)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input") + QLatin1String(suffix));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace fuzz

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [RUNS] [SEED]\n", argv[0]);
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const long runs = argc > 2 ? std::atol(argv[2]) : 1000;
    const quint64 seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    crashFolder = QFile::encodeName(corpus.absolutePath());
    __sanitizer_set_death_callback(saveCurrentInput);
    std::signal(SIGALRM, onAlarm);

    QList<QByteArray> seeds;
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds.append(file.readAll());
    }
    if (seeds.isEmpty()) {
        std::fprintf(stderr, "fuzz: no seeds in %s\n", argv[1]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &input : std::as_const(seeds))
        run(input);
    Mutator mutator(seeds, seed);
    for (long i = 0; i < runs; ++i)
        run(mutator.next());
    std::printf("fuzz: %lld seeds and %ld mutations (seed %llu) in %.1f s, no fault\n", qlonglong(seeds.size()), runs,
                static_cast<unsigned long long>(seed), timer.elapsed() / 1000.0);
    return 0;
}
