/*
 * Answers the names a document template prints: a name with a dot is read as a table and field,
 * any other is looked up in a fixed map of functions. GetPrintVariable bundles the caller's rows,
 * amount and title into a Document for the chosen function, which may also read global settings or
 * the database through one shared query. A missing value ends as report::NoValue, while an empty
 * text counts as an answer. AmountInCapitals first reduces the amount to integer digits and cents,
 * then words the two parts separately. PreviewOrPrint and PrintGrid pass a report on to the
 * engine.
 */
#include "core/PrintVariables.h"
#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/ListFillers.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/TextFormat.h"
#include "platform/report/PrintTable.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/Messages.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

// --- capital numerals ---------------------------------------------------------------------------

const QString CapitalDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString Zero = QStringLiteral("零");
const QString Yuan = QStringLiteral("元");
const QString Wan = QStringLiteral("万");
const QString Yi = QStringLiteral("亿");

// The unit within a group of four places: 拾 佰 仟 over the group's last digit.
QString placeUnit(int place)
{
    // The place is counted from the right end of the whole number, so place 5 gives 5 % 4 = 1, 拾,
    // the same unit as place 1. The last digit of a group gets no unit here; groupUnit supplies
    // the one that closes the group.
    static const QString units[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    return units[place % 4];
}

// The unit closing a group of four digits counted from the yuan group: (元) 万 亿 万 亿 ...
QString groupUnit(int group)
{
    if (group == 0)
        return {};
    // Odd groups close with 万 and even ones with 亿, so a 13-digit number starts in group 3 and
    // reads 万 before the 亿 of group 2.
    return group % 2 == 1 ? Wan : Yi;
}

// The digit must be 0 to 9, because it indexes the ten characters of CapitalDigits directly.
QString capital(int digit)
{
    return CapitalDigits.at(digit);
}

// The magnitude taken to the cent on its shortest decimal text (what the amount shows), a half
// going to the even cent; a carry reaches the integer digits (1.999 -> 2 yuan 0 cents).
struct Cents {
    // Plain decimal digits without a sign; an amount below one yuan has the single digit "0".
    QString integerDigits;
    // 0 to 99 once toCents returns; a carry to 100 is moved into integerDigits.
    int cents = 0;
};

// Adds one to a decimal number held as text, so its length is not bound by an integer type.
// Trailing nines turn to 0 until a smaller digit takes the carry (1299 -> 1300); if all are nines,
// a 1 is put in front (999 -> 1000).
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

Cents toCents(double magnitude)
{
    // The shortest text that reads back as the same double is rounded, not the binary value, so
    // 0.135 is treated as an exact half although the double is not exactly that. Format 'f' keeps
    // large amounts free of an exponent, which the digit loop could not read.
    const QString text = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    Cents result{dot < 0 ? text : text.left(dot), 0};
    // Padding to three places guarantees two digits for the cents and one for the rounding test
    // below: "5" becomes "500", and an amount without a fraction becomes "000".
    const QString fraction = (dot < 0 ? QString() : text.mid(dot + 1)).leftJustified(3, QLatin1Char('0'));
    result.cents = fraction.left(2).toInt();
    const QString rest = fraction.mid(2);
    const bool beyondHalf = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
    // A third digit above 5 rounds up; a 5 does so when a nonzero digit follows or the cents are
    // odd. Thus 0.125 stays at 12 cents, 0.135 goes to 14 and 0.1251 to 13.
    const bool up = rest[0] > QLatin1Char('5') || (rest[0] == QLatin1Char('5') && (beyondHalf || result.cents % 2 == 1));
    // The increment runs only when rounding up. 1.999 has 99 cents, reaches 100, and so becomes 0
    // cents with the integer digits raised to 2.
    if (up && ++result.cents == 100) {
        result.cents = 0;
        result.integerDigits = incremented(result.integerDigits);
    }
    return result;
}

// The integer digits with their units, without 元. A zero run inside the number reads as one 零
// in front of the next digit, except that a run ending a group is closed by the group's unit
// (50004000: 伍仟万肆仟); a zero group between two others leaves its 零 (700005783: 柒亿零伍仟...).
// 亿 stays after a zero group when a higher group holds digits (壹万亿).
QString integerCapitals(const QString &digits)
{
    QString result;
    bool zeroPending = false;
    bool groupDigits = false; // the current group of four has a digit other than 0
    const int count = int(digits.size());
    for (int i = 0; i < count; ++i) {
        const int digit = digits[i].digitValue();
        const int place = count - 1 - i;
        if (digit == 0) {
            // A zero is only remembered here and written when a later digit follows. Leading zeros
            // are therefore dropped, since the result is still empty, and so are trailing ones;
            // the digits "0" give an empty text, which AmountInCapitals relies on.
            zeroPending = !result.isEmpty();
        } else {
            if (zeroPending)
                result += Zero;
            zeroPending = false;
            groupDigits = true;
            result += capital(digit) + placeUnit(place);
        }
        // The rest of the loop body runs only at the last digit of a group, and not for the yuan
        // group, whose 元 is added by AmountInCapitals.
        if (place % 4 != 0 || place == 0)
            continue;
        const QString unit = groupUnit(place / 4);
        if (groupDigits) {
            result += unit;
            // The group's unit replaces a zero run that ended the group: 100005 reads 壹拾万零伍, where
            // the 零 comes from the zeros of the next group and not from the one before 万.
            zeroPending = false;
        } else if (unit == Yi && !result.isEmpty()) {
            // An empty 万 group gets no unit, but 亿 scales all the digits before it and must stay:
            // without it 1000000000000 would read 壹万 instead of 壹万亿.
            result += unit;
        }
        groupDigits = false;
    }
    return result;
}

// Words 0 to 99 cents: 0 gives 整, 7 gives 零柒分, 50 gives 伍角 and 57 gives 伍角柒分. The 零 stands for the
// missing 角, also when there is no yuan part.
QString fractionCapitals(int cents)
{
    if (cents == 0)
        return QStringLiteral("整");
    if (cents < 10)
        return Zero + capital(cents) + QStringLiteral("分");
    const int tenths = cents / 10;
    const int hundredths = cents % 10;
    return capital(tenths) + QStringLiteral("角") + (hundredths ? capital(hundredths) + QStringLiteral("分") : QString());
}

// --- print variables ---------------------------------------------------------------------------

using Answer = std::optional<QString>; // nullopt: no value

// The input of one variable request. The datasets are borrowed and may be null, so the functions
// below test them through has, number or text before reading; lines is read at its current row.
struct Document {
    db::Dataset *header;
    db::Dataset *lines;
    double amount;
    QString title;
};

// The common guard before a field is read: a null or closed dataset, or one without the field,
// means that the variable has no value.
bool has(db::Dataset *dataset, const QString &field)
{
    return dataset && dataset->isActive() && dataset->hasField(field);
}

std::optional<double> number(db::Dataset *dataset, const char *field)
{
    const QString name = QLatin1String(field);
    return has(dataset, name) ? std::optional<double>(dataset->field(name).asFloat()) : std::nullopt;
}

std::optional<QString> text(db::Dataset *dataset, const char *field)
{
    const QString name = QLatin1String(field);
    return has(dataset, name) ? std::optional<QString>(dataset->field(name).asString()) : std::nullopt;
}

// The first column of the first row on the shared lookup query; null without a row or on error.
QVariant lookup(const QString &sql, const db::Params &params)
{
    // The query is shared and closed again on return, so the value is taken out first and no
    // caller may expect its own result on SQL_DM_1 to survive a call.
    db::Dataset &query = FormDM->SQL_DM_1;
    QVariant value;
    if (query.open(sql, params) && !query.isEmpty())
        value = query.field(0).value();
    query.close();
    return value;
}

// A null becomes an empty text, not a missing value: a lookup that finds no row prints blank
// instead of leaving the name to the engine. Doubles go through plainNumber so that they are
// written like the computed variables.
QString textOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    return value.typeId() == QMetaType::Double ? report::plainNumber(value.toDouble()) : value.toString();
}

// A lookup keyed by a field of the header (the partner DWBM and the like).
Answer lookupByHeader(const Document &d, const QString &sql, const char *keyField)
{
    // Only a missing key field in the header gives no value; a key that matches no row gives an
    // empty text.
    const auto key = text(d.header, keyField);
    return key ? Answer(textOf(lookup(sql, {{QStringLiteral("key"), *key}}))) : std::nullopt;
}

// The column name goes into the SQL text, as it cannot be bound, and comes from constants in the
// callers. A partner without a row, or with a null in the column, counts as 0, unlike a header
// that has no DWBM.
std::optional<double> partnerNumber(const Document &d, const QString &column)
{
    const auto partner = text(d.header, "DWBM");
    if (!partner)
        return std::nullopt;
    return lookup(QStringLiteral("select %1 from BM_WLDW where BM=:key").arg(column), {{QStringLiteral("key"), *partner}})
        .toDouble();
}

// The terms added with their signs; no value when any term has none.
Answer signedSum(std::initializer_list<std::pair<std::optional<double>, int>> terms)
{
    double total = 0;
    for (const auto &[term, sign] : terms) {
        // One missing term voids the whole sum, so a template never shows a partial total. With
        // terms 500 and 120 and signs 1 and -1 the result is 380.
        if (!term)
            return std::nullopt;
        total += sign * *term;
    }
    return report::plainNumber(total);
}

// Splits the quantity of the current line. With both flags the answer is one text, such as 3件5
// followed by the line's JLDW if that field exists; with one flag it is the bare number.
Answer packs(const Document &d, bool whole, bool loose)
{
    if (!has(d.lines, QStringLiteral("SPBM")) || !has(d.lines, QStringLiteral("SL")))
        return std::nullopt;
    const PackSplit split = SplitIntoPacks(*d.lines);
    if (whole && loose)
        return report::plainNumber(split.whole) + QStringLiteral("件") + report::plainNumber(split.loose) +
               text(d.lines, "JLDW").value_or(QString());
    return report::plainNumber(whole ? split.whole : split.loose);
}

Answer packTotals(const Document &d)
{
    if (!has(d.lines, QStringLiteral("SPBM")) || !has(d.lines, QStringLiteral("SL")))
        return std::nullopt;
    // The walk below moves the same dataset the report is printing from, so the current row is
    // noted here and restored afterwards; otherwise printing would go on from the wrong line.
    const int kept = d.lines->recNo();
    double whole = 0, loose = 0;
    for (bool more = d.lines->first(); more && !d.lines->eof(); more = d.lines->next()) {
        const PackSplit split = SplitIntoPacks(*d.lines);
        whole += split.whole;
        loose += split.loose;
    }
    d.lines->setRecNo(kept);
    return QStringLiteral("整件数合计:") + report::plainNumber(whole) + QStringLiteral("  散装数合计:") +
           report::plainNumber(loose);
}

Answer memberDiscountRate(const Document &d)
{
    const auto retail = number(d.lines, "DJ_LSJ");
    if (!retail)
        return std::nullopt;
    // The price as a percentage of DJ_LSJ: DJ 150 against 200 gives 75. A DJ_LSJ of 0 or less
    // cannot serve as divisor, so the line's own ZK is printed instead.
    if (*retail > 0)
        return report::plainNumber(RoundValue(4, QString(), number(d.lines, "DJ").value_or(0) / *retail * 100));
    return text(d.lines, "ZK");
}

Answer memberDiscountAmount(const Document &d)
{
    const auto retail = number(d.lines, "DJ_LSJ");
    const auto quantity = number(d.lines, "SL");
    const auto amount = number(d.lines, "JE");
    if (!retail || !quantity || !amount)
        return std::nullopt;
    // The product is rounded before JE is subtracted: 3 at 10 with a JE of 27 gives 3. All three
    // fields must be present.
    return report::plainNumber(RoundValue(2, QString(), *retail * *quantity) - *amount);
}

Answer stockOfLine(const Document &d)
{
    const auto dept = text(d.header, "BMBM");
    const auto warehouse = text(d.lines, "CKBM");
    const auto goods = text(d.lines, "SPBM");
    if (!dept || !warehouse || !goods)
        return std::nullopt;
    // A sum over no rows is null in SQL, so goods without a stock row print blank rather than 0.
    return textOf(lookup(QStringLiteral("select sum(KCSL) from KC_KCDTB where BMBM=:bmbm and CKBM=:ckbm and SPBM=:spbm"),
                         {{"bmbm", *dept}, {"ckbm", *warehouse}, {"spbm", *goods}}));
}

Answer customerGoodsCode(const Document &d)
{
    const auto customer = text(d.header, "DWBM");
    const auto goods = text(d.lines, "SPBM");
    if (!customer || !goods)
        return std::nullopt;
    return textOf(lookup(QStringLiteral("select KHSPBM from SP_KHSPBM where KHBM=:khbm and SPBM=:spbm"),
                         {{"khbm", *customer}, {"spbm", *goods}}));
}

Answer invoiceKind(const Document &d)
{
    if (!has(d.header, QStringLiteral("PJLX")) || d.header->field(QStringLiteral("PJLX")).isNull())
        return std::nullopt;
    // The stored number is an index from 0 into the names; one outside the list gives no value
    // instead of reading past its end.
    const int kind = d.header->field(QStringLiteral("PJLX")).asInteger();
    const QStringList names = InvoiceTypeNames();
    return kind >= 0 && kind < names.size() ? Answer(names[kind]) : std::nullopt;
}

using Variable = std::function<Answer(const Document &)>;

const QHash<QString, Variable> &plainVariables()
{
    // Built on the first call and kept. The functions capture nothing and get all document data
    // through their argument, so one map serves every document. Keys must be in capitals, because
    // GetPrintVariable converts the name before searching.
    static const QHash<QString, Variable> variables = {
        {"TITLE", [](const Document &d) -> Answer { return CompanyShortName + d.title; }},
        {"DXJE", [](const Document &d) -> Answer {
             return QStringLiteral("合计：") + AmountInCapitals(d.amount) + QLatin1Char(' ') + MoneySign +
                    FormatNumber(2, false, d.amount);
         }},
        {"DX", [](const Document &d) -> Answer { return AmountInCapitals(d.amount); }},
        {"JQH", [](const Document &) -> Answer { return HostName; }},
        {"NOW", [](const Document &) -> Answer { return QDateTime::currentDateTime().toString(LongDateFormat); }},
        {"CZYBM", [](const Document &) -> Answer { return CurrentOperatorCode; }},
        {"RECORDCOUNT", [](const Document &d) -> Answer {
             return d.lines && d.lines->isActive() ? Answer(QString::number(d.lines->recordCount())) : std::nullopt;
         }},
        {"PJLX", invoiceKind},
        {"PMGG", [](const Document &d) -> Answer {
             const auto name = text(d.lines, "SPMC");
             return name ? Answer(*name + text(d.lines, "SX01").value_or(QString())) : std::nullopt;
         }},
        {"ZQHJ", [](const Document &d) { return signedSum({{number(d.header, "ZHJ"), 1}, {number(d.header, "ZZK"), 1}}); }},
        {"YJHJ", [](const Document &d) { return signedSum({{number(d.header, "ZHJ"), 1}, {number(d.header, "ZZK"), 1}}); }},
        {"LSJHJ", [](const Document &d) {
             // ZHJ less ZSE plus YHE: 113, 13 and 5 give 105.
             return signedSum({{number(d.header, "ZHJ"), 1}, {number(d.header, "ZSE"), -1}, {number(d.header, "YHE"), 1}});
         }},
        {"ZK_ADD_TJ", [](const Document &d) { return signedSum({{number(d.header, "TJE"), 1}, {number(d.header, "ZZK"), 1}}); }},
        {"HY_ZKL", memberDiscountRate},
        {"HY_ZKE", memberDiscountAmount},
        {"QZ_ALL", [](const Document &d) {
             return lookupByHeader(d, QStringLiteral("select WLYE from BM_WLDW where BM=:key"), "DWBM");
         }},
        {"QZ_PRIOR", [](const Document &d) { return signedSum({{partnerNumber(d, "WLYE"), 1}, {number(d.header, "WJS"), -1}}); }},
        {"CZ_ALL", [](const Document &d) {
             return lookupByHeader(d, QStringLiteral("select CARD_YE from BM_WLDW where BM=:key"), "DWBM");
         }},
        {"CZ_PRIOR", [](const Document &d) { return signedSum({{partnerNumber(d, "CARD_YE"), 1}, {number(d.header, "HJ"), -1}}); }},
        {"HYKH", [](const Document &d) {
             return lookupByHeader(d, QStringLiteral("select CARD from HY_CARD where KHBM=:key"), "DWBM");
         }},
        {"DWLB", [](const Document &d) {
             return lookupByHeader(d, QStringLiteral("select L.MC from BM_WLDW W,BM_DWLB L where W.LB=L.BM and W.BM=:key"),
                                   "DWBM");
         }},
        {"HYJB", [](const Document &d) {
             return lookupByHeader(d, QStringLiteral("select J.MC from BM_WLDW W,BM_HYJB J where W.HYJB=J.BM and W.BM=:key"),
                                   "DWBM");
         }},
        {"KCSL", stockOfLine},
        {"KHSPBM", customerGoodsCode},
        {"BZSL_JS", [](const Document &d) { return packs(d, true, false); }},
        {"BZSL_SS", [](const Document &d) { return packs(d, false, true); }},
        {"BZSL_DW", [](const Document &d) { return packs(d, true, true); }},
        {"BZSLHJ", packTotals},
    };
    return variables;
}

// table."FIELD": the row the table part stands for, read by the field part.
Answer fieldReference(const Document &d, const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString table = name.left(dot).trimmed().toUpper();
    // Skips the dot and the opening quote and drops the closing one: in BM_SP."MC" the dot is at
    // 5, so two characters are taken from position 7. The quotes must be there, or the field would
    // lose its first and last characters.
    const QString field = name.mid(dot + 2, name.size() - dot - 3).trimmed();
    static const QRegularExpression plainColumn(QStringLiteral("^[A-Za-z0-9_]+$"));
    // The field becomes part of the SQL text below, so a name with anything but letters, digits
    // and underscores is refused before any query is built.
    if (!plainColumn.match(field).hasMatch())
        return std::nullopt;
    // The header is already at hand, so its fields are read from the dataset without a query.
    if (table == QLatin1String("SQL_ZB"))
        return has(d.header, field) ? Answer(d.header->field(field).asString()) : std::nullopt;
    if (table == QLatin1String("GG_XTBL"))
        return textOf(lookup(QStringLiteral("select %1 from GG_XTBL").arg(field), {}));
    struct Source {
        const char *table; // the table read
        bool fromLine;
        const char *key;   // the header's (or line's) field holding the row's BM
    };
    // Maps the table part to the table really read and the field that holds its key. BM_DCBM and
    // BM_DRBM are two roles of BM_BM, told apart by their header field; BM_SP alone takes its key
    // from the current line.
    static const QHash<QString, Source> sources = {
        {"BM_WLDW", {"BM_WLDW", false, "DWBM"}}, {"BM_BM", {"BM_BM", false, "BMBM"}},
        {"BM_DCBM", {"BM_BM", false, "DCBMBM"}}, {"BM_DRBM", {"BM_BM", false, "DRBMBM"}},
        {"BM_SP", {"BM_SP", true, "SPBM"}},      {"BM_YG", {"BM_YG", false, "JBRBM"}},
    };
    const auto source = sources.constFind(table);
    if (source == sources.constEnd())
        return std::nullopt;
    const auto key = text(source->fromLine ? d.lines : d.header, source->key);
    if (!key)
        return std::nullopt;
    return textOf(lookup(QStringLiteral("select %1 from %2 where BM=:key").arg(field, QLatin1String(source->table)),
                         {{QStringLiteral("key"), *key}}));
}

} // namespace

QString AmountInCapitals(double amount)
{
    if (!std::isfinite(amount))
        return {};
    const Cents cents = toCents(std::fabs(amount));
    QString integer = integerCapitals(cents.integerDigits);
    // Decided before the sign is added, so -0.001, which is 0 at the cent, reads 零元整 without 负.
    if (integer.isEmpty() && cents.cents == 0)
        return QStringLiteral("零元整");
    // A whole amount ending in 万 reads 壹万整; with jiao or fen the 元 must stand (壹万元零壹分).
    if (!integer.isEmpty() && !(integer.endsWith(Wan) && cents.cents == 0))
        integer += Yuan;
    return (amount < 0 ? QStringLiteral("负") : QString()) + integer + fractionCapitals(cents.cents);
}

QString GetPrintVariable(db::Dataset *header, db::Dataset *lines, const QString &name, double amount,
                         const QString &title)
{
    const Document document{header, lines, amount, title};
    Answer answer;
    // The dot decides the route, so a key of plainVariables must not contain one.
    if (name.contains(QLatin1Char('.')))
        answer = fieldReference(document, name);
    else if (const auto variable = plainVariables().constFind(name.trimmed().toUpper());
             variable != plainVariables().constEnd())
        answer = (*variable)(document);
    return answer.value_or(report::NoValue);
}

report::ValueCallback PrintVariableCallback(db::Dataset *header, db::Dataset *lines, double amount,
                                            const QString &title, report::ValueCallback windowVariables)
{
    // The callback copies the pointers, the amount and the title. Both datasets must outlive it,
    // and line fields follow the row current at each call, while the amount stays as it was when
    // the callback was made.
    return [=](const QString &name) {
        if (windowVariables) {
            const QString own = windowVariables(name);
            if (own != report::NoValue)
                return own;
        }
        return GetPrintVariable(header, lines, name, amount, title);
    };
}

bool PreviewOrPrint(report::ReportEngine &engine, bool preview, QWidget *parent, bool announce)
{
    if (preview) {
        engine.preview(parent);
        // False because this call printed nothing itself, so a caller that counts copies or
        // announces success must not take a preview for one.
        return false;
    }
    const Outcome printed = engine.print(1, parent);
    if (printed) {
        if (announce)
            ui::ShowMsg(parent, QStringLiteral("打印完成！"));
        return true;
    }
    // A failure without a message is a cancelled print and is passed over silently; the caller
    // still gets false.
    if (!printed.message().isEmpty())
        ui::ShowError(parent, QStringLiteral("打印失败！"), printed.message());
    return false;
}

void PrintGrid(const QString &title, const QString &pageHeader, const QString &pageFooter, int pageHeaderAlign,
               int titleAlign, int orientation, int paperSize, db::Dataset &dataset, QWidget *parent)
{
    const auto alignment = [](int code) {
        return code == 0 ? report::HAlign::Left : code == 1 ? report::HAlign::Center : report::HAlign::Right;
    };
    // Upright sizes in millimetres; landscape is passed separately, so width and height are not
    // swapped here. An unlisted paper number falls back to 9, A4.
    static const QHash<int, QSizeF> papers = {{9, {210, 297}},  {8, {297, 420}},    {11, {148, 210}},
                                              {13, {182, 257}}, {1, {215.9, 279.4}}, {5, {215.9, 355.6}}};
    report::TableOptions options;
    options.title = title;
    options.titleAlign = alignment(titleAlign);
    options.pageHeader = pageHeader;
    options.pageHeaderAlign = alignment(pageHeaderAlign);
    // The placeholder is left in the text for the engine to fill in on each page.
    const QString pageNumber = QStringLiteral("第[PAGE#]页");
    options.pageFooter = pageFooter.isEmpty() ? pageNumber : pageFooter + QStringLiteral("    ") + pageNumber;
    options.paper = papers.value(paperSize, papers.value(9));
    options.landscape = orientation != 0;
    dataset.first();
    report::ReportEngine engine;
    engine.setTemplate(report::tableTemplate(dataset, options));
    engine.setDataset(report::TableDataset, &dataset);
    engine.preview(parent);
    dataset.first();
}
