/*
 * Runs a small state machine over XML text and counts the equals signs outside quotes in each
 * start tag. Both scan() overloads feed step(), which asks for the limit through endName() once
 * the tag's name is complete. The state lives in members, so a chunk may end anywhere, even inside
 * a name or a closing "-->".
 */
#include "platform/files/XmlAttributeLimit.h"

#include <algorithm>
#include <cstring>

namespace files {
namespace {

constexpr qsizetype maxNameKept = 256; // longer names are kept cut: only short ones have limits of their own

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

bool XmlAttributeLimit::scan(QByteArrayView chunk)
{
    const char *at = chunk.data();
    const char *const end = at + chunk.size();
    while (at < end) {
        if (m_state == State::Text || m_state == State::Quoted) { // text and values: up to their end at once
            const char stop = m_state == State::Text ? '<' : char(m_quote);
            const char *const found = static_cast<const char *>(std::memchr(at, stop, size_t(end - at)));
            const char *const until = found ? found : end;
            // step() does not see the skipped characters, so their line breaks are counted here;
            // the stop character itself goes to step() below.
            m_line += std::count(at, until, '\n');
            at = until;
            if (!found)
                break;
        }
        // Through unsigned char, so that bytes above 0x7F do not become negative before widening.
        if (!step(char16_t(static_cast<unsigned char>(*at++))))
            return false;
    }
    return true;
}

bool XmlAttributeLimit::scan(QStringView chunk)
{
    for (const QChar c : chunk)
        if (!step(c.unicode()))
            return false;
    return true;
}

void XmlAttributeLimit::endName()
{
    m_limit = m_limitFor(m_name);
    m_count = 0;
    m_state = State::Tag;
}

bool XmlAttributeLimit::step(char16_t c)
{
    // Stays refused from here on, which keeps tagName() and limit() on the offending tag.
    if (m_exceeded)
        return false;
    if (c == u'\n')
        ++m_line;
    switch (m_state) {
    case State::Text:
        if (c == u'<')
            m_state = State::Open;
        break;
    case State::Open:
        // A window left over from "-->" would stay three characters long and could not match a
        // later ">".
        m_lastChars.clear();
        if (c == u'?') {
            m_markupEnd = QStringLiteral("?>");
            m_state = State::Markup;
        } else if (c == u'!') {
            m_markupEnd.clear(); // decided by the next character
            m_state = State::Markup;
        } else if (c == u'/') {
            m_markupEnd = QStringLiteral(">"); // end tags carry no attributes
            m_state = State::Markup;
        } else {
            m_name = QChar(c);
            m_state = State::Name;
        }
        break;
    case State::Name:
        if (isSpace(c) || c == u'/') {
            endName();
        } else if (c == u'>') {
            endName();
            // endName() has just set Tag, so Text must be set after it.
            m_state = State::Text;
        } else if (m_name.size() < maxNameKept) {
            m_name += QChar(c);
        }
        break;
    case State::Tag:
        if (c == u'"' || c == u'\'') {
            m_quote = c;
            m_state = State::Quoted;
        } else if (c == u'=') {
            // With a limit of 2, the third equals sign is refused.
            m_exceeded = ++m_count > m_limit;
        } else if (c == u'>') {
            m_state = State::Text;
        }
        break;
    case State::Quoted:
        if (c == m_quote)
            m_state = State::Tag;
        break;
    case State::Markup:
        if (m_markupEnd.isEmpty()) {
            m_markupEnd = c == u'-' ? QStringLiteral("-->") : c == u'[' ? QStringLiteral("]]>") : QStringLiteral(">");
            // Only "<!>" ends on the deciding character; otherwise that character stays out of the
            // window.
            if (c != u'>')
                break;
        }
        m_lastChars += QChar(c);
        // Keeps just the last characters, so "]]]>" still ends CDATA: its window slides to "]]>".
        if (m_lastChars.size() > m_markupEnd.size())
            m_lastChars.remove(0, 1);
        if (m_lastChars == m_markupEnd)
            m_state = State::Text;
        break;
    }
    return !m_exceeded;
}

} // namespace files
