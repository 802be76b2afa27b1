#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>

namespace files {

// Counts the attributes of each start tag of XML text before a parser sees it, chunk by
// chunk. The XML reader checks a tag's attributes for duplicates pairwise, so a tag with
// 100,000 attributes costs seconds: such a tag is refused as soon as its count passes the
// limit given for its name. Comments, CDATA, declarations and quoted values are skipped.
class XmlAttributeLimit {
public:
    // The most attributes a start tag of the given name (with its prefix) may carry.
    using LimitFor = std::function<int(const QString &tagName)>;
    explicit XmlAttributeLimit(LimitFor limitFor) : m_limitFor(std::move(limitFor)) {}

    // False once a tag has passed its limit; tagName() and limit() then name it.
    bool scan(QByteArrayView chunk);
    bool scan(QStringView chunk);
    QString tagName() const { return m_name; }
    int limit() const { return m_limit; }
    qint64 line() const { return m_line; } // of the text scanned so far, from 1

private:
    bool step(char16_t c);
    void endName();

    enum class State { Text, Open, Name, Tag, Quoted, Markup };
    LimitFor m_limitFor;
    State m_state = State::Text;
    char16_t m_quote = 0;
    QString m_name;
    int m_count = 0;
    int m_limit = 0;
    qint64 m_line = 1;
    QString m_markupEnd;  // what closes the markup being skipped ("-->", "]]>", "?>", ">"); empty: not known yet
    QString m_lastChars;  // the end of the markup seen so far, to find m_markupEnd
    bool m_exceeded = false;
};

} // namespace files
