/*
 * Scans a run of empty XML elements in one pass over the bytes, without building a document. A
 * single position, m_at, moves forward through the text, and the small helpers test or advance it.
 * scan() drives them and hands each attribute to the caller as soon as it is read. Values are
 * views into the text where possible; only those with references are rebuilt in a buffer. Anything
 * unexpected ends the scan with -1 instead of being repaired.
 */
#include "platform/files/PlainXmlRows.h"

#include <array>
#include <cstring>

namespace files {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes of an attribute value that need a closer look: the quotes, markup, references,
// control characters (a literal tab or line break would be normalised to a space) and the
// lead byte of U+FFFE and U+FFFF, which XML does not allow.
constexpr std::array<bool, 256> specialInValue = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    // Both quotes are marked because the table cannot know which one opened the value; readValue
    // tells them apart.
    table['<'] = table['&'] = table['"'] = table['\''] = true;
    // This byte also starts many allowed characters, so readValue looks at the two bytes after it
    // before refusing.
    table[0xEF] = true;
    return table;
}();

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The lead byte tells the length and each further byte carries six bits: U+4E2D becomes E4 B8 AD.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// "#65" or "#x41" (without "&" and ";"): the character, or 0 when it is none XML allows.
char32_t characterReference(QByteArrayView reference)
{
    // The reference must start with "#", which the caller has checked. Only a small x marks
    // hexadecimal, as XML demands; a capital X fails below as a digit.
    const bool hex = reference.size() > 1 && reference[1] == 'x';
    const QByteArrayView digits = reference.sliced(hex ? 2 : 1);
    if (digits.isEmpty())
        return 0;
    char32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        // Tested after every digit, so a long run of digits cannot overflow: the value is at most
        // 0x10FFFF before the next multiplication.
        if (value > 0x10FFFF)
            return 0;
    }
    return isXmlChar(value) ? value : 0;
}

} // namespace

// Tells whether any space was passed, which scan() needs to see that attributes are set apart.
bool PlainXmlRows::skipSpace()
{
    const qsizetype start = m_at;
    while (m_at < m_text.size() && isSpace(m_text[m_at]))
        ++m_at;
    return m_at > start;
}

bool PlainXmlRows::startsWith(QByteArrayView what) const
{
    return m_text.size() - m_at >= what.size() && std::memcmp(m_text.data() + m_at, what.data(), size_t(what.size())) == 0;
}

// The end of the text does not count as a name end. Without this test the row tag "row" would also
// match an element named "rows".
bool PlainXmlRows::atNameEnd() const
{
    return m_at < m_text.size() && (isSpace(m_text[m_at]) || m_text[m_at] == '/' || m_text[m_at] == '>');
}

bool PlainXmlRows::resolveReferences(QByteArrayView raw)
{
    m_resolved.clear();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            m_resolved += raw[i];
            continue;
        }
        const qsizetype end = raw.indexOf(';', i);
        if (end < 0)
            return false;
        const QByteArrayView name = raw.sliced(i + 1, end - i - 1);
        // Moves to the semicolon, which the loop's own step then passes: "&lt;&#65;" gives "<A".
        i = end;
        if (name == "lt")
            m_resolved += '<';
        else if (name == "gt")
            m_resolved += '>';
        else if (name == "amp")
            m_resolved += '&';
        else if (name == "quot")
            m_resolved += '"';
        else if (name == "apos")
            m_resolved += '\'';
        else if (const char32_t c = name.startsWith('#') ? characterReference(name) : 0)
            appendUtf8(m_resolved, c);
        else
            return false; // entities of a document type declaration are the full reader's
    }
    return true;
}

// The view given back points into the text or, for a value with references, into m_resolved. The
// next such value overwrites that buffer, so a callback must copy what it wants to keep.
bool PlainXmlRows::readValue(QByteArrayView &value)
{
    if (m_at >= m_text.size() || (m_text[m_at] != '"' && m_text[m_at] != '\''))
        return false;
    const char quote = m_text[m_at++];
    const qsizetype start = m_at;
    bool references = false;
    for (;; ++m_at) {
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (!specialInValue[static_cast<unsigned char>(c)])
            continue;
        // Tested before the other special bytes, so the opening quote ends the value while the
        // other kind is passed over as content.
        if (c == quote)
            break;
        if (c == '&')
            references = true;
        else if (c == '"' || c == '\'')
            continue; // the other quote
        else if (c != char(0xEF) || m_text.sliced(m_at).startsWith("\xEF\xBF\xBE") || m_text.sliced(m_at).startsWith("\xEF\xBF\xBF"))
            return false;
    }
    const QByteArrayView raw = m_text.sliced(start, m_at - start);
    ++m_at;
    if (!references) {
        value = raw;
        return true;
    }
    if (!resolveReferences(raw))
        return false;
    value = m_resolved;
    return true;
}

// The callbacks run while the scan is still going, so rows may already have been handed over when
// it gives -1; a caller that then reads the text again must drop them.
qsizetype PlainXmlRows::scan(qsizetype from, const Boundary &rowStart, const Attribute &attribute, const Boundary &rowEnd)
{
    m_at = from;
    for (;;) {
        skipSpace();
        if (startsWith("</")) {
            // Kept because m_at moves on to check the rest of the tag, while the caller gets the
            // offset of its "<".
            const qsizetype endTag = m_at;
            m_at += 2;
            if (!startsWith(m_endTag))
                return -1;
            m_at += m_endTag.size();
            skipSpace();
            return startsWith(">") ? endTag : -1;
        }
        if (!startsWith("<"))
            return -1;
        ++m_at;
        if (!startsWith(m_rowTag))
            return -1;
        m_at += m_rowTag.size();
        if (!atNameEnd() || !rowStart())
            return -1;
        for (;;) {
            // An element may close without a space, as in <row/>, but each attribute needs one
            // before it, so a="1"b="2" is refused.
            const bool spaced = skipSpace();
            if (startsWith("/>")) {
                m_at += 2;
                break;
            }
            if (!spaced)
                return -1; // content, or attributes not apart
            const qsizetype nameStart = m_at;
            while (m_at < m_text.size() && !isSpace(m_text[m_at]) && m_text[m_at] != '=' && m_text[m_at] != '/' && m_text[m_at] != '>')
                ++m_at;
            const QByteArrayView name = m_text.sliced(nameStart, m_at - nameStart);
            skipSpace();
            if (name.isEmpty() || !startsWith("="))
                return -1;
            ++m_at;
            skipSpace();
            QByteArrayView value;
            if (!readValue(value) || !attribute(name, value))
                return -1;
        }
        if (!rowEnd())
            return -1;
    }
}

} // namespace files
