#pragma once
// The expressions of report texts. A text is literal except for parts in square brackets, each
// an expression:
//   references   PAGE#, TOTALPAGES#, LINE#, DATE, TIME, a variable such as TITLE or DXJE,
//                a field SQL_MX."SPMC" (dataset, dot, field in double quotes), or a bare field
//                name of the master dataset
//   literals     12.5, 'text'
//   operators    + - * / and parentheses; + joins texts when either side is not a number
//   aggregates   SUM(x), COUNT(), AVG(x), MIN(x), MAX(x) over the rows of the band's scope:
//                a group footer its group, a page footer its page, the other bands all rows
// A bracket whose content is not such an expression is one reference named by the whole content.
#include "platform/db/Dataset.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace report {

// The answer of a value callback that has no value for the name: the engine then resolves
// the name itself (datasets, page numbers), so no variable ever prints the word.
inline const QString NoValue = QStringLiteral("empty");

// Asked for every reference before the engine's own resolution; answers text or NoValue.
using ValueCallback = std::function<QString(const QString &name)>;

// A value with the field it came from, so that it prints as the field's grid shows it.
struct Value {
    Value() = default;
    Value(QVariant value) : data(std::move(value)) {}
    Value(QVariant value, db::FieldInfo info) : data(std::move(value)), field(std::move(info)) {}

    QVariant data;
    db::FieldInfo field; // empty name when the value is no field's
};

class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    virtual Value resolve(const QString &reference) = 0;
    // Calls visit once per row of the current aggregate scope, with that row current.
    virtual void forEachScopeRow(const std::function<void()> &visit) = 0;
};

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;

    // False (with the reason) when the text is not an expression of the grammar above.
    bool parse(const QString &text, QString *error = nullptr);
    Value evaluate(ExpressionContext &context) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

// The value as a report prints it: by the format when one is given ("0.00", "#,##0.00",
// "yyyy-mm-dd"), else as its field shows it, numbers in their shortest plain form. Counts,
// line and page numbers are whole numbers and print as such whatever the format.
QString formatValue(const Value &value, const QString &format = {});

// The text with every bracket replaced by its expression's value.
QString expandText(const QString &text, ExpressionContext &context, const QString &format = {});

// The value of a text that is exactly one bracketed expression (pictures: bytes or a path);
// an invalid QVariant when the text is not one bracket.
QVariant bracketValue(const QString &text, ExpressionContext &context);

// Numbers as plain decimal text: at most 15 significant digits, no exponent, no trailing zeros.
QString plainNumber(double value);

} // namespace report
