/*
 * Parses INI text into classified lines, answers lookups by scanning them, and turns them back
 * into text. parseLine() decides what a line is, and edits build new lines through it too, so
 * kind, name and value agree with the text. Lookups go in two steps: findSection() gives a header
 * index, then findEntry() searches from there up to sectionEnd(). An index holds only until a line
 * before it is inserted or removed.
 */
#include "platform/settings/IniDocument.h"

namespace {

QChar foldAscii(QChar c)
{
    // The distance between the cases is 32, so 'A' (65) becomes 'a' (97). Other characters,
    // Chinese ones included, pass through unchanged.
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

// The original INI API matched names without regard to ASCII case only.
bool sameName(QStringView a, QStringView b)
{
    // Folding never changes the length, so names of different length cannot match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

IniDocument IniDocument::fromText(const QString &text)
{
    IniDocument document;
    // One CRLF anywhere selects CRLF for every line that toText() writes, so mixed line breaks
    // come out uniform.
    if (text.contains(QStringLiteral("\r\n")))
        document.m_newline = QStringLiteral("\r\n");
    QStringList lines = text.split(u'\n');
    // Splitting "a\n" gives "a" and "", and the empty piece is not a line. Empty text gives a
    // single empty piece, so the document ends up with no lines at all.
    if (lines.last().isEmpty())
        lines.removeLast();   // the break after the last line
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        document.m_lines.append(parseLine(line));
    }
    return document;
}

QString IniDocument::toText() const
{
    // Every line gets a break, so text that lacked one at its end gains it.
    QString text;
    for (const Line &line : m_lines)
        text += line.text + m_newline;
    return text;
}

bool IniDocument::canStore(const QString &section, const QString &key, const QString &value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // Each test matches a rule of parseLine(): ']' ends a section name, the first '=' ends a key,
    // and a leading '[', ';' or '#' makes the line something other than an entry. A value may
    // contain '='. It is tested untrimmed, so "v\n" is refused.
    return !s.isEmpty() && !s.contains(u']') && !hasLineBreak(s)
        && !k.isEmpty() && !k.contains(u'=') && !hasLineBreak(k)
        && !k.startsWith(u'[') && !k.startsWith(u';') && !k.startsWith(u'#')
        && !hasLineBreak(value);
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    // A missing section gives header -1, which findEntry() passes on as -1. An entry "k=" is found
    // and yields an empty string, not nullopt.
    const int line = findEntry(findSection(section), key);
    if (line < 0)
        return std::nullopt;
    return m_lines[line].value;
}

bool IniDocument::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    // A section that occurs twice is listed twice.
    for (const Line &line : m_lines) {
        if (line.kind == Line::Kind::Section)
            names.append(line.name);
    }
    return names;
}

QList<QPair<QString, QString>> IniDocument::entries(const QString &section) const
{
    QList<QPair<QString, QString>> result;
    const int header = findSection(section);
    if (header < 0)
        return result;
    // Covers the first section of that name only; a key that occurs twice there appears twice.
    for (int i = header + 1, end = sectionEnd(header); i < end; ++i) {
        if (m_lines[i].kind == Line::Kind::Entry)
            result.append({m_lines[i].name, m_lines[i].value});
    }
    return result;
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString trimmedValue = value.trimmed();
    const int header = findSection(section);
    if (header < 0) {
        // Sets the new section off with a blank line, unless the document is empty or already ends
        // in one.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(parseLine(QString()));
        m_lines.append(parseLine(u'[' + section.trimmed() + u']'));
        m_lines.append(entryLine(key.trimmed(), trimmedValue));
        return true;
    }
    const int existing = findEntry(header, key);
    if (existing >= 0) {
        Line &line = m_lines[existing];
        // An equal value leaves the line alone, including blanks around its '='. A changed value
        // rewrites "k = 1" as "k=2".
        if (line.value == trimmedValue)
            return false;
        line = entryLine(line.name, trimmedValue);   // keeps the key as the file spells it
        return true;
    }
    // Append after the section's last non-blank line, ahead of the blank lines that
    // separate it from the next section.
    int insertAt = sectionEnd(header);
    // With the header at 1, entries up to 4, a blank line at 5 and the next header at 6, insertAt
    // goes from 6 to 5. The bound keeps the new line below the header when the section holds only
    // blank lines.
    while (insertAt > header + 1 && m_lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, entryLine(key.trimmed(), trimmedValue));
    return true;
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    const int header = findSection(section);
    bool changed = false;
    // Removing an entry shifts only the lines after it, so header stays valid while the search
    // repeats.
    for (int line = findEntry(header, key); line >= 0; line = findEntry(header, key)) {
        m_lines.removeAt(line);
        changed = true;
    }
    return changed;
}

bool IniDocument::removeSection(const QString &section)
{
    bool changed = false;
    // After the removal, index header holds the line that followed the section, so the search
    // resumes there without skipping one.
    for (int header = findSection(section); header >= 0; header = findSection(section, header)) {
        m_lines.remove(header, sectionEnd(header) - header);
        changed = true;
    }
    return changed;
}

IniDocument::Line IniDocument::parseLine(const QString &text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        line.kind = Line::Kind::Section;
        // The name ends at the first ']', so "[A] ; x" is section "A" and the rest survives in
        // text. Without a ']' the whole remainder is the name.
        line.name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
        return line;
    }
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    const qsizetype equals = trimmed.indexOf(u'=');
    // Covers both a line without '=' (-1) and one that starts with it (0), which has no key. Such
    // lines stay Kind::Other and are kept only as text.
    if (equals <= 0)
        return line;
    line.kind = Line::Kind::Entry;
    line.name = trimmed.left(equals).trimmed();
    line.value = trimmed.mid(equals + 1).trimmed();
    return line;
}

IniDocument::Line IniDocument::entryLine(const QString &key, const QString &value)
{
    // Going through parseLine() keeps the stored text and its parsed fields in step.
    return parseLine(key + u'=' + value);
}

int IniDocument::findSection(const QString &section, int from) const
{
    const QString name = section.trimmed();
    for (int i = from; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Kind::Section && sameName(m_lines[i].name, name))
            return i;
    }
    return -1;
}

int IniDocument::sectionEnd(int header) const
{
    int end = header + 1;
    // Comments and blank lines ahead of the next header count as part of this section, so
    // removeSection() takes them along.
    while (end < m_lines.size() && m_lines[end].kind != Line::Kind::Section)
        ++end;
    return end;
}

int IniDocument::findEntry(int header, const QString &key) const
{
    if (header < 0)
        return -1;
    const QString name = key.trimmed();
    for (int i = header + 1, end = sectionEnd(header); i < end; ++i) {
        if (m_lines[i].kind == Line::Kind::Entry && sameName(m_lines[i].name, name))
            return i;
    }
    return -1;
}
