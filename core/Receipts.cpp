/*
 * Fills the lines of a receipt format with a document's data, turns them into printer bytes and
 * sends these to a port or print queue; it also reads and rewrites formats for their designer.
 * PrintReceipt calls SendReceipt, which has BuildReceipt make all the bytes before it opens a
 * target. BuildReceipt prints title, data and footer through FillReceiptLine, which looks each
 * name up in one fixed table of variables. Line variables read the row the line dataset stands on,
 * so the walk over the rows decides what they print. Separators, decimals, operator name and port
 * mappings come from state shared with the rest of the program.
 */
#include "core/Receipts.h"
#include "core/DataModule.h"
#include "core/Lookups.h"
#include "core/PrintVariables.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "platform/devices/EscPos.h"
#include "platform/report/ReportExpression.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"

#include <QHash>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <functional>

namespace {

// These names are what saved format files hold: with one changed here, the setting in existing
// files is no longer found and its default is used.
const QString PublicSection = QStringLiteral("Public");
const QString PortsSection = QStringLiteral("Ports");
const QString PortKey = QStringLiteral("XPPort");
const QString PrinterKey = QStringLiteral("XPPrinter");
const QString BlankBeforeKey = QStringLiteral("KH_BT");
const QString BlankAfterKey = QStringLiteral("KH_BW");
const QString CutKey = QStringLiteral("QZ_Auto");
const QString CountKey = QStringLiteral("Count");

// A section of lines: its name and the first letter of its keys.
struct LineSection {
    QString name;
    QString prefix;
};
const LineSection TitleLines{QStringLiteral("Title"), QStringLiteral("T")};
const LineSection DataLines{QStringLiteral("Data"), QStringLiteral("D")};
const LineSection FooterLines{QStringLiteral("Footer"), QStringLiteral("F")};
// Numbers of the header always show two decimals, and so do the line's amounts.
const int HeaderDecimals = 2;
// An object and not a plain 2, because lineNumber takes a pointer to the decimals.
const int TwoDecimals = 2;

using Value = std::function<QString(db::Dataset &header, db::Dataset &line)>;
using Number = std::function<double(db::Dataset &header, db::Dataset &line)>;

// A text variable gives its text; a number variable its value, formatted with its decimals (a zero
// shown only when zeroShown) and right-aligned.
struct Variable {
    const char *name;
    const char *meaning;
    Value text;
    // Set for number variables only. variableText tests it to choose the branch, so a variable
    // without it must have `text`: calling an empty function throws.
    Number number = {};
    // A pointer, since the table is built once while the setting may change later. The int it
    // points to must last as long as the program.
    const int *decimals = &HeaderDecimals;
    bool zeroShown = true;
};

// One table of variables serves documents with different fields, so a closed or empty dataset or
// an absent field leads to a blank or a zero and not to an error.
bool has(db::Dataset &dataset, const QString &field)
{
    return dataset.isActive() && !dataset.isEmpty() && dataset.hasField(field);
}

QString textOf(db::Dataset &dataset, const QString &field)
{
    return has(dataset, field) ? dataset.field(field).asString() : QString();
}

// A missing field cannot be told from a stored zero here: as a header number it prints 0.00, as a
// line number blank.
double numberOf(db::Dataset &dataset, const QString &field)
{
    return has(dataset, field) ? dataset.field(field).asFloat() : 0;
}

// The lambda keeps the pointer and not the characters, so `field` must be a string literal or last
// as long as one.
Variable headerText(const char *name, const char *meaning, const char *field)
{
    return {name, meaning, [field](db::Dataset &header, db::Dataset &) { return textOf(header, field); }};
}

// Reads whichever row is current at the time of the call, which is how one format line prints
// differently for each document line.
Variable lineText(const char *name, const char *meaning, const char *field)
{
    return {name, meaning, [field](db::Dataset &, db::Dataset &line) { return textOf(line, field); }};
}

// A total of the header reads 0.00 when it is zero: a blank reads as a figure left out.
Variable headerNumber(const char *name, const char *meaning, const char *field)
{
    return {name, meaning, {}, [field](db::Dataset &header, db::Dataset &) { return numberOf(header, field); }};
}

// The decimals are read when the line is filled: they are settings of the account set.
Variable lineNumber(const char *name, const char *meaning, const char *field, const int *decimals)
{
    return {name, meaning, {}, [field](db::Dataset &, db::Dataset &line) { return numberOf(line, field); }, decimals, false};
}

// A number in its width: fewer decimals while it is too wide. A number wider than its width even
// without decimals keeps its digits: cut, it would read as another number.
QString fittedNumber(double value, int decimals, bool zeroShown, int width)
{
    // Each attempt formats the original value again, so roundings do not add up. With plain
    // digits, 1234.56 in width 5 is tried as 1234.56 (7 characters) and 1234.6 (6), then fits as
    // 1235 and is padded by one blank.
    QString text = FormatNumber(decimals, zeroShown, value);
    for (int fewer = decimals - 1; width > 0 && text.size() > width && fewer >= 0; --fewer)
        text = FormatNumber(fewer, zeroShown, value);
    // A width of 0 means none was given: the loop is skipped, and text longer than 0 is returned
    // unpadded.
    return text.size() > width ? text : PadText(text, width, QStringLiteral("R"));
}

// A variable the document templates print as well, under the template's name.
Variable shared(const char *name, const char *meaning, const char *templateName)
{
    return {name, meaning, [templateName](db::Dataset &header, db::Dataset &line) {
                // The dataset pointers are good for this call only; the template's own marker for
                // no value is turned into a blank so that it does not land on the paper.
                const QString value = GetPrintVariable(&header, &line, QLatin1String(templateName), 0, {});
                return value == report::NoValue ? QString() : value;
            }};
}

// The shelf position in the line's warehouse (the header's for documents with one warehouse),
// else the goods' own.
QString shelfPosition(db::Dataset &header, db::Dataset &line)
{
    const QString goods = textOf(line, QStringLiteral("SPBM"));
    QString warehouse = textOf(line, QStringLiteral("CKBM"));
    // textOf gives an empty string both for a line without the field and for a blank one, so
    // either case falls back to the header.
    if (warehouse.isEmpty())
        warehouse = textOf(header, QStringLiteral("CKBM"));
    // Runs once for every use of the variable, so a data line that holds it costs a query, and
    // perhaps a lookup, per document line.
    const QString position = FormDM->MainConnection
                                 .scalar(QStringLiteral("select HWBH from SP_HWBH where CKBM=:ckbm and SPBM=:spbm"),
                                         {{QStringLiteral("ckbm"), warehouse}, {QStringLiteral("spbm"), goods}})
                                 .toString();
    return position.isEmpty() ? LookupValue(QStringLiteral("BM_SP"), QStringLiteral("HWBH"), QStringLiteral("BM"), goods).toString()
                              : position;
}

// The list must stay unchanged once built, because findVariable keeps pointers to its elements.
// The names are what saved formats hold between the separators: a renamed one would print as its
// own name there. The order is the one ReceiptVariables hands on.
const QList<Variable> &variables()
{
    static const QList<Variable> list = {
        headerText("id", "单据编号", "ID"),
        shared("czybm", "操作员编码", "CZYBM"),
        {"czymc", "操作员名称", [](db::Dataset &, db::Dataset &) { return CurrentOperatorName; }},
        headerText("jbrbm", "经办人编码", "JBRBM"),
        headerText("jbrmc", "经办人名称", "JBRMC"),
        headerText("dwbm", "往来单位编码", "DWBM"),
        headerText("dwmc", "往来单位名称", "DWMC"),
        headerText("bmmc", "部门名称", "BMMC"),
        lineText("ckmc", "仓库名称", "CKMC"),
        headerText("jsfs", "结算方式", "JSFSMC"),
        headerText("rq", "单据日期", "RQ"),
        shared("now", "当前日期时间", "NOW"),
        shared("jqh", "机器号(计算机名)", "JQH"),
        lineText("spbm", "商品编码", "SPBM"),
        lineText("spmc", "商品名称", "SPMC"),
        lineText("sx01", "商品属性一", "SX01"),
        lineText("sx02", "商品属性二", "SX02"),
        lineText("jldw", "计量单位", "JLDW"),
        lineNumber("sl", "数量", "SL", &QtyDecimals),
        lineNumber("yj", "原价(折前价)", "YJ", &PriceDecimals),
        lineNumber("zk", "折扣率", "ZK", &TwoDecimals),
        lineNumber("dj", "单价", "DJ", &PriceDecimals),
        lineNumber("dj_lsj", "零售价", "DJ_LSJ", &PriceDecimals),
        lineNumber("se", "税额", "SE", &TwoDecimals),
        lineNumber("je", "金额", "JE", &TwoDecimals),
        lineNumber("hj", "价税合计", "HJ", &TwoDecimals),
        lineNumber("zke", "折扣额", "ZKJE", &TwoDecimals),
        headerNumber("zhj", "单据总金额", "ZHJ"),
        headerNumber("tje", "调整金额", "TJE"),
        headerNumber("yjs", "应结算", "YJS"),
        headerNumber("xjs", "现结算", "XJS"),
        headerNumber("wjs", "未结算", "WJS"),
        headerNumber("zzk", "总折扣", "ZZK"),
        headerNumber("yhe", "优惠额", "YHE"),
        {"zk_add_tj", "总折扣+调整金额", {}, [](db::Dataset &header, db::Dataset &) {
             // Either field may be missing and then counts as 0, so the sum still shows the other
             // one.
             return numberOf(header, "ZZK") + numberOf(header, "TJE");
         }},
        headerNumber("sk", "收款", "SK"),
        headerNumber("zl", "找零", "ZL"),
        headerText("jbr", "交班人", "JBR"),
        headerText("gbr", "接班人", "GBR"),
        headerNumber("csje", "初始现金", "CSJE"),
        headerNumber("kdsl", "开单数", "SL1"),
        headerNumber("tdsl", "退单数", "SL2"),
        headerNumber("czsl", "充值数", "SL3"),
        headerNumber("bbsk", "本班收款", "XJ1"),
        headerNumber("bbtk", "本班退款", "XJ2"),
        headerNumber("bbcz", "本班充值", "XJ3"),
        headerNumber("qxje", "钱箱金额", "QXJE"),
        headerNumber("yyje", "营业金额", "YYJE"),
        headerNumber("bbye", "本班余额", "BBYE"),
        headerNumber("yjs_jb", "本班销售应结算", "YJS1"),
        headerNumber("ejs_jb", "本班销售已结算", "EJS1"),
        headerNumber("wjs_jb", "本班销售未结算", "WJS1"),
        headerNumber("tje_jb", "本班销售调整金额", "TJE1"),
        headerNumber("zzk_jb", "本班销售总折扣", "ZZK1"),
        lineText("jsfs_jb", "交班结算方式", "MC"),
        lineNumber("jsje_jb", "交班结算金额", "YE", &TwoDecimals),
        headerNumber("bcjf", "本次积分", "BCJF"),
        shared("ljjf", "会员累计积分", "BM_WLDW.\"LJJF\""),
        shared("syjf", "会员剩余积分", "BM_WLDW.\"SYJF\""),
        {"hwbh", "货位编号", shelfPosition},
        shared("kcsl", "库存数量", "KCSL"),
        shared("dwlb", "往来单位类别", "DWLB"),
        shared("hyjb", "会员级别", "HYJB"),
        shared("hykh", "会员卡号", "HYKH"),
        shared("qz_all", "往来单位余额(欠款)", "QZ_ALL"),
        shared("qz_prior", "本单之前的余额(前欠)", "QZ_PRIOR"),
    };
    return list;
}

// Gives null for an unknown name. Case counts: "spmc" is found, "SPMC" is not. Of two variables
// with one name the later would win, so names must be unique.
const Variable *findVariable(const QString &name)
{
    static const QHash<QString, const Variable *> byName = [] {
        QHash<QString, const Variable *> map;
        for (const Variable &variable : variables())
            map.insert(QLatin1String(variable.name), &variable);
        return map;
    }();
    return byName.value(name);
}

// The value of one bracketed text (without the separators).
Result<QString> variableText(db::Dataset &header, db::Dataset &line, const QString &inner)
{
    // "spmc,20" is split into the name "spmc" and width 20; "spmc" alone keeps width 0.
    const qsizetype comma = inner.indexOf(QLatin1Char(','));
    const QString name = (comma < 0 ? inner : inner.left(comma)).trimmed();
    int width = 0;
    if (comma >= 0) {
        bool numeric = false;
        const QString widthText = inner.mid(comma + 1).trimmed();
        width = widthText.toInt(&numeric);
        // This comes before the name is looked up, so any bracketed text with a comma needs an
        // integer after it: "[a,b]" fails the whole receipt even though "a" is no variable. An
        // empty width, as in "[spmc,]", fails too.
        if (!numeric)
            return Outcome::failure(SeparatorLeft + inner + SeparatorRight + QStringLiteral("中的宽度“") + widthText +
                                    QStringLiteral("”不是整数"));
    }
    const Variable *variable = findVariable(name);
    // Only the name is left: the separators and a width are dropped, so "[abc,10]" prints "abc".
    if (!variable)
        return name;
    if (variable->number)
        return fittedNumber(variable->number(header, line), *variable->decimals, variable->zeroShown, width);
    return PadText(variable->text(header, line), width, QStringLiteral("L"));
}

// Settings files drop the blanks around a value, which centre receipt lines: such a line is kept
// between double quotes, as the settings files of the original platform read them.
const QChar Quote = QLatin1Char('"');

QString quotedLine(const QString &line)
{
    // A line that already begins and ends with quotes gets a second pair, otherwise reading would
    // strip its own: "A" with its quotes is stored as ""A"" and comes back as "A".
    const bool needsQuotes = line != line.trimmed() || (line.size() >= 2 && line.startsWith(Quote) && line.endsWith(Quote));
    return needsQuotes ? Quote + line + Quote : line;
}

QString unquotedLine(const QString &value)
{
    // A lone quote is shorter than a pair and stays as it is, as does a value stored without
    // quotes.
    return value.size() >= 2 && value.startsWith(Quote) && value.endsWith(Quote) ? value.mid(1, value.size() - 2) : value;
}

// The section's lines: keys prefix + 0 .. Count - 1, a missing key an empty line.
QStringList readLines(const IniFile &format, const LineSection &section)
{
    QStringList lines;
    // Count rules, not the keys present: lines numbered beyond it are ignored, and a missing or
    // negative Count gives no lines.
    const int count = format.readInteger(section.name, CountKey, 0);
    for (int i = 0; i < count; ++i)
        lines << unquotedLine(format.readString(section.name, section.prefix + QString::number(i)));
    return lines;
}

bool writeLines(IniFile &format, const LineSection &section, const QStringList &lines)
{
    // Erasing first removes the keys of a longer earlier version. A failed step clears `ok`, which
    // also ends the loop below.
    bool ok = format.eraseSection(section.name) && format.writeInteger(section.name, CountKey, int(lines.size()));
    for (int i = 0; ok && i < lines.size(); ++i)
        ok = format.writeString(section.name, section.prefix + QString::number(i), quotedLine(lines[i]));
    return ok;
}

Outcome printSection(devices::EscPosWriter &out, const IniFile &format, const LineSection &section, db::Dataset &header,
                     db::Dataset &line)
{
    // The section is read from the format at each call, for the data section once per document
    // line. On a failure the lines already written stay in `out`, so the caller must discard it.
    for (const QString &text : readLines(format, section)) {
        const Result<QString> filled = FillReceiptLine(header, line, text);
        if (!filled)
            return filled.outcome();
        out.line(filled.value());
    }
    return {};
}

// Walks the line dataset without moving the windows that show it, and puts it back afterwards.
class QuietWalk {
public:
    explicit QuietWalk(db::Dataset &lines) : m_lines(posted(lines)), m_quiet(&lines), m_kept(lines.recNo()) {}
    // The body runs before the members are destroyed, so the row is put back while signals are
    // still blocked.
    ~QuietWalk() { m_lines.setRecNo(m_kept); }

private:
    // A pending edit is posted while the windows still hear of it.
    static db::Dataset &posted(db::Dataset &lines)
    {
        lines.post();
        return lines;
    }

    // The order of these three fields matters, as members are initialised in the order they are
    // declared: the post happens first, then signals are blocked, then the row number is taken as
    // it is after the post.
    db::Dataset &m_lines;
    QSignalBlocker m_quiet;
    int m_kept;
};

} // namespace

Result<QString> FillReceiptLine(db::Dataset &header, db::Dataset &line, const QString &text)
{
    QString filled = text;
    // An empty separator would be found at every position, so without both of them the line is
    // taken as plain text.
    if (SeparatorLeft.isEmpty() || SeparatorRight.isEmpty())
        return filled;
    qsizetype left = filled.indexOf(SeparatorLeft);
    while (left >= 0) {
        const qsizetype innerStart = left + SeparatorLeft.size();
        // The search starts behind the opening separator, so the two may be the same text. Without
        // a closing one the rest of the line stays as written.
        const qsizetype right = filled.indexOf(SeparatorRight, innerStart);
        if (right < 0)
            break;
        const Result<QString> value = variableText(header, line, filled.mid(innerStart, right - innerStart).trimmed());
        if (!value)
            return value.outcome();
        // In "No:[id]" the bracket is at 3; with the value "A1" the line becomes "No:A1" and the
        // search goes on at 5, behind the value.
        filled = filled.left(left) + value.value() + filled.mid(right + SeparatorRight.size());
        left = filled.indexOf(SeparatorLeft, left + value->size()); // a value is never read as a variable
    }
    return filled;
}

Result<QByteArray> BuildReceipt(db::Dataset &header, db::Dataset &lines, const IniFile &format)
{
    devices::EscPosWriter out;
    // One line end more than the setting, so a missing key or 0 still gives one.
    out.chineseMode().lineEnds(format.readInteger(PublicSection, BlankBeforeKey, 0) + 1);
    {
        // The inner block ends the walk: on leaving it, by an early return as well, the dataset
        // goes back to its row and signals flow again.
        const QuietWalk walk(lines);
        // Must come before first() moves the dataset, since the title reads the row the user
        // stands on.
        if (Outcome title = printSection(out, format, TitleLines, header, lines); !title)
            return title;
        // With no rows first() gives false and no data line is printed, while title and footer
        // still are.
        for (bool more = lines.isActive() && lines.first(); more; more = lines.next())
            if (Outcome data = printSection(out, format, DataLines, header, lines); !data)
                return data;
        // The loop leaves the dataset at its end, so it is brought back for the line variables in
        // the footer.
        if (lines.isActive())
            lines.first();
        if (Outcome footer = printSection(out, format, FooterLines, header, lines); !footer)
            return footer;
    }
    out.lineEnds(format.readInteger(PublicSection, BlankAfterKey, 0) + 1);
    // The closing line ends go out before the cut, so they belong to this receipt and not to the
    // top of the next.
    if (format.readBool(PublicSection, CutKey, false))
        out.cut();
    out.leaveChineseMode();
    return out.bytes();
}

QString ReceiptPortName(const IniFile &format)
{
    return format.readString(PublicSection, PortKey, DefaultReceiptPort);
}

devices::PortTarget DevicePortTarget(const QString &portName)
{
    // DefaultIni may be null, which counts as no mapping, and so does a blank entry. A mapping
    // wins over the built-in rule, so even "LPT1" can be led elsewhere.
    const QString mapped = DefaultIni ? DefaultIni->readString(PortsSection, portName) : QString();
    if (!mapped.trimmed().isEmpty())
        return devices::PortTarget::parse(mapped);
    // Takes the numbers 1 to 99 in either case, so "com3" matches and "COM0" and "COM100" do not.
    static const QRegularExpression numbered(QStringLiteral("^(LPT|COM)([1-9][0-9]?)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = numbered.match(portName.trimmed());
    if (!match.hasMatch())
        return {};
    // Device files count from 0: "COM3" leads to serial:/dev/ttyS2.
    const QString index = QString::number(match.captured(2).toInt() - 1);
    if (match.captured(1).toUpper() == QLatin1String("LPT"))
        return devices::PortTarget::parse(QStringLiteral("/dev/lp") + index);
    return devices::PortTarget::parse(QStringLiteral("serial:/dev/ttyS") + index);
}

devices::PortTarget ReceiptPortTarget(const IniFile &format)
{
    const QString port = ReceiptPortName(format);
    // Compared before any port mapping is looked up, so an entry of that name in the Ports section
    // has no effect here.
    if (port == ReceiptDriverPort)
        return devices::PortTarget::queue(format.readString(PublicSection, PrinterKey).trimmed());
    return DevicePortTarget(port);
}

QString PortFailureText(const QString &port, const devices::PortTarget &target, const devices::SendResult &result)
{
    QString text;
    // Tested before the kind of target, so a print queue that failed while writing gets the port
    // wording; the driver message is left for its other failures.
    if (result.outcome == devices::SendResult::Outcome::NotWritten)
        text = QStringLiteral("未能写入") + port + QStringLiteral("端口！");
    else if (target.kind == devices::PortTarget::Kind::Queue)
        text = QStringLiteral("没有正确安装打印机驱动程序！");
    else
        text = QStringLiteral("未能打开") + port + QStringLiteral("端口！");
    return result.reason.isEmpty() ? text : text + QLatin1Char('\n') + result.reason;
}

Outcome SendReceipt(db::Dataset &header, db::Dataset &lines, const IniFile &format)
{
    const Result<QByteArray> receipt = BuildReceipt(header, lines, format);
    if (!receipt)
        return receipt.outcome();
    // The same target serves the send and the failure text, so the message fits what was tried.
    // The port is named as the format has it, such as "LPT1", not by its device path.
    const devices::PortTarget target = ReceiptPortTarget(format);
    const devices::SendResult sent = devices::SendRaw(target, receipt.value());
    return sent.ok() ? Outcome() : Outcome::failure(PortFailureText(ReceiptPortName(format), target, sent));
}

bool PrintReceipt(db::Dataset &header, db::Dataset &lines, const IniFile &format)
{
    // Covers both a line that could not be filled and a port that did not take the bytes; only the
    // message tells them apart.
    const Outcome printed = SendReceipt(header, lines, format);
    if (!printed)
        ui::ShowError(nullptr, QStringLiteral("打印失败！"), printed.message(), ui::IconWarning, QStringLiteral("提示"));
    return printed.ok();
}

ReceiptFormatText ReadReceiptFormat(const IniFile &format)
{
    ReceiptFormatText text;
    text.port = ReceiptPortName(format);
    // Read as text so the designer gets back exactly what was typed, even if it is no number;
    // BuildReceipt reads the same keys as integers.
    text.blankLinesBefore = format.readString(PublicSection, BlankBeforeKey, QStringLiteral("0"));
    text.blankLinesAfter = format.readString(PublicSection, BlankAfterKey, QStringLiteral("0"));
    text.autoCut = format.readBool(PublicSection, CutKey, false);
    text.title = readLines(format, TitleLines);
    text.data = readLines(format, DataLines);
    text.footer = readLines(format, FooterLines);
    return text;
}

Outcome WriteReceiptFormat(IniFile &format, const ReceiptFormatText &text)
{
    // Taken before the section is erased, or the printer name would be lost. The separate flag
    // tells a missing key from an empty one, so none is added where there was none. Any further
    // key of this section must be written back in the chain below too, which stops at the first
    // step that fails.
    const bool hasPrinter = format.valueExists(PublicSection, PrinterKey);
    const QString printer = format.readString(PublicSection, PrinterKey);
    const bool written = format.eraseSection(PublicSection) && format.writeString(PublicSection, PortKey, text.port) &&
                         (!hasPrinter || format.writeString(PublicSection, PrinterKey, printer)) &&
                         format.writeString(PublicSection, BlankBeforeKey, text.blankLinesBefore) &&
                         format.writeString(PublicSection, BlankAfterKey, text.blankLinesAfter) &&
                         format.writeBool(PublicSection, CutKey, text.autoCut) && writeLines(format, TitleLines, text.title) &&
                         writeLines(format, DataLines, text.data) && writeLines(format, FooterLines, text.footer);
    return written ? Outcome() : Outcome::failure(format.path() + QStringLiteral("不能写入"));
}

QList<ReceiptVariableInfo> ReceiptVariables()
{
    QList<ReceiptVariableInfo> list;
    for (const Variable &variable : variables())
        list.append({QLatin1String(variable.name), QString::fromUtf8(variable.meaning)});
    return list;
}
