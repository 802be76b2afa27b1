/*
 * Fills the program's global settings from the default ini file, then from the options row GG_XTBL
 * of the open account set, then from a few small tables. LoadSettings runs the readers in that
 * order, and the order matters: the operator's default customer must be read after the account
 * set's to replace it, and data newer than the program stop the load before the other options are
 * taken. Table values go through RowReader, which leaves a global untouched when its column cannot
 * be read. Loading also writes: a blank data version and a blank advertising line are filled in
 * the database.
 */
#include "core/Settings.h"
#include "core/OperationLog.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Startup.h"
#include "platform/ui/Messages.h"

#include <QDebug>
#include <QProcess>
#include <cmath>

namespace {

const QString PublicSection = QStringLiteral("Public");
const QString SmsSection = QStringLiteral("SMS");

// Failures go to the program's output and to the operation log, where the administrator sees them.
void logSettingFailure(const QString &text)
{
    qWarning().noquote() << text;
    // The log entry is cut to 200 characters; the program's output above gets the whole text.
    WriteLog(text.left(200));
}

void logUnreadSetting(const QString &what, const QString &reason)
{
    // Both texts go into one arg call, so a "%1" or "%2" inside a database error is not replaced
    // in turn.
    logSettingFailure(QStringLiteral("设置未能读取，保持原值：%1（%2）").arg(what, reason));
}

void logUnwrittenSetting(const QString &what, const QString &reason)
{
    logSettingFailure(QStringLiteral("设置未能写入：%1（%2）").arg(what, reason));
}

// --- "Default.ini" ----------------------------------------------------------------------------

// An integer key; a value that is present but no integer in the range keeps the default, logged.
int readIniInteger(const IniFile &ini, const QString &section, const QString &key, int defaultValue, int lowest,
                   int highest)
{
    // A missing key is normal and gives the default without a log entry.
    if (!ini.valueExists(section, key))
        return defaultValue;
    bool ok = false;
    // Blanks around the number are allowed; an empty value or one too large for an int clears ok
    // and is logged below.
    const int value = ini.readString(section, key).trimmed().toInt(&ok);
    if (ok && value >= lowest && value <= highest)
        return value;
    logUnreadSetting(section + QLatin1Char('/') + key, QStringLiteral("不是%1到%2的整数").arg(lowest).arg(highest));
    return defaultValue;
}

QString textOr(const QString &text, const QString &whenEmpty)
{
    return text.isEmpty() ? whenEmpty : text;
}

// Assigns each global outright, so a value from an earlier load is replaced even when the file
// offers only the default.
void readPublicSection(const IniFile &ini)
{
    auto text = [&ini](const char *key, const QString &defaultValue = {}) {
        return ini.readString(PublicSection, QLatin1String(key), defaultValue);
    };
    InputMethodName = text("SRF");
    DefaultSettlement = text("JSFS");
    PictureStorage = readIniInteger(ini, PublicSection, QStringLiteral("FS"), 0, 0, 1);
    DrawerPort = text("QXFS");
    DrawerBaud = text("QXBTL", QStringLiteral("9600"));
    DrawerCommand = text("QXSTR");
    DisplayModel = text("GXType");
    // The stored choice for "no customer display" becomes the empty string, the same as when no
    // model is given.
    if (DisplayModel == QStringLiteral("无顾显"))
        DisplayModel.clear();
    DisplayPort = text("GXPort");
    CardReaderModel = text("CardType");
    CardReaderPort = text("CardPort");
    // With the range 0 to 2, a stored "1" is taken, while "3" is logged and gives 2.
    SalesAmountDecimals = readIniInteger(ini, PublicSection, QStringLiteral("JD"), 2, 0, 2);
    MoneySign = text("MoneySign", QStringLiteral("￥"));
    // An empty result is replaced as well, so neither separator is left empty here.
    SeparatorLeft = textOr(text("SeparatorL"), QStringLiteral("["));
    SeparatorRight = textOr(text("SeparatorR"), QStringLiteral("]"));
    AllowBeep = ini.readBool(PublicSection, QStringLiteral("Allow_Beep"), false);
}

void readSmsSection(const IniFile &ini)
{
    WxTemplateAccount = ini.readString(SmsSection, QStringLiteral("msgCodeId"));
    WxTemplateHeader = ini.readString(SmsSection, QStringLiteral("msgFirst"), QStringLiteral("您在本店消费情况如下："));
    WxTemplateRemark = ini.readString(SmsSection, QStringLiteral("msgRemark"), QStringLiteral("欢迎您的再次光临！"));
    // Both notices stay off unless the file switches them on.
    WxNotifyOnRecharge = ini.readBool(SmsSection, QStringLiteral("msgCz"), false);
    WxNotifyOnSale = ini.readBool(SmsSection, QStringLiteral("msgXf"), false);
}

// --- the options row --------------------------------------------------------------------------

// Typed values of the current row of a table. A missing column or a value of the wrong form
// leaves the target as it was and is logged; the readers return whether they set it.
class RowReader {
public:
    RowReader(db::Dataset &row, const QString &table) : m_row(row), m_table(table) {}

    bool text(const char *column, QString &target)
    {
        // A null column counts as read and empties the target; only a missing column leaves it
        // alone.
        const std::optional<QVariant> v = value(column);
        if (v)
            target = v->toString();
        return v.has_value();
    }
    bool flag(const char *column, bool &target)
    {
        QString stored;
        if (!text(column, stored))
            return false;
        // Only a capital "T" means true; a null, an empty text or any other letter sets the target
        // to false.
        target = stored == QLatin1String("T");
        return true;
    }
    bool number(const char *column, double &target)
    {
        const std::optional<double> v = numberOf(column);
        if (v)
            target = *v;
        return v.has_value();
    }
    bool integer(const char *column, int &target)
    {
        const std::optional<double> v = numberOf(column);
        // The range is tested before the cast, because converting a double outside int's range is
        // undefined. 20 passes, 2.5 fails the trunc test and 3000000000 fails the limit; both
        // failures leave the target alone.
        if (v && (*v != std::trunc(*v) || std::abs(*v) > 2147483647.0)) {
            fault(column, QStringLiteral("不是整数"));
            return false;
        }
        // Without a value nothing is logged here, since numberOf or value has already done so.
        if (v)
            target = int(*v);
        return v.has_value();
    }

private:
    std::optional<QVariant> value(const char *column)
    {
        const QString name = QLatin1String(column);
        // The tables are read with "select *", so a database that lacks a column loses only that
        // one setting here instead of failing the whole query.
        if (!m_row.hasField(name)) {
            fault(column, QStringLiteral("没有这一列"));
            return std::nullopt;
        }
        return m_row[name].value();
    }
    // A null or empty value counts as 0, as the options window leaves unset numbers empty.
    std::optional<double> numberOf(const char *column)
    {
        const std::optional<QVariant> v = value(column);
        if (!v)
            return std::nullopt;
        const QString stored = v->toString().trimmed();
        if (stored.isEmpty())
            return 0.0;
        bool ok = false;
        const double number = stored.toDouble(&ok);
        if (!ok || !std::isfinite(number)) {
            fault(column, QStringLiteral("不是数字"));
            return std::nullopt;
        }
        return number;
    }
    void fault(const char *column, const QString &reason)
    {
        logUnreadSetting(m_table + QLatin1Char('.') + QLatin1String(column), reason);
    }

    // Held by reference: the dataset must outlive the reader, and values come from the row it
    // stands on at the time of the call.
    db::Dataset &m_row;
    QString m_table;
};

void readCompany(RowReader &row)
{
    row.text("DWMC", CompanyName);
    row.text("DWJC", CompanyShortName);
    row.text("DZ", CompanyAddress);
    row.text("DH", CompanyPhone);
}

// The condition repeats the test for a blank version, so a version that another program has stored
// since the row was read is not overwritten.
void stampDataVersion(db::Connection &connection)
{
    // A database without a version was made by this program: it gets this program's version, never
    // a later one, which would lock this program out of its own database.
    if (!connection.exec(QStringLiteral("update GG_XTBL set SoftVersion=:version where SoftVersion is null or SoftVersion=''"),
                         {{QStringLiteral("version"), ProgramVersion}}))
        logUnwrittenSetting(QStringLiteral("GG_XTBL.SoftVersion"), connection.lastError());
}

// False when the data are newer than the program: the updater has been started and the program
// must end.
bool acceptDataVersion(db::Connection &connection, RowReader &row)
{
    QString version;
    // A missing version column is logged by the reader and does not keep the program from
    // starting.
    if (!row.text("SoftVersion", version))
        return true;
    if (version.isEmpty()) {
        stampDataVersion(connection);
        return true;
    }
    // Versions are compared as text, and an equal one passes. A value without "Ver" is not taken
    // for a version and does not stop loading.
    if (!version.contains(QLatin1String("Ver")) || version <= ProgramVersion)
        return true;
    ui::ShowMsg(nullptr, QStringLiteral("当前软件版本过低！\n为了保证数据的一致性，请您升级到最新版本。"),
                QStringLiteral("升级提示"), ui::IconWarning);
    // Started detached, because the updater has to go on running after this program ends.
    if (!QProcess::startDetached(UpdaterPath(), {}, AppDir))
        qWarning().noquote() << QStringLiteral("升级程序无法启动：%1").arg(UpdaterPath());
    // Set whether or not the updater could be started: the newer data must not be used by this
    // program either way.
    ApplicationTag = 1;
    return false;
}

void readOptions(RowReader &row)
{
    row.text("DEFAULT_GHS", DefaultSupplier);
    row.text("DEFAULT_KH", DefaultCustomer);
    row.flag("ALLOW_FKC", AllowNegativeStock);
    row.flag("LIMIT_GHS", LimitGoodsBySupplier);
    row.flag("LIMIT_YG", LimitEmployeesByDept);
    row.flag("TS_Auto", WarnBelowCost);
    row.flag("JG_Auto", AutoSalePrice);
    row.flag("QR_DBD", TransferNeedsConfirm);
    row.flag("DJQ_JF", VoucherEarnsPoints);
    row.text("CostFlag", CostItemPrefix);
    // The fallback applies only to a column that was read: an empty rule becomes "DJ", while a
    // missing column keeps the earlier rule.
    if (row.text("JJ_GZFS", PurchasePriceRule))
        PurchasePriceRule = textOr(PurchasePriceRule, QStringLiteral("DJ"));
    if (row.text("SJ_GZFS", SalePriceRule))
        SalePriceRule = textOr(SalePriceRule, QStringLiteral("DJ"));
    row.number("RT", DefaultTaxRate);
    row.number("DX", PointsPerYuan);
    // A blank column is read as 0, so this also turns an unset value into 1.0.
    if (row.number("JF", YuanPerPoint) && YuanPerPoint == 0)
        YuanPerPoint = 1.0;
    bool discountOn = false;
    double discount = 0;
    // Both columns must be readable, otherwise the rate keeps its value. Switched on with 85 gives
    // 85; switched off, or on with 0, gives 100.
    if (row.flag("QCDZ_QY", discountOn) && row.number("QCDZ_BL", discount))
        StoreDiscountRate = discountOn && discount > 0 ? discount : 100.0;
    row.flag("ForcePage", ForcePaging);
    for (size_t i = 0; i < PageSizes.size(); ++i) {
        // Columns count from 1, so i = 0 reads PageSize1. A bad column leaves only its own entry
        // unchanged.
        const QByteArray column = "PageSize" + QByteArray::number(qulonglong(i + 1));
        row.integer(column.constData(), PageSizes[i]);
    }
}

// The counter screens' advertising line gets its shipped look when nobody has set one.
void ensureAdvertisingLine(db::Connection &connection, RowReader &row)
{
    QString word;
    // Only a column that exists and is blank goes on; a null arrives here as an empty text.
    if (!row.text("Adv_Word", word) || !word.isEmpty())
        return;
    // The four columns are written together, and the condition spares a line that someone has
    // entered since the row was read.
    const bool written = connection.exec(
        QStringLiteral("update GG_XTBL set Adv_Word=:word, Adv_FontName=:font, Adv_FontSize=:size, Adv_FontColor=:color"
                       " where Adv_Word is null or Adv_Word=''"),
        {{QStringLiteral("word"), QStringLiteral("质量第一.信誉至上.用心服务.顾客满意!")},
         {QStringLiteral("font"), QStringLiteral("华文新魏")},
         {QStringLiteral("size"), 18},
         {QStringLiteral("color"), QStringLiteral("clGreen")}});
    if (!written)
        logUnwrittenSetting(QStringLiteral("GG_XTBL.Adv_Word"), connection.lastError());
}

void readAccountingPeriod(RowReader &row)
{
    row.flag("QYBJ", AccountSetEnabled);
    // A blank year or month is stored as 0 and does not keep the earlier value.
    row.integer("QYND", AccountYear);
    row.integer("QYYF", FirstPeriodMonth);
    row.integer("DQYF", CurrentPeriodMonth);
}

// False when loading ends here: GG_XTBL has no row (the options keep their values), or the data
// are newer than the program.
bool readOptionRow(db::Connection &connection)
{
    db::Dataset options(&connection);
    if (!options.open(QStringLiteral("select * from GG_XTBL"))) {
        logUnreadSetting(QStringLiteral("GG_XTBL"), options.lastError());
        // A failed query does not end loading: the options keep their values and the small tables
        // are still tried.
        return true;
    }
    if (options.isEmpty()) {
        logUnreadSetting(QStringLiteral("GG_XTBL"), QStringLiteral("没有选项记录"));
        return false;
    }
    RowReader row(options, QStringLiteral("GG_XTBL"));
    // Read before the version check, so the company's name and address are set even when newer
    // data end the load.
    readCompany(row);
    if (!acceptDataVersion(connection, row))
        return false;
    readOptions(row);
    ensureAdvertisingLine(connection, row);
    readAccountingPeriod(row);
    return true;
}

// --- the small tables -------------------------------------------------------------------------

void readAttributeCaptions(db::Connection &connection)
{
    db::Dataset captions(&connection);
    if (!captions.open(QStringLiteral("select * from GG_SX"))) {
        logUnreadSetting(QStringLiteral("GG_SX"), captions.lastError());
        return;
    }
    // An empty caption table is accepted without a log entry, and the captions stay as they are.
    if (captions.isEmpty())
        return;
    RowReader row(captions, QStringLiteral("GG_SX"));
    for (size_t i = 0; i < AttributeCaptions.size(); ++i) {
        // i = 0 reads SX01. The zero is fixed text, so a tenth caption would look for SX010.
        const QByteArray column = "SX0" + QByteArray::number(qulonglong(i + 1));
        row.text(column.constData(), AttributeCaptions[i]);
    }
}

// The operator's own default customer wins over the account set's.
void readOperatorDefaultCustomer(db::Connection &connection)
{
    QSqlQuery query;
    if (!connection.run(query, QStringLiteral("select MRKH from BM_YG where BM=:code"),
                        {{QStringLiteral("code"), CurrentOperatorCode}})) {
        logUnreadSetting(QStringLiteral("BM_YG.MRKH"), connection.lastError());
        return;
    }
    // No matching employee and a null MRKH both give an empty text, which leaves the customer from
    // the options row in force.
    const QString own = query.next() ? query.value(0).toString() : QString();
    if (!own.isEmpty())
        DefaultCustomer = own;
}

// XSW of the first decimals row whose field list FW holds the field; 0 when none does.
void readDecimals(db::Connection &connection, const QString &field, int &target)
{
    QSqlQuery query;
    // The commas around the field make it match a whole list entry: DJ becomes "%,DJ,%", which
    // finds ",SL,DJ," but not ",SL,DJX,". FW therefore needs a comma at both ends. When several
    // rows match, the lowest XH wins.
    if (!connection.run(query, QStringLiteral("select XSW from GG_TB_XS where FW like :fields order by XH"),
                        {{QStringLiteral("fields"), QString(QStringLiteral("%,") + field + QStringLiteral(",%"))}})) {
        logUnreadSetting(QStringLiteral("GG_TB_XS ") + field, connection.lastError());
        return;
    }
    // No matching row resets the target to 0, unlike a failed query, which leaves it alone.
    target = query.next() ? query.value(0).toInt() : 0;
}

} // namespace

void LoadSettings()
{
    // The ini part does not depend on the database, so its settings are loaded even when no
    // account set is open.
    if (DefaultIni) {
        readPublicSection(*DefaultIni);
        readSmsSection(*DefaultIni);
    } else {
        logUnreadSetting(QStringLiteral("Default.ini"), QStringLiteral("文件没有打开"));
    }
    // FormDM is tested first, since the connection is a member of it.
    if (!FormDM || !FormDM->MainConnection.isOpen()) {
        logUnreadSetting(QStringLiteral("帐套选项"), QStringLiteral("数据库没有连接"));
        return;
    }
    db::Connection &connection = FormDM->MainConnection;
    // When loading ends here, the captions, the decimals and CostHidden all keep their earlier
    // values.
    if (!readOptionRow(connection))
        return;
    readAttributeCaptions(connection);
    readOperatorDefaultCustomer(connection);
    readDecimals(connection, QStringLiteral("SL"), QtyDecimals);
    readDecimals(connection, QStringLiteral("DJ"), PriceDecimals);
    readDecimals(connection, QStringLiteral("BCJF"), PointsDecimals);
    CostHidden = OtherRightDenied(nullptr, QStringLiteral("SEE_CB"));
}
