/*
 * Parses the expressions in the brackets of report texts, evaluates them and formats the results.
 * expandText() cuts a text at its brackets, Expression builds a tree from each content by
 * recursive descent, and evaluateNode() walks that tree, asking the ExpressionContext for
 * references and for the rows of an aggregate. Content that does not parse is handed to the
 * context as a single reference. Values keep their types up to formatValue(), which turns them
 * into text; bracketValue() returns them unformatted.
 */
#include "platform/report/ReportExpression.h"
#include "platform/db/DatasetModel.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace report {

// The kind decides which members count: Literal uses literal, Reference uses name, Negate uses
// left, Binary uses name and both children, and Aggregate uses name and left. An Aggregate without
// left is COUNT().
struct Expression::Node {
    enum Kind { Literal, Reference, Negate, Binary, Aggregate } kind = Literal;
    QVariant literal;
    QString name;   // reference text, operator character or aggregate function (upper case)
    std::unique_ptr<Node> left, right;
};

namespace {

using Node = Expression::Node;

const QStringList AggregateNames = {"SUM", "COUNT", "AVG", "MIN", "MAX"};

// Excludes only spaces and the characters the grammar uses itself. Everything else belongs to a
// name, including # and letters of any script, so PAGE# is read as one name.
bool isNameChar(QChar c)
{
    return !c.isSpace() && !QStringLiteral("+-*/(),'\".[]").contains(c);
}

// Tells numbers from other values: text counts when all of it reads as a number, so " 12.5 " gives
// 12.5. Null, dates and other text give no number, and the caller decides what that means.
std::optional<double> numberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
        type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float)
        return v.toDouble();
    if (type == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Operator precedence comes from the call chain: sum() calls product(), which calls factor(). A
// null node means failure, with the reason in m_error. The text is held by reference and must
// outlive the parser.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {}

    std::unique_ptr<Node> parseAll(QString &error)
    {
        auto node = sum();
        skipSpace();
        // A valid beginning is not enough: "Order date" parses as the reference Order and is then
        // rejected for the text left over.
        if (node && m_pos < m_text.size())
            m_error = QStringLiteral("多余的字符：") + m_text.mid(m_pos);
        error = m_error;
        return m_error.isEmpty() ? std::move(node) : nullptr;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    // Skips spaces even when the character does not match; apart from that the position stays, so
    // callers can try one character after another.
    bool take(QChar c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    std::unique_ptr<Node> fail(const QString &text)
    {
        // The first message is kept, since it comes from the innermost cause. For "(1+" that is
        // the incomplete expression, not the missing parenthesis reported while returning.
        if (m_error.isEmpty())
            m_error = text;
        return nullptr;
    }
    static std::unique_ptr<Node> binary(QChar op, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto node = std::make_unique<Node>();
        node->kind = Node::Binary;
        node->name = op;
        node->left = std::move(l);
        node->right = std::move(r);
        return node;
    }

    // The loop groups from the left: 8-3-2 becomes (8-3)-2 = 3, where recursion on the right side
    // would give 7.
    std::unique_ptr<Node> sum()
    {
        auto node = product();
        while (node) {
            if (take('+'))
                node = binary('+', std::move(node), product());
            else if (take('-'))
                node = binary('-', std::move(node), product());
            else
                break;
            // The right side failed and has already set its message, so the partial tree is
            // dropped.
            if (!node->right)
                return nullptr;
        }
        return node;
    }

    // Binds tighter than sum(), so 2+3*4 gives 14.
    std::unique_ptr<Node> product()
    {
        auto node = factor();
        while (node) {
            if (take('*'))
                node = binary('*', std::move(node), factor());
            else if (take('/'))
                node = binary('/', std::move(node), factor());
            else
                break;
            if (!node->right)
                return nullptr;
        }
        return node;
    }

    std::unique_ptr<Node> factor()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return fail(QStringLiteral("表达式不完整"));
        const QChar c = m_text[m_pos];
        if (take('(')) {
            auto node = sum();
            if (!node || !take(')'))
                return fail(QStringLiteral("缺少右括号"));
            return node;
        }
        // The sign applies to the next factor only: -2*3 is (-2)*3. Calling factor() again also
        // allows repeated signs.
        if (take('-')) {
            auto node = std::make_unique<Node>();
            node->kind = Node::Negate;
            node->left = factor();
            return node->left ? std::move(node) : nullptr;
        }
        if (c == '\'')
            return stringLiteral();
        if (c.isDigit())
            return number();
        if (isNameChar(c))
            return reference();
        return fail(QStringLiteral("无法识别的字符：") + c);
    }

    std::unique_ptr<Node> stringLiteral()
    {
        QString value;
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c != '\'') {
                value += c;
                continue;
            }
            // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A single
            // one ends the literal.
            if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                value += c;
                ++m_pos;
                continue;
            }
            auto node = std::make_unique<Node>();
            node->literal = value;
            return node;
        }
        return fail(QStringLiteral("缺少引号"));
    }

    std::unique_ptr<Node> number()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == '.'))
            ++m_pos;
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok || (m_pos < m_text.size() && isNameChar(m_text[m_pos])))
            return fail(QStringLiteral("数字无效"));
        auto node = std::make_unique<Node>();
        node->literal = value;
        return node;
    }

    // name, name."field" or name.field; an aggregate when the name is followed by "(".
    std::unique_ptr<Node> reference()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
            ++m_pos;
        const QString name = m_text.mid(start, m_pos - start);
        // Only a following parenthesis makes an aggregate, so a field called Count can still be
        // referenced.
        if (AggregateNames.contains(name.toUpper()) && take('('))
            return aggregate(name.toUpper());
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                // Between quotes a field name may contain spaces and operators, since everything
                // up to the closing quote is taken.
                const qsizetype close = m_text.indexOf('"', m_pos + 1);
                if (close < 0)
                    return fail(QStringLiteral("缺少引号"));
                m_pos = close + 1;
            } else {
                const qsizetype fieldStart = m_pos;
                while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
                    ++m_pos;
                if (m_pos == fieldStart)
                    return fail(QStringLiteral("缺少字段名"));
            }
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Reference;
        // The name keeps its dot and quotes, as in Orders."Unit price"; taking it apart is left to
        // the context.
        node->name = m_text.mid(start, m_pos - start);
        return node;
    }

    std::unique_ptr<Node> aggregate(const QString &function)
    {
        auto node = std::make_unique<Node>();
        node->kind = Node::Aggregate;
        node->name = function;
        // The opening parenthesis is already consumed. Only COUNT may do without an argument.
        if (take(')'))
            return function == QLatin1String("COUNT") ? std::move(node) : fail(QStringLiteral("缺少参数"));
        node->left = sum();
        if (!node->left || !take(')'))
            return fail(QStringLiteral("缺少右括号"));
        return node;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    QString m_error;
};

Value evaluateNode(const Node &node, ExpressionContext &context);

// Evaluates the argument anew for each row the context visits. A value that is no number counts as
// 0 and its row still counts: 10, null and 20 give an AVG of 10 and a MIN of 0. COUNT gives the
// number of rows whatever the argument yields.
Value aggregateOf(const Node &node, ExpressionContext &context)
{
    int count = 0;
    double total = 0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    context.forEachScopeRow([&] {
        ++count;
        if (!node.left)
            return;
        const double v = numberOf(evaluateNode(*node.left, context).data).value_or(0);
        total += v;
        low = std::min(low, v);
        high = std::max(high, v);
    });
    if (node.name == QLatin1String("COUNT"))
        return {count};
    // Without rows there is nothing to divide by, and low and high are still infinite, so the
    // result is 0.
    if (count == 0)
        return {0.0};
    if (node.name == QLatin1String("SUM"))
        return {total};
    if (node.name == QLatin1String("AVG"))
        return {total / count};
    return {node.name == QLatin1String("MIN") ? low : high};
}

Value binaryOf(const Node &node, ExpressionContext &context)
{
    const Value l = evaluateNode(*node.left, context);
    const Value r = evaluateNode(*node.right, context);
    const auto a = numberOf(l.data);
    const auto b = numberOf(r.data);
    const QChar op = node.name.at(0);
    // Plus joins texts as soon as one side is no number: 'No ' + 7 gives "No 7", whereas '1' + '2'
    // gives 3. The other operators take such a side as 0.
    if (op == '+' && (!a || !b))
        return {QString(formatValue(l) + formatValue(r))};
    const double x = a.value_or(0), y = b.value_or(0);
    switch (op.unicode()) {
    case '+': return {x + y};
    case '-': return {x - y};
    case '*': return {x * y};
    // Division by zero gives 0, which keeps infinities out of the report.
    default: return {y == 0 ? 0.0 : x / y};
    }
}

Value evaluateNode(const Node &node, ExpressionContext &context)
{
    switch (node.kind) {
    case Node::Literal: return {node.literal};
    case Node::Reference: return context.resolve(node.name);
    case Node::Negate: return {-numberOf(evaluateNode(*node.left, context).data).value_or(0)};
    case Node::Binary: return binaryOf(node, context);
    case Node::Aggregate: return aggregateOf(node, context);
    }
    return {};
}

bool isDateFormat(const QString &format)
{
    return format.contains(QLatin1Char('y')) || format.contains(QLatin1Char('d')) || format.contains(QLatin1String("hh"));
}

// Dates that reach a report as text, the way values are stored and answered.
QDateTime dateTimeOf(const QString &text)
{
    // Tries date with time first, then the date alone at midnight. Any other text gives an invalid
    // result, which formatValue() tests for.
    const QDateTime stamp = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return stamp.isValid() ? stamp : QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
}

Value evaluateBracket(const QString &content, ExpressionContext &context)
{
    Expression expression;
    // The fallback lets names that break the grammar work without quotes: "Order date" does not
    // parse and is resolved as a whole.
    if (expression.parse(content))
        return expression.evaluate(context);
    return context.resolve(content.trimmed());
}

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

bool Expression::parse(const QString &text, QString *error)
{
    QString reason;
    // Replaces the previous tree even on failure; the expression is then empty and evaluate()
    // returns an empty Value.
    m_root = Parser(text).parseAll(reason);
    if (error)
        *error = reason;
    return m_root != nullptr;
}

Value Expression::evaluate(ExpressionContext &context) const
{
    return m_root ? evaluateNode(*m_root, context) : Value{};
}

QString plainNumber(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double magnitude = std::fabs(value);
    // Keeps 15 significant digits, about what a double holds reliably: 0.1 + 0.2 is written with
    // 14 decimals and trims to 0.3, and 1234.5 gets 11 decimals. Fixed notation avoids exponents.
    const int integerDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    QString text = QString::number(value, 'f', qMax(0, 15 - integerDigits));
    // Only zeros after a decimal point may go; in a number written without one, such as
    // 1000000000000000, they are part of the value.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative number rounds to zero but keeps its sign, which is removed here.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString formatValue(const Value &value, const QString &format)
{
    const QVariant &data = value.data;
    if (!data.isValid() || data.isNull())
        return {};
    // A format given by the object takes precedence over the field's own. Dates are tried first,
    // then text that reads as a date when the format is a date format, then numbers.
    if (!format.isEmpty()) {
        db::FieldInfo info;
        info.displayFormat = format;
        const int type = data.typeId();
        if (type == QMetaType::QDateTime || type == QMetaType::QDate)
            return db::DatasetModel::displayText(info, data);
        if (const QDateTime stamp = dateTimeOf(data.toString()); stamp.isValid() && isDateFormat(format))
            return db::DatasetModel::displayText(info, stamp);
        // Whole numbers such as a row count skip the numeric format and go on to the field's
        // display or their plain text.
        const bool whole = type == QMetaType::Int || type == QMetaType::LongLong;
        if (const auto number = numberOf(data); number && !whole && !isDateFormat(format)) {
            info.type = db::FieldType::Float;
            return db::DatasetModel::displayText(info, *number);
        }
    }
    if (!value.field.name.isEmpty())
        return db::DatasetModel::displayText(value.field, data);
    if (data.typeId() == QMetaType::Double)
        return plainNumber(data.toDouble());
    return data.toString();
}

QString expandText(const QString &text, ExpressionContext &context, const QString &format)
{
    QString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        // Brackets do not nest: the first closing bracket ends the expression. If none follows,
        // the rest of the text is copied unchanged, including the open bracket.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            result += text.mid(pos);
            break;
        }
        result += text.mid(pos, open - pos);
        result += formatValue(evaluateBracket(text.mid(open + 1, close - open - 1), context), format);
        // Continues behind the bracket in the source text, so brackets inside an inserted value
        // are not expanded again.
        pos = close + 1;
    }
    return result;
}

QVariant bracketValue(const QString &text, ExpressionContext &context)
{
    const QString trimmed = text.trimmed();
    // The whole text must be a single bracket. In "[A][B]" the first closing bracket is not the
    // last character, so the result is invalid and the caller can treat the text as plain.
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')) ||
        trimmed.indexOf(QLatin1Char(']')) != trimmed.size() - 1)
        return {};
    return evaluateBracket(trimmed.mid(1, trimmed.size() - 2), context).data;
}

} // namespace report
