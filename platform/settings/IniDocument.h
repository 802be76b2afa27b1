#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The text of an INI file as a list of lines, so that an edit touches only the lines it
// changes and comments, blank lines and order survive. Section and key names compare
// case-insensitively over ASCII letters; when a section or key occurs twice, the first
// occurrence is the one read and written.
class IniDocument
{
public:
    static IniDocument fromText(const QString &text);
    QString toText() const;

    // Whether the names and value can be stored so that they read back unchanged
    // (no line breaks, no '=' in a key, no ']' in a section name, nothing empty).
    static bool canStore(const QString &section, const QString &key, const QString &value = {});

    std::optional<QString> value(const QString &section, const QString &key) const;
    bool hasSection(const QString &section) const;
    QStringList sectionNames() const;
    QList<QPair<QString, QString>> entries(const QString &section) const;

    // Each edit returns whether the text changed.
    bool setValue(const QString &section, const QString &key, const QString &value);
    bool removeKey(const QString &section, const QString &key);   // every occurrence in the section
    bool removeSection(const QString &section);                   // every section of that name

private:
    struct Line {
        enum class Kind { Other, Section, Entry };
        Kind kind = Kind::Other;
        QString text;   // as it stands in the file
        QString name;   // section name or key
        QString value;  // entry value, trimmed
    };

    static Line parseLine(const QString &text);
    static Line entryLine(const QString &key, const QString &value);
    int findSection(const QString &section, int from = 0) const;   // header index or -1
    int sectionEnd(int header) const;                              // index after its last line
    int findEntry(int header, const QString &key) const;           // line index or -1

    QList<Line> m_lines;
    QString m_newline = QStringLiteral("\n");
};
