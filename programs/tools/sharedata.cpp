// Writes the base data of new account databases: each data/sharedata/<TABLE>.tsv (first line
// the column names, one row per line, tab-separated, an empty cell is null, "\n" a line break)
// becomes ShareDATA/<TABLE>.dat, a persisted recordset.
#include "platform/files/AdoXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

// Turns each .tsv file of the source folder into a .dat recordset of the same base name. convert
// reads one file whole, takes the fields from its first line and the rows from the rest, and
// reports failures on stderr; main combines the results into the exit code.
static bool convert(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return false;
    }
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    files::RecordSet set;
    for (const QString &name : lines.value(0).split(QLatin1Char('\t')))
        set.fields.append({name.trimmed(), files::FieldKind::String});
    for (int n = 1; n < lines.size(); ++n) {
        const QStringList cells = lines[n].split(QLatin1Char('\t'));
        QList<QVariant> row;
        for (int i = 0; i < set.fields.size(); ++i) {
            // value() gives an empty string past the end, so a short row is filled up with nulls;
            // cells beyond the last field are dropped.
            QString cell = cells.value(i);
            // The file holds a backslash and an n, two characters, which become one line break.
            cell.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            row.append(cell.isEmpty() ? QVariant() : QVariant(cell));
        }
        set.rows.append(row);
    }
    if (const Outcome written = files::writeAdoXmlFile(target, set); !written) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(target), qPrintable(written.message()));
        return false;
    }
    return true;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_sharedata SOURCE_DIR TARGET_DIR\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir target(QString::fromLocal8Bit(argv[2]));
    target.mkpath(QStringLiteral("."));
    bool ok = true;
    // convert stands left of &&, so the remaining files are still converted after one fails.
    for (const QString &name : source.entryList({QStringLiteral("*.tsv")}, QDir::Files))
        ok = convert(source.filePath(name), target.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".dat"))) && ok;
    return ok ? 0 : 1;
}
