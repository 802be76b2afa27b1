/*
 * Supports the editing of master data: it proposes codes, derives pinyin initials, checks whether
 * a code is in use and examines barcodes. NextCode turns the kind into a where clause, takes
 * max(BM) within it, increments the serial as text and then tests the result against the whole
 * table. PinyinInitials converts a name to code-page bytes, and the lead byte of each character
 * decides between the built-in tables and GG_HZ. CheckBarcode asks about duplicates before it
 * opens the separate barcode library. Most queries use FormDM->MainConnection, which must be
 * there; only the stored initials check for it first. Table and column names joined into SQL pass
 * IsPlainName beforehand.
 */
#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Registry.h"
#include "platform/text/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>
#include <optional>

// Identifiers cannot be bound as parameters, so this test stands between a name and the SQL text.
// An empty name and one that starts with a digit fail.
bool IsPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

namespace {

// --- NextCode ------------------------------------------------------------------------------

struct CodeScope {
    QString condition; // with the parameter :v
    QVariant value;
};

// The scope of a kind; nullopt for a kind that does not exist.
std::optional<CodeScope> codeScope(const QString &kind, const QString &value)
{
    static const QHash<QString, QString> equalTo = {
        {"fl", "FL"}, {"ck", "CK"}, {"dq", "DQ"}, {"smz", "SMZ"}, {"cmz", "CMZ"}, {"ssks", "SSKS"}, {"bmbm", "BMBM"}};
    static const QHash<QString, QString> numeric = {{"lx", "LX"}, {"dwlx", "DWLX"}};
    static const QHash<QString, QString> startingWith = {{"ssbm", "SSBM"}, {"lb", "LB"}};
    const QString k = kind.toLower();
    // No kind means no condition and no parameter: the whole table is the scope.
    if (k.isEmpty())
        return CodeScope{};
    if (equalTo.contains(k))
        return CodeScope{QStringLiteral(" where ") + equalTo[k] + QStringLiteral("=:v"), value};
    if (numeric.contains(k)) {
        bool isNumber = false;
        const int number = value.toInt(&isNumber);
        // A numeric column cannot be compared with such a value, so the kind counts as unknown and
        // NextCode returns an empty code.
        if (!isNumber)
            return std::nullopt;
        return CodeScope{QStringLiteral(" where ") + numeric[k] + QStringLiteral("=:v"), number};
    }
    if (startingWith.contains(k))
        return CodeScope{QStringLiteral(" where ") + startingWith[k] + QStringLiteral(" like :v"), QString(value + QLatin1Char('%'))};
    return std::nullopt;
}

// Searches without the scope, because BM may already be held by a row of another scope that
// max(BM) did not see.
bool codeTaken(db::Connection &connection, const QString &table, const QString &code)
{
    return !connection.scalar(connection.limitSql(QStringLiteral("select 1 from ") + table + QStringLiteral(" where BM=:bm"), 1),
                              {{"bm", code}}).isNull();
}

// --- pinyin --------------------------------------------------------------------------------

// First code of each letter's range in GB2312 level 1 (0xB0A1 .. 0xD7FE), ordered by pinyin.
struct LetterStart {
    int code;
    char letter;
};
// Must stay in ascending order, since level1Initial takes the last start that is not above the
// code. I, U and V are absent because no pinyin syllable begins with them.
constexpr std::array<LetterStart, 23> Level1Starts = {{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'}, {0xB8C1, 'G'},
    {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'}, {0xC4C3, 'N'}, {0xC5B6, 'O'},
    {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'}, {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'},
    {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};

// GB2312 level 2 (ordered by radical): one row per lead byte 0xD8 .. 0xF7, one letter per trail
// byte 0xA1 .. 0xFE, the initial of the character's common reading.
constexpr std::array<const char *, 32> PinyinLevel2Table = {
    "CJWGNSPGCGNEGYPBTYYZDXYKYGTZJNMJQMBSGZSCYJSYYFPGKBZGYDYWJKGKLJSWKPJQHYJWRDZLSGMRYPYWWCCKZNKYYG", // D8
    "TTNJJEYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJTXDTTSQZYCDXXHGCKBPHFFSSTYBGMXLPBYLLBHLX", // D9
    "SMZMYJHSOJNGHDZQYKLGJHSGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZCJJFWQJBDZBXGZNZCPWHKXHQKMWFBPBY", // DA
    "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJYQDCSBBQBEFSJYHWWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYPN", // DB
    "PTSDKDYLHGYMYLCXPYCJNDQJWQQXFYYFJLEJPZRXCCQWQQSBZKYMGPLBMJRQCFLNYMYQMSQTRBCJTHZTQFRXQHXMJJCJLX", // DC
    "XGJMSHZKBSWYEMYLTXFSYDSGLYCJQXSJNQBSCTYHBFTDCYJDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL", // DD
    "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNMGYKLDYXZPYLGGSMTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH", // DE
    "ZXLZCGHPXZHZNYTDSBCJKDLZYYFFYDLEBBGQYZKGGLDNDNYSKJSHDLYXBCGHXYPKDJMMZNGMMCLGWZSZXZJFZNMLZZTHCS", // DF
    "YDBDLLSCDDNLKJYKJSYCJLKOHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPCJOQLCDHJJYSPRCHNWJNLHLYYQYHWZPTCZG", // E0
    "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYDCFCXYHLXCHYZJQSQQAGMNYXPFRKSSBJLYXY", // E1
    "SYGLNSCMHCWWMNZJJLXXHCHSYZSTTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLYXDCCWZOCWKCCSBNHCPDYZNFCYYTYCKX", // E2
    "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQHQPQSQSCFYMMDMGBWHWLGSLLYSTLMLXPTHMJ", // E3
    "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL", // E4
    "SLDCLRPBHZHXYYFHBMGDMYCNQQWLQHJJCYWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSLJHTZKZJECXJCJNMFBYCSFYWYB", // E5
    "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPAPCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJXSYZGWK", // E6
    "YPSGXFZFCDKHJGXTLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZYJCZYDJWBWJKLDDPMJEGXYHYLXHLQYQHKYCW", // E7
    "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRZZGQTGJHHGJLJAXFGFJZSLCFDQZ", // E8
    "LCLGJDJZSNZLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKLZYZHLYSZQLZNW", // E9
    "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYJHZMYCNQCYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB", // EA
    "GBMMCJSSCLPQPDXCDYYKYPCJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJYFYZDJCNMWESCYGLBTZCGMSS", // EB
    "LLYXYSXSBSJSBBSGGHFJLYPMZJNLYYWDQSHZXTYYWHMCYHYWDBXBTLMSYYYFSXJCBDXXLHJHFSSXZQHFZMZCZTQCXZXRTT", // EC
    "DJHNNYZQQMTQDMMGYYDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCDJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN", // ED
    "SPRSKMKMPCKLGTBQTFZSWTFGGLYPLLJZHGJJGYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYDDYKZDDHQH", // EE
    "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR", // EF
    "ZJSNFRGJHXPDHYJYBZGDLQCSEZGXLBLGYXTWMABCHECMWYJYZLLJJYHLGNDJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS", // F0
    "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYXJYYCNRJMPDQGKLCLJBCTBJDDBBLBLCZQRPPXJCJLZCSHLTOLJNMDDDLNGKATHQH", // F1
    "JHYKHEZNMSHRPHQQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM", // F2
    "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYJDJJZZHQPDSZGLSTJBCKBXYQZYSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG", // F3
    "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYMZQQYDFQJJLZZNZJSDGZYG", // F4
    "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNMQCJPFCZLCLZXZDMXMPHJSGZ", // F5
    "GSZZQJYLWTJPFSYAXMCJBTZKYCWMYTZSJJLQCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNDSZFDEQFHBS", // F6
    "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ", // F7
};

// The range has 94 values, so trail - 0xA1 runs from 0 to 93. Each row of the level 2 table needs
// that many letters, or the index would pass its end.
bool isGb2312Trail(uchar trail)
{
    return trail >= 0xA1 && trail <= 0xFE;
}

// In a lead-byte row that lies inside one letter's range the trail byte is not examined; in a
// row where a letter starts, only GB2312 trail bytes have an initial.
QChar level1Initial(uchar lead, uchar trail)
{
    const int code = lead * 256 + trail;
    // This one code must be caught before the range search, which would give it 'C' because it
    // lies between 0xB2C1 and 0xB4EE.
    if (code == 0xB2CE) // 厦, read "sha" here
        return QLatin1Char('S');
    // Lead 0xB1 has no start, so even trail 0x40 gives 'B'. Lead 0xB0 has two, so the same trail
    // gives no initial there.
    const bool letterStartsInRow = std::any_of(Level1Starts.begin(), Level1Starts.end(),
                                               [lead](const LetterStart &s) { return s.code / 256 == lead; });
    if (letterStartsInRow && !isGb2312Trail(trail))
        return {};
    char letter = 0;
    // Goes through all starts and keeps the last that fits: 0xB0C4 ends with 'A', 0xB0C5 with 'B'.
    for (const LetterStart &start : Level1Starts)
        if (start.code <= std::max(code, lead * 256 + 0xA1))
            letter = start.letter;
    return QLatin1Char(letter);
}

// The initial stored for a character in GG_HZ (first character of SZM), when the table exists.
QChar storedInitial(const QByteArray &character)
{
    // Without an open account set (a tool, a test, the start-up) there is no stored initial.
    if (!FormDM || !FormDM->MainConnection.isOpen())
        return {};
    db::Connection &connection = FormDM->MainConnection;
    // The table is optional, so its absence means no initial rather than a failed query.
    if (!connection.tableExists(QStringLiteral("GG_HZ")))
        return {};
    // HZ is compared as text, so the two bytes are decoded first. A character without a row gives
    // an empty string and then a null QChar.
    const QString initial = connection.scalar(QStringLiteral("select SZM from GG_HZ where HZ=:hz"),
                                              {{"hz", text::fromGbk(character)}}).toString();
    return initial.isEmpty() ? QChar() : initial.at(0);
}

// --- barcodes --------------------------------------------------------------------------------

// Another goods item with the barcode, after the operator's answer: true when he declined.
bool declinedDuplicate(db::Dataset &goods, const QString &table, const QString &barcode, QWidget *window)
{
    const QString code = goods[QStringLiteral("BM")].asString();
    // Without a code the row cannot be told from the others by BM<>:bm, so no question is asked.
    if (code.isEmpty() || barcode.isEmpty())
        return false;
    QSqlQuery query;
    db::Connection &connection = FormDM->MainConnection;
    // The row being edited is left out, and of several owners the one with the lowest code is
    // named. A query that fails counts as no duplicate.
    if (!connection.run(query, connection.limitSql(QStringLiteral("select BM,MC from ") + table +
                                                       QStringLiteral(" where TM=:tm and BM<>:bm order by BM"), 1),
                        {{"tm", barcode}, {"bm", code}}) || !query.next())
        return false;
    const QString owner = query.value(1).toString() + QLatin1Char('(') + query.value(0).toString() + QLatin1Char(')');
    return !ui::AskYesNo(window, QStringLiteral("该条码已被[") + owner + QStringLiteral("]使用，您确信输入正确吗?"));
}

// Copies the library row of the barcode into the goods row; false when there is none.
bool fillFromLibrary(db::Dataset &goods, const QString &barcode)
{
    const QString path = BarcodeLibraryPath();
    // The file must exist before the open, because SQLite by default creates a missing database
    // file.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    db::Connection library;
    if (!library.open(db::ConnectionParams::sqliteFile(path)))
        return false;
    // Declared after the library connection and therefore destroyed before it, which Qt needs when
    // a connection is closed.
    QSqlQuery query;
    if (!library.run(query, QStringLiteral("select * from CodeBar where TM=:tm"), {{"tm", barcode}})) {
        qWarning("barcode library: %s", qPrintable(library.lastError()));
        return false;
    }
    if (!query.next())
        return false;
    const QSqlRecord row = query.record();
    // Only columns that the goods dataset also has are copied; they replace what the row held.
    // Nothing is posted here, so the caller decides whether the row is kept.
    for (int i = 0; i < row.count(); ++i)
        if (goods.hasField(row.fieldName(i)))
            goods[row.fieldName(i)].setValue(row.value(i));
    return true;
}

void showLookupError(QWidget *window, const db::Connection &connection)
{
    ui::ShowError(window, QStringLiteral("无法检查编码是否已使用！"), connection.lastError(), ui::IconWarning);
}

} // namespace

// --- codes ----------------------------------------------------------------------------------

QString IncrementDecimalText(const QString &text)
{
    // Compares with '0' and '9' directly, so digits of other scripts are refused; adding one to
    // the character code below relies on that.
    if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); }))
        return {};
    QString result = text;
    // Carries from right to left: in "199" both nines become "0" and the "1" becomes "2", giving
    // "200". Working on text keeps leading zeros and sets no limit by the size of an integer.
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result[i] != QLatin1Char('9')) {
            result[i] = QChar(result[i].unicode() + 1);
            return result;
        }
        result[i] = QLatin1Char('0');
    }
    // Reached only when every digit was 9: "99" has become "00" and now turns into "100".
    return QLatin1Char('1') + result;
}

QString NextCode(const QString &proposal, const QString &prefix, const QString &firstSuffix, const QString &kind,
                 const QString &table)
{
    // The prefix serves twice: as the value that selects the scope, and below as the text in front
    // of the serial.
    const auto scope = codeScope(kind, prefix);
    if (!scope || !IsPlainName(table)) {
        qWarning("NextCode: kind %s or table %s unknown", qPrintable(kind), qPrintable(table));
        return {};
    }
    db::Connection &connection = FormDM->MainConnection;
    db::Params params;
    // The parameter is bound only when the condition contains :v; an empty scope has no place for
    // it.
    if (!scope->condition.isEmpty())
        params.insert(QStringLiteral("v"), scope->value);
    const QString largest = connection.scalar(QStringLiteral("select max(BM) from ") + table + scope->condition, params).toString();
    // The length test lets "100" follow "99", although compared as text "100" comes before "99".
    const bool proposalAfter = proposal.compare(largest) > 0 || proposal.size() > largest.size();
    const QString base = proposalAfter ? proposal : largest;
    QString next;
    // Empty only when the proposal is empty and the scope holds no code. With prefix "01" and
    // first suffix "01" the result is "0101"; "*" is the marker of the top level and does not
    // become part of a code.
    if (base.isEmpty()) {
        next = prefix == QLatin1String("*") ? firstSuffix : prefix + firstSuffix;
    } else if (!prefix.isEmpty() && base.startsWith(prefix)) {
        // Only the part after the prefix is counted, so the prefix may contain letters. Prefix
        // "01" and base "0109" give serial "10" and "0110"; from "0199" the code grows to "01100".
        // A base equal to the prefix has no serial and gives nothing.
        const QString serial = IncrementDecimalText(base.mid(prefix.size()));
        next = serial.isEmpty() ? QString() : prefix + serial;
    } else {
        // A base that does not begin with the prefix, as under "*", is incremented as a whole and
        // must then be all digits.
        next = IncrementDecimalText(base);
    }
    if (next.isEmpty() || next == base || codeTaken(connection, table, next))
        return {};
    return next;
}

// --- pinyin initials ---------------------------------------------------------------------------

QChar PinyinInitialOf(uchar lead, uchar trail)
{
    if (lead >= 0xB0 && lead <= 0xD7)
        return level1Initial(lead, trail);
    if (lead >= 0xD8 && lead <= 0xF7)
        return isGb2312Trail(trail) ? QLatin1Char(PinyinLevel2Table[lead - 0xD8][trail - 0xA1]) : QChar();
    const char character[] = {char(lead), char(trail)};
    return storedInitial(QByteArray(character, 2));
}

QByteArray PinyinInitialsGbk(const QByteArray &gbk)
{
    QByteArray initials;
    qsizetype i = 0;
    // Stops one byte short so that gbk[i + 1] can always be read.
    while (i + 1 < gbk.size()) {
        const uchar lead = uchar(gbk[i]);
        // A single-byte character moves on by one, others by two. For "A4纸" the index goes 0, 1,
        // 2, 4 and the result is "A4Z".
        if (lead < 0x80) {
            initials += char(lead);
            ++i;
            continue;
        }
        const QChar initial = lead >= 0xA0 ? PinyinInitialOf(lead, uchar(gbk[i + 1])) : storedInitial(gbk.mid(i, 2));
        if (!initial.isNull())
            initials += initial.toLatin1();
        // Both bytes are skipped even when there is no initial; otherwise the trail byte would be
        // taken for the start of the next character.
        i += 2;
    }
    // A final ASCII character regularly arrives here, as the loop needs two bytes to go on.
    if (i < gbk.size())
        initials += gbk[i];
    return initials;
}

QString PinyinInitials(const QString &text)
{
    return text::fromGbk(PinyinInitialsGbk(text::toGbk(text)));
}

bool MakeSearchInitials(QWidget *window, const QString &sourceColumn, const QString &targetColumn, db::Dataset &dataset)
{
    if (!ui::AskYesNo(window, QStringLiteral("您确信要重新生成简拼吗？"), QStringLiteral("提示")))
        return false;
    {
        ui::WaitCursor wait;
        // Record numbers start at 1. The cursor is moved through the caller's dataset and ends on
        // the first row.
        for (int row = dataset.recordCount(); row >= 1; --row) {
            dataset.setRecNo(row);
            dataset[targetColumn].setValue(PinyinInitials(dataset[sourceColumn].asString()));
            dataset.post();
        }
        // The loop only posts to the dataset; the rows are written together here. An empty dataset
        // skips the loop but still comes to this call.
        if (!dataset.updateBatch()) {
            ui::ShowError(window, QStringLiteral("生成简拼失败！"), dataset.lastError(), ui::IconWarning);
            return false;
        }
    }
    // The wait cursor object belongs to the block above, so it is gone before this message opens.
    ui::ShowMsg(window, QStringLiteral("生成简拼成功！"));
    return true;
}

// --- codes in use ------------------------------------------------------------------------------

bool CodeInUse(const QString &column, const QString &code, const QString &label, QWidget *window,
               const QStringList &exceptTables)
{
    db::Connection &connection = FormDM->MainConnection;
    QSqlQuery tables;
    if (!IsPlainName(column) ||
        !connection.run(tables, QStringLiteral("select distinct TableName from GG_TB_MX where MC=:mc"), {{"mc", column}})) {
        showLookupError(window, connection);
        // True means that the code must not be deleted, so a look-up that could not be made gives
        // the same answer as a code in use.
        return true;
    }
    QStringList names;
    // The list is read to its end first, so that the queries on the single tables do not run in
    // the middle of it.
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString &table : names) {
        // The names come from dictionary rows, not from code, so each is checked before it becomes
        // part of a query. Listed tables that do not exist in this database are passed over.
        if (!IsPlainName(table) || exceptTables.contains(table, Qt::CaseInsensitive) || !connection.tableExists(table))
            continue;
        QSqlQuery use;
        if (!connection.run(use, connection.limitSql(QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + column +
                                                         QStringLiteral("=:code"), 1),
                            {{"code", code}})) {
            showLookupError(window, connection);
            return true;
        }
        if (!use.next())
            continue;
        const QString displayName = connection.scalar(QStringLiteral("select DisplayName from GG_TB_ZB where TableName=:t"),
                                                      {{"t", table}}).toString();
        ui::ShowMsg(window, QStringLiteral("该[") + label + QStringLiteral("]在[") + displayName + QStringLiteral("]中已使用，不能删除！"),
                    ui::DefaultCaption, ui::IconWarning);
        // The first table that holds the code ends the search, so the operator sees one message
        // even when several tables use it.
        return true;
    }
    return false;
}

// --- barcodes ------------------------------------------------------------------------------------

bool Ean13Valid(const QString &barcode)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{13}$"));
    if (!digits.match(barcode).hasMatch())
        return false;
    int sum = 0;
    // Weights alternate 1, 3 from the left. For 1234567890128 the sum is 26 + 3 * 22 = 92, and 10
    // - 2 gives the check digit 8. The outer % 10 below turns a 10 into 0 when the sum ends in 0.
    for (int i = 0; i < 12; ++i)
        sum += barcode[i].digitValue() * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10 == barcode[12].digitValue();
}

QString BarcodeLibraryPath()
{
    const QString fallback = QStringLiteral("DB_Codebar.db");
    // Falls back to the default name when the settings object does not exist; either name goes
    // through ResolveEmbeddedPath.
    return ResolveEmbeddedPath(DefaultIni ? DefaultIni->readString(QStringLiteral("Public"), QStringLiteral("CodeBarStorage"), fallback)
                                          : fallback);
}

bool BarcodeDuplicateDeclined(db::Dataset &goods, const QString &table, const QString &barcode, QWidget *window)
{
    return IsPlainName(table) && declinedDuplicate(goods, table, barcode, window);
}

bool CheckBarcode(db::Dataset &goods, const QString &table, const QString &barcode, QWidget *window)
{
    if (!IsPlainName(table))
        return false;
    // The question comes first, so after a No the library is not opened and no column of the row
    // changes.
    if (declinedDuplicate(goods, table, barcode, window))
        return true;
    // Codes that are not valid EAN-13 do not reach the library. False leaves the typed text for
    // the caller to store.
    return Ean13Valid(barcode) && fillFromLibrary(goods, barcode);
}

// --- member levels -------------------------------------------------------------------------------

void DefaultMemberLevel(QString &level, QString &priceType, QString &doublePoints, QString &discount, QString &upgrade)
{
    db::Connection &connection = FormDM->MainConnection;
    QSqlQuery query;
    // The descending order on ZK puts the largest rate first, and BM settles ties, so the same
    // level is chosen each time.
    if (connection.run(query, connection.limitSql(QStringLiteral("select BM, JG, ZK, SB_FLAG, SJ_FLAG from BM_HYJB order by ZK desc, BM"), 1)) &&
        query.next()) {
        level = query.value(0).toString();
        priceType = query.value(1).toString();
        // Going through a number removes trailing zeros: 95.00 becomes "95". A null rate would
        // read "0".
        discount = QString::number(query.value(2).toDouble());
        doublePoints = query.value(3).toString();
        upgrade = query.value(4).toString();
        return;
    }
    // Also reached when the query fails. The other three arguments keep whatever the caller had
    // put in them, so they should be set before the call.
    priceType = QStringLiteral("零售价");
    discount = QStringLiteral("100");
}
