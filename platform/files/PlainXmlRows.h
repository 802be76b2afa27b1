#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace files {

// Reads a run of empty elements of one name with plain attributes, as a rowset's data section
// holds them, straight from valid UTF-8: a full XML reader spends most of its time on such rows.
// The run may hold only whitespace between the elements and ends with the given end tag.
// Whatever is not plain (comments, other elements, element content, a literal tab or line break
// or a control character in a value, a reference other than the five predefined entities and
// character references) stops the scan: the caller then reads the text with a full XML reader.
// What is accepted reads as a conforming XML reader reads it. Attribute names are handed over
// as they stand; the caller accepts only names it knows to be well formed.
class PlainXmlRows {
public:
    // Called per attribute with its name and its value (references resolved); false stops.
    using Attribute = std::function<bool(QByteArrayView name, QByteArrayView value)>;
    // Called at the start and the end of each element; false stops.
    using Boundary = std::function<bool()>;

    PlainXmlRows(QByteArrayView text, QByteArrayView rowTag, QByteArrayView endTag)
        : m_text(text), m_rowTag(rowTag), m_endTag(endTag) {}

    // Scans from `from`; gives the offset of the end tag's "<", or -1 where the text is not plain
    // or a callback stopped.
    qsizetype scan(qsizetype from, const Boundary &rowStart, const Attribute &attribute, const Boundary &rowEnd);

private:
    bool skipSpace();
    bool startsWith(QByteArrayView what) const;
    bool atNameEnd() const; // after a tag name: space, "/" or ">"
    bool readValue(QByteArrayView &value);
    bool resolveReferences(QByteArrayView raw);

    QByteArrayView m_text;
    QByteArrayView m_rowTag;
    QByteArrayView m_endTag;
    qsizetype m_at = 0;
    QByteArray m_resolved; // the last value with references, resolved
};

} // namespace files
