#pragma once
// What an independent reader (poppler-utils) finds in a PDF file.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing {

// The text layer of one page (1-based), or of every page when page is 0.
inline QString pdfText(const QString &path, int page = 0)
{
    QStringList arguments;
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess reader;
    reader.start("pdftotext", arguments << "-enc" << "UTF-8" << path << "-");
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(reader.readAllStandardError());
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// The fonts' "name: embedded" pairs as pdffonts lists them, "yes" or "no".
inline QStringList pdfFontsEmbedded(const QString &path)
{
    QProcess reader;
    reader.start("pdffonts", {path});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return {QStringLiteral("pdffonts failed")};
    QStringList fonts;
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
        // name, type (one or two words), encoding, emb, sub, uni, object number, generation
        if (columns.size() >= 7)
            fonts << columns.first() + ": " + columns[columns.size() - 5];
    }
    return fonts;
}

} // namespace testing
