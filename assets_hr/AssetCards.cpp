/*
 * Loads, saves, deletes and vouchers one fixed asset at a time, along with its pick lists,
 * depreciation arithmetic and form checks. AssetCard holds three datasets that move together: the
 * asset row, one change record (entry or exit) and the attached equipment. A load must come first,
 * because it settles whether the card is new and whether it concerns an exit, and later steps
 * branch on that. Saving derives the change record from the asset row, and a voucher is then built
 * from the saved change record. Writes run in a transaction that rereads the stored rows under a
 * lock, so a change made elsewhere is noticed before anything is overwritten.
 */
#include "assets_hr/AssetCards.h"

#include "accounting/VoucherStore.h"
#include "core/DataModule.h"
#include "core/Rounding.h"
#include "platform/db/BatchGuard.h"

#include <cmath>

namespace {

// These two words are stored as the start of ChangeType, as in "增加:购入", and are matched again by
// openChange and writeVoucher. Changing them would orphan the change records already in the
// database.
const QString EntryPrefix = QStringLiteral("增加");
const QString ExitPrefix = QStringLiteral("减少");
const QString ChangedElsewhere = QStringLiteral("该固定资产已被其它操作改变，请重新打开！");

Outcome Failure(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

// A dataset reports its own error text, so a failed open or updateBatch goes through here and a
// failed statement on the connection through Failure.
Outcome DatasetFailure(const db::Dataset &dataset)
{
    return Outcome::failure(dataset.lastError());
}

// An absent figure becomes a null variant, so the column is cleared instead of being stored as a
// misleading 0.
QVariant OptionalNumber(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

double Round2(double value)
{
    return RoundValueChecked(2, {}, value).value;
}

// Whitespace alone counts as not filled.
bool Filled(db::Dataset &info, const char *field)
{
    return !info.field(QLatin1String(field)).asString().trimmed().isEmpty();
}

// Compares within the money tolerance, so a rounding residue still counts as zero; a negative
// amount beyond the tolerance does not.
bool Zero(db::Dataset &info, const char *field)
{
    return std::abs(info.field(QLatin1String(field)).asFloat()) < db::MoneyEpsilon;
}

// The voucher-held columns of a change record, which an audited voucher fixes.
const QStringList &BookedColumns()
{
    // auditedVoucherKept compares exactly these columns, so others, such as Remark, stay editable
    // after the audit. A column that starts to feed the voucher has to be added here too.
    static const QStringList columns{
        QStringLiteral("ChangeDate"),     QStringLiteral("ChangeType"),    QStringLiteral("OrgValueDedit"),
        QStringLiteral("OrgValueCredit"), QStringLiteral("AccDepDedit"),   QStringLiteral("AccDepCredit"),
        QStringLiteral("FaSubCode"),      QStringLiteral("FaSubName"),     QStringLiteral("AccDepSubCode"),
        QStringLiteral("AccDepSubName")};
    return columns;
}

// SH of the voucher, read under a lock; empty when there is none.
Result<QString> LockedVoucherFlag(db::Connection &connection, const QString &number)
{
    QString flag;
    if (number.isEmpty())
        return flag;
    // A stored voucher whose SH is blank is reported as "F". That keeps the empty result free to
    // mean "no such voucher", which writeVoucher uses to choose between inserting and updating the
    // header.
    if (!connection.forEachRow(QStringLiteral("select SH from JZPZ_ZB where ID=:id") + connection.forUpdateSql(),
                               {{QStringLiteral("id"), number}},
                               [&](const db::Row &row) { flag = row.value(0).toString().isEmpty() ? QStringLiteral("F") : row.value(0).toString(); }))
        return Failure(connection);
    return flag;
}

// Whether any change record of the asset has a voucher that is stored.
Result<bool> AnyChangeVouchered(db::Connection &connection, const QString &code)
{
    bool found = false;
    // The inner join ignores a record whose VoucherNumber points to a voucher that no longer
    // exists, so a leftover number does not block deletion.
    if (!connection.forEachRow(QStringLiteral("select count(*) from FA_Change C inner join JZPZ_ZB Z on Z.ID=C.VoucherNumber "
                                              "where C.FaCode=:code"),
                               {{QStringLiteral("code"), code}}, [&](const db::Row &row) { found = row.value(0).toInt() > 0; }))
        return Failure(connection);
    return found;
}

// Equal as stored: dates by their stored text, amounts within the tolerance.
bool SameStored(const QVariant &value, const QVariant &old)
{
    bool numeric = false, oldNumeric = false;
    const double number = value.toDouble(&numeric), oldNumber = old.toDouble(&oldNumeric);
    // Only when both sides read as numbers are they compared as amounts: the text "100.00" and the
    // number 100 are equal here, although their texts differ.
    if (numeric && oldNumeric)
        return std::abs(number - oldNumber) < db::MoneyEpsilon;
    // Dates go through toStored first, so a date value and the same date already held as stored
    // text come out alike.
    const auto text = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate ? db::Connection::toStored(v).toString()
                                                                                    : v.toString();
    };
    return text(value) == text(old);
}

// VoucherNumber of the stored change record, read under a lock.
Result<QString> LockedChangeNumber(db::Connection &connection, db::Dataset &change)
{
    QString number;
    // The row is looked up by the old values of its key, because ChangeDate and ChangeType may
    // hold edits that the stored row does not have yet.
    const auto key = [&](const char *field) { return db::Connection::toStored(change.field(QLatin1String(field)).oldValue()); };
    if (!connection.forEachRow(QStringLiteral("select VoucherNumber from FA_Change where FaCode=:code and ChangeDate=:date "
                                              "and ChangeType=:type")
                                   + connection.forUpdateSql(),
                               {{QStringLiteral("code"), key("FaCode")}, {QStringLiteral("date"), key("ChangeDate")},
                                {QStringLiteral("type"), key("ChangeType")}},
                               [&](const db::Row &row) { number = row.value(0).toString().trimmed(); }))
        return Failure(connection);
    return number;
}

// One asset line of the change voucher.
struct AssetLine {
    int xh = 0;
    QString code, fullName;
    double amount = 0;
};

// A level the path does not have yields an empty string, so an account with a single level fills
// km1 and leaves km2 and km3 empty.
QString PathItem(const QStringList &path, int n)
{
    return path.value(n);
}

// Writes the voucher line identified by id and xh, updating it if present and inserting it
// otherwise. Generating the same voucher twice therefore refreshes its lines instead of adding
// duplicates.
Outcome WriteAssetLine(db::Connection &connection, const QString &id, const AssetLine &line, bool debit,
                       const QString &summary)
{
    const QStringList path = AssetAccountPath(connection, line.code);
    db::Params params{{QStringLiteral("id"), id},
                      {QStringLiteral("xh"), line.xh},
                      {QStringLiteral("km1"), PathItem(path, 0)},
                      {QStringLiteral("km2"), PathItem(path, 1)},
                      {QStringLiteral("km3"), PathItem(path, 2)},
                      {QStringLiteral("kmbm"), line.code},
                      {QStringLiteral("kmqc"), line.fullName},
                      {QStringLiteral("jf"), debit ? line.amount : 0.0},
                      {QStringLiteral("df"), debit ? 0.0 : line.amount}};
    bool exists = false;
    if (!connection.forEachRow(QStringLiteral("select XH from JZPZ_MX where ID=:id and XH=:xh"),
                               {{QStringLiteral("id"), id}, {QStringLiteral("xh"), line.xh}},
                               [&](const db::Row &) { exists = true; }))
        return Failure(connection);
    QString sql;
    if (exists) {
        sql = QStringLiteral("update JZPZ_MX set KM1BM=:km1,KM2BM=:km2,KM3BM=:km3,KMBM=:kmbm,KMQC=:kmqc,JFJE=:jf,DFJE=:df "
                             "where ID=:id and XH=:xh");
    } else {
        // Only the insert has a :zy placeholder, so the parameter is added here and not above. An
        // update leaves the summary already on the line as it is.
        params.insert(QStringLiteral("zy"), summary);
        sql = QStringLiteral("insert into JZPZ_MX (ID,XH,ZY,KM1BM,KM2BM,KM3BM,KMBM,KMQC,JFJE,DFJE) "
                             "values (:id,:xh,:zy,:km1,:km2,:km3,:kmbm,:kmqc,:jf,:df)");
    }
    if (!connection.exec(sql, params))
        return Failure(connection);
    return {};
}

} // namespace

// Edit leaves the switch and takes the final return, which also gives the function a result on
// every path.
QString AssetModeWord(AssetMode mode)
{
    switch (mode) {
    case AssetMode::Add: return EntryPrefix;
    case AssetMode::Cut: return ExitPrefix;
    case AssetMode::Edit: break;
    }
    return QStringLiteral("修改");
}

// Inverts AssetModeWord by trying each mode, so the words are spelled in one place. An unknown
// word gives nullopt; a new mode must be added to this list as well.
std::optional<AssetMode> AssetModeOf(const QString &word)
{
    for (const AssetMode mode : {AssetMode::Add, AssetMode::Cut, AssetMode::Edit})
        if (AssetModeWord(mode) == word)
            return mode;
    return std::nullopt;
}

const QStringList &AssetUnits()
{
    static const QStringList units{QStringLiteral("台"), QStringLiteral("辆"), QStringLiteral("间")};
    return units;
}

// The order matters: load gives a new card the first entry as its default AddMode.
const QStringList &AssetAddModes()
{
    static const QStringList modes{QStringLiteral("购入"),     QStringLiteral("自建"),     QStringLiteral("盘盈"),
                                   QStringLiteral("接受投资"), QStringLiteral("接受捐赠"), QStringLiteral("融资租入"),
                                   QStringLiteral("其它方式")};
    return modes;
}

// As with the add modes, the first entry is the default for a new card.
const QStringList &AssetUseStates()
{
    static const QStringList states{QStringLiteral("使用中"), QStringLiteral("未使用"), QStringLiteral("不需用"),
                                    QStringLiteral("经营性租出")};
    return states;
}

const QStringList &AssetDepModes()
{
    static const QStringList modes{NoDepreciation, StraightLine, UnitsOfWork};
    return modes;
}

const QStringList &AssetWorkUnits()
{
    static const QStringList units{QStringLiteral("公里")};
    return units;
}

const QStringList &AssetCutModes()
{
    static const QStringList modes{QStringLiteral("出售"), QStringLiteral("报废"), QStringLiteral("盘亏"),
                                   QStringLiteral("其它")};
    return modes;
}

Result<QStringList> LoadUseDepartments(db::Connection &connection)
{
    QStringList names;
    if (!connection.forEachRow(QStringLiteral("select MC from BM_BM where QY_FLAG='T' and CC=0 order by BM"), {},
                               [&](const db::Row &row) { names << row.value(0).toString(); }))
        return Failure(connection);
    return names;
}

Result<QList<AssetCategory>> LoadAssetCategories(db::Connection &connection)
{
    QList<AssetCategory> categories;
    if (!connection.forEachRow(QStringLiteral("select BM,MC from FA_Type where QY_FLAG='T' order by BM"), {},
                               [&](const db::Row &row) {
                                   categories.append({row.value(0).toString(), row.value(1).toString()});
                               }))
        return Failure(connection);
    return categories;
}

// The titles follow the method because LifeSpan counts periods under StraightLine and work units
// under UnitsOfWork. Any other method, NoDepreciation included, gives nullopt.
std::optional<DepreciationTitles> TitlesFor(const QString &depMode)
{
    if (depMode == UnitsOfWork)
        return DepreciationTitles{QStringLiteral("从入账日期起预计使用工作量："), QStringLiteral("单位工作量折旧率："),
                                  QStringLiteral("单位工作量折旧额："), QStringLiteral("入账前已提折旧工作量："), true};
    if (depMode == StraightLine)
        return DepreciationTitles{QStringLiteral("从入账日期起预计使用期间数："), QStringLiteral("每期折旧率："),
                                  QStringLiteral("每期折旧额："), QStringLiteral("入账前已提折旧期间数："), false};
    return std::nullopt;
}

DepreciationFigures ComputeDepreciation(double orgValue, double accDepValue, double netValue, double lifeSpan)
{
    DepreciationFigures figures;
    figures.remainderValue = Round2(orgValue - accDepValue);
    const double left = figures.remainderValue - netValue;
    // Without a positive life, or with nothing left above the net value, both per-period figures
    // stay absent. This also keeps the two divisions below away from zero.
    if (lifeSpan > 0 && left > db::MoneyEpsilon) {
        figures.perValue = Round2(left / lifeSpan);
        // The rate is taken from the already rounded amount, so it matches the perValue shown
        // beside it: 190 / 11400 * 100 gives 1.67.
        figures.perRate = Round2(*figures.perValue / left * 100);
    }
    // An original value of about zero has no meaningful percentage, so netRate stays absent.
    if (std::abs(orgValue) > db::MoneyEpsilon)
        figures.netRate = Round2(netValue / orgValue * 100);
    return figures;
}

// Both columns start out equal, since whatever AccDepPerid later holds beyond LastDepPerid was
// accrued in this register. Calling it after that point would wipe out the accrued periods.
void SetPriorPeriods(db::Dataset &info, double periods)
{
    info.field(QStringLiteral("LastDepPerid")).setValue(periods);
    info.field(QStringLiteral("AccDepPerid")).setValue(periods);
}

// Sets the starting depreciation the way SetPriorPeriods sets the periods, and then recomputes,
// because the remainder depends on AccDepValue. The same precondition holds: the gap tested by
// DepreciationStarted becomes zero.
void SetPriorDepreciation(db::Dataset &info, double value)
{
    info.field(QStringLiteral("LastDepValue")).setValue(value);
    info.field(QStringLiteral("AccDepValue")).setValue(value);
    RecomputeDepreciation(info);
}

// Must run after any change to OrgValue, AccDepValue, NetValue or LifeSpan, as the derived columns
// do not follow on their own.
void RecomputeDepreciation(db::Dataset &info)
{
    const DepreciationFigures figures = ComputeDepreciation(
        info.field(QStringLiteral("OrgValue")).asFloat(), info.field(QStringLiteral("AccDepValue")).asFloat(),
        info.field(QStringLiteral("NetValue")).asFloat(), info.field(QStringLiteral("LifeSpan")).asFloat());
    info.field(QStringLiteral("RemainderValue")).setValue(figures.remainderValue);
    // The per-period figures are cleared when they cannot be computed, so no stale amount survives
    // a life set back to 0.
    info.field(QStringLiteral("PerValue")).setValue(OptionalNumber(figures.perValue));
    info.field(QStringLiteral("PerRate")).setValue(OptionalNumber(figures.perRate));
    // Unlike the two figures above, NetRate keeps its present value when no rate can be computed.
    if (figures.netRate)
        info.field(QStringLiteral("NetRate")).setValue(*figures.netRate);
}

// AccDepValue includes the depreciation brought in from before entry, which LastDepValue holds.
// With 500 and 300, the difference of 200 was accrued here and the answer is true; with 300 and
// 300 it is false.
bool DepreciationStarted(db::Dataset &info)
{
    return info.field(QStringLiteral("AccDepValue")).asFloat() - info.field(QStringLiteral("LastDepValue")).asFloat()
           > db::MoneyEpsilon;
}

// Returns the first gap found, with the page and field the form can jump to, or nullopt when the
// card is complete. The order of the checks decides which message the user sees first.
std::optional<CardProblem> EntryProblem(db::Dataset &info, const QString &lifeTitle)
{
    const auto missing = [](const QString &label, CardPage page, const char *field) {
        return CardProblem{QStringLiteral("还没有填写[") + label + QStringLiteral("]呢！"), page, QLatin1String(field)};
    };
    if (!Filled(info, "TypeCode"))
        return missing(QStringLiteral("资产类别"), CardPage::Basic, "TypeCode");
    if (!Filled(info, "AddMode"))
        return missing(QStringLiteral("增加方式"), CardPage::Basic, "AddMode");
    if (!Filled(info, "UseState"))
        return missing(QStringLiteral("使用情况"), CardPage::Depreciation, "UseState");
    if (!Filled(info, "UseDept"))
        return missing(QStringLiteral("使用部门"), CardPage::Depreciation, "UseDept");
    // The account checks pass an empty field name, so the problem names a page but no field on it.
    if (!Filled(info, "FaSubCode"))
        return missing(QStringLiteral("固定资产科目"), CardPage::Basic, "");
    // An asset that is not depreciated needs none of the fields below, so the checks end here.
    if (info.field(QStringLiteral("DepMode")).asString() == NoDepreciation)
        return std::nullopt;
    if (!Filled(info, "AccDepSubCode"))
        return missing(QStringLiteral("固累计折旧科目"), CardPage::Basic, "");
    if (!Filled(info, "DepExpSubCode"))
        return missing(QStringLiteral("折旧费用科目"), CardPage::Basic, "");
    if (Zero(info, "OrgValue"))
        return missing(QStringLiteral("原值"), CardPage::Depreciation, "OrgValue");
    if (Zero(info, "LifeSpan")) {
        // The label comes from the on-screen title, which ends in a full-width colon in TitlesFor.
        // The colon is dropped so that it does not end up inside the brackets of the message.
        QString label = lifeTitle;
        if (label.endsWith(u'：'))
            label.chop(1);
        return missing(label, CardPage::Depreciation, "LifeSpan");
    }
    return std::nullopt;
}

std::optional<CardProblem> ExitProblem(db::Dataset &info)
{
    if (!Filled(info, "CutMode"))
        return CardProblem{QStringLiteral("还没有填写[减少方式]呢！"), CardPage::Basic, QStringLiteral("CutMode")};
    return std::nullopt;
}

// An account that cannot be loaded gives an empty path, which PathItem then turns into empty level
// codes.
QStringList AssetAccountPath(db::Connection &connection, const QString &code)
{
    const Result<VoucherAccount> account = LoadVoucherAccount(connection, code);
    return account ? account.value().path : QStringList();
}

// The header uses the same id as ID and PZH and starts with SH 'F', so auditedVoucherKept and
// writeVoucher treat it as not audited.
Outcome AddAssetVoucherHeader(db::Connection &connection, const QString &id, const QDate &date)
{
    if (!connection.exec(QStringLiteral("insert into JZPZ_ZB (ID,PZH,RQ,PZZ,FJS,ZDR,SHR,DJLX,DJMC,SH) "
                                        "values (:id,:id,:rq,:pzz,1,:op,:op,'SG','','F')"),
                         {{QStringLiteral("id"), id},
                          {QStringLiteral("rq"), db::Connection::toStored(date)},
                          {QStringLiteral("pzz"), DefaultVoucherWord},
                          {QStringLiteral("op"), CurrentOperatorName}}))
        return Failure(connection);
    return {};
}

// --- the card ------------------------------------------------------------------------------------

AssetCard::AssetCard(db::Connection &connection)
    : info(&connection), change(&connection), equipment(&connection), m_connection(connection)
{
    info.setUpdateTable(QStringLiteral("FA_Info"), {QStringLiteral("Code")});
    change.setUpdateTable(QStringLiteral("FA_Change"),
                          {QStringLiteral("FaCode"), QStringLiteral("ChangeDate"), QStringLiteral("ChangeType")});
    equipment.setUpdateTable(QStringLiteral("FA_Attachment"), {QStringLiteral("FaCode"), QStringLiteral("SN")});
    // The callback reads the asset code when a row is added, so it follows whichever card is
    // loaded. It captures this, so the object must stay at its address while equipment is in use.
    equipment.onNewRecord = [this](db::Dataset &rows) {
        rows.field(QStringLiteral("FaCode")).setValue(info.field(QStringLiteral("Code")).value());
        rows.field(QStringLiteral("SN")).setValue(rows.recordCount());
    };
}

void AssetCard::close()
{
    info.close();
    change.close();
    equipment.close();
    m_new = m_exit = false;
}

// Opens the card for one asset and sets the state the other methods depend on. An empty code
// leaves the card closed and still succeeds, which callers can use to clear it. Add needs a code
// not yet stored, the other modes need an existing one, and Cut also refuses an asset that already
// has a CutMode.
Outcome AssetCard::load(const QString &code, AssetMode mode, const QString &defaultType, const QDate &today)
{
    close();
    m_mode = mode;
    if (code.isEmpty())
        return {};
    if (!info.open(QStringLiteral("select * from FA_Info where Code=:code"), {{QStringLiteral("code"), code}}))
        return DatasetFailure(info);
    const bool found = !info.isEmpty();
    QString refusal;
    if (!found && mode != AssetMode::Add)
        refusal = QStringLiteral("该[固定资产编号]不存在！");
    else if (found && mode == AssetMode::Add)
        refusal = QStringLiteral("该[固定资产编号]已存在！");
    else if (found && mode == AssetMode::Cut && Filled(info, "CutMode"))
        refusal = QStringLiteral("该[固定资产编号]已退役！");
    // The asset row may already be open at this point, so the card is closed again and a refused
    // code leaves nothing loaded.
    if (!refusal.isEmpty()) {
        close();
        return Outcome::failure(refusal);
    }
    m_new = !found;
    // Editing a retired asset works on its exit record, while editing one still in the register
    // works on its entry record. This must be settled before openChange, which selects by it.
    m_exit = mode == AssetMode::Cut || (mode == AssetMode::Edit && info.field(QStringLiteral("InState")).asString() != InRegister);
    if (m_new) {
        // The new row gets its code before openChange runs, because that reads the code back from
        // info.
        info.append();
        for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"Code", code}, {"TypeCode", defaultType}, {"AddMode", AssetAddModes().first()},
                 {"UseState", AssetUseStates().first()}, {"InState", InRegister}, {"DepMode", StraightLine},
                 {"InDate", today}, {"UseDate", today}})
            info.field(QLatin1String(field)).setValue(value);
    }
    if (mode == AssetMode::Cut)
        info.field(QStringLiteral("CutDate")).setValue(today);
    if (!openChange())
        return DatasetFailure(change);
    if (!equipment.open(QStringLiteral("select * from FA_Attachment where FaCode=:code order by SN"),
                        {{QStringLiteral("code"), code}}))
        return DatasetFailure(equipment);
    return {};
}

// Finds the record by the start of ChangeType, since the part after the colon varies with the
// chosen way of entry or exit. If there is none, an empty record is appended for save to fill.
bool AssetCard::openChange()
{
    const QString prefix = m_exit ? ExitPrefix : EntryPrefix;
    if (!change.open(QStringLiteral("select * from FA_Change where FaCode=:code and ChangeType like :kind"),
                     {{QStringLiteral("code"), info.field(QStringLiteral("Code")).asString()},
                      {QStringLiteral("kind"), QString(prefix + u'%')}}))
        return false;
    if (change.isEmpty())
        change.append();
    return true;
}

// Rebuilds the change record from the asset row at each save, so a value set directly in one of
// these change columns is overwritten. An exit fills the credit columns and an entry the debit
// ones.
void AssetCard::fillChangeRecord()
{
    const auto copy = [this](const char *target, const char *source) {
        change.field(QLatin1String(target)).setValue(info.field(QLatin1String(source)).value());
    };
    if (m_exit) {
        // Only the current value changes. lockedCardUnchanged compares the old value of InState,
        // so retiring the asset here does not look like a change made elsewhere.
        info.field(QStringLiteral("InState")).setValue(Retired);
        copy("ChangeDate", "CutDate");
        change.field(QStringLiteral("ChangeType")).setValue(QString(ExitPrefix + u':' + info.field(QStringLiteral("CutMode")).asString()));
        copy("OrgValueCredit", "OrgValue");
        copy("AccDepCredit", "AccDepValue");
    } else {
        copy("ChangeDate", "InDate");
        change.field(QStringLiteral("ChangeType")).setValue(QString(EntryPrefix + u':' + info.field(QStringLiteral("AddMode")).asString()));
        for (const char *field : {"UseState", "UseDept", "DepMode", "LifeSpan", "NetValue"})
            copy(field, field);
        copy("OrgValueDedit", "OrgValue");
        // The entry record takes the depreciation brought in at entry and not the running
        // AccDepValue. Re-saving the card after later accruals therefore leaves the entry amount
        // as it was.
        copy("AccDepDedit", "LastDepValue");
    }
    copy("FaCode", "Code");
    copy("FaName", "Name");
    for (const char *field : {"Specs", "Factory", "Unit", "TypeCode", "TypeName", "Locat", "Remark", "FaSubCode",
                              "FaSubName", "AccDepSubCode", "AccDepSubName", "DepExpSubCode", "DepExpSubName"})
        copy(field, field);
}

// Must run inside a transaction, so that the lock taken here lasts until the writes. It compares
// the periods, the depreciation and the state in the database with what the card loaded.
Outcome AssetCard::lockedCardUnchanged()
{
    bool found = false;
    bool same = true;
    if (!m_connection.forEachRow(QStringLiteral("select AccDepPerid,AccDepValue,InState from FA_Info where Code=:code")
                                     + m_connection.forUpdateSql(),
                                 {{QStringLiteral("code"), info.field(QStringLiteral("Code")).asString()}},
                                 [&](const db::Row &row) {
                                     found = true;
                                     const auto differs = [&](int column, const char *field) {
                                         // oldValue is what was read at load time. The current
                                         // value may carry the user's own edits, which must not be
                                         // mistaken for somebody else's.
                                         return std::abs(row.value(column).toDouble()
                                                         - info.field(QLatin1String(field)).oldValue().toDouble())
                                                > db::MoneyEpsilon;
                                     };
                                     same = !differs(0, "AccDepPerid") && !differs(1, "AccDepValue")
                                            && row.value(2).toString() == info.field(QStringLiteral("InState")).oldValue().toString();
                                 }))
        return Failure(m_connection);
    // For a new card the test is reversed: finding a row means the code was taken after load had
    // checked it.
    if (m_new)
        return found ? Outcome::failure(QStringLiteral("该[固定资产编号]已存在！")) : Outcome();
    // A row that has disappeared counts as changed too, so an update never runs against a deleted
    // asset.
    return found && same ? Outcome() : Outcome::failure(ChangedElsewhere);
}

// Stops a save that would make the change record differ from a voucher with SH 'T'. It needs
// fillChangeRecord to have run, since it compares the rebuilt values with the stored ones. With no
// voucher, or one not yet audited, it lets everything pass.
Outcome AssetCard::auditedVoucherKept()
{
    const Result<QString> flag = LockedVoucherFlag(m_connection, change.field(QStringLiteral("VoucherNumber")).oldValue().toString());
    if (!flag)
        return flag.outcome();
    if (flag.value() != QLatin1String("T"))
        return {};
    for (const QString &column : BookedColumns()) {
        const db::Field field = change.field(column);
        if (!SameStored(field.value(), field.oldValue()))
            return Outcome::failure(QStringLiteral("该固定资产的变动记录已记账，不能修改！"));
    }
    return {};
}

Outcome AssetCard::save()
{
    if (!isLoaded())
        return {};
    // Declared before the transaction, so on an early return the transaction is destroyed first
    // and the guard after it. Keep this order.
    db::BatchGuard guard({&info, &change, &equipment}); // a rollback leaves them unsaved
    // Has to come before the checks, because auditedVoucherKept examines the values this fills in.
    fillChangeRecord();
    db::Transaction transaction(m_connection);
    if (!transaction.active())
        return Failure(m_connection);
    if (const Outcome unchanged = lockedCardUnchanged(); !unchanged)
        return unchanged;
    if (const Outcome kept = auditedVoucherKept(); !kept)
        return kept;
    for (db::Dataset *dataset : {&info, &change, &equipment})
        if (!dataset->updateBatch())
            return DatasetFailure(*dataset);
    if (!transaction.commit())
        return Failure(m_connection);
    // Only after a successful commit may the datasets count as saved; dismissing earlier would
    // lose the pending edits if the commit failed.
    guard.dismiss();
    // From now on the row exists, so the next save must expect to find it instead of treating it
    // as a duplicate code.
    m_new = false;
    return {};
}

// Decides whether remove may go ahead, and changes nothing itself. For Cut only the voucher of the
// exit record matters; otherwise the whole asset is at stake, so vouchers, depreciation rows and
// accrued depreciation are each checked.
Outcome AssetCard::deletable()
{
    // Without a loaded change record there is nothing to delete; the refusal carries no message
    // text.
    if (!change.isActive() || change.isEmpty())
        return Outcome::failure(QString());
    const QString code = info.field(QStringLiteral("Code")).asString();
    if (m_mode == AssetMode::Cut) {
        bool vouchered = false;
        // The stored number is used, and it blocks only if that voucher still exists.
        const QString number = change.field(QStringLiteral("VoucherNumber")).oldValue().toString();
        if (!number.isEmpty()
            && !m_connection.forEachRow(QStringLiteral("select ID from JZPZ_ZB where ID=:id"), {{QStringLiteral("id"), number}},
                                        [&](const db::Row &) { vouchered = true; }))
            return Failure(m_connection);
        return vouchered ? Outcome::failure(QStringLiteral("该固定资产已生成记账凭证，不能删除！")) : Outcome();
    }
    // The whole asset goes with its entry and exit records: a voucher of either keeps it.
    const Result<bool> vouchered = AnyChangeVouchered(m_connection, code);
    if (!vouchered)
        return vouchered.outcome();
    if (vouchered.value())
        return Outcome::failure(QStringLiteral("该固定资产已生成记账凭证，不能删除！"));
    int depreciationRows = 0;
    if (!m_connection.forEachRow(QStringLiteral("select count(*) from FA_Depreciation where FaCode=:code"),
                                 {{QStringLiteral("code"), code}},
                                 [&](const db::Row &row) { depreciationRows = row.value(0).toInt(); }))
        return Failure(m_connection);
    if (depreciationRows > 0)
        return Outcome::failure(QStringLiteral("该固定资产已生成折旧记录，不能删除！"));
    double accrued = 0;
    // The accrual is read from the database as well as from the card, because the card's own
    // figures may have been edited. If the asset has no stored row, accrued stays 0.
    if (!m_connection.forEachRow(QStringLiteral("select AccDepValue-LastDepValue from FA_Info where Code=:code"),
                                 {{QStringLiteral("code"), code}}, [&](const db::Row &row) { accrued = row.value(0).toDouble(); }))
        return Failure(m_connection);
    if (accrued > db::MoneyEpsilon || DepreciationStarted(info))
        return Outcome::failure(QStringLiteral("该固定资产已计提折旧，不能删除！"));
    return {};
}

// The meaning depends on the mode the card was opened in. Under Cut it withdraws the exit and puts
// the asset back in the register; under the other modes it deletes the asset with its attachments
// and change records. A retired asset opened with Edit is thus deleted completely.
Outcome AssetCard::remove()
{
    db::BatchGuard guard({&info, &change, &equipment});
    db::Transaction transaction(m_connection);
    if (!transaction.active())
        return Failure(m_connection);
    if (!m_new)
        if (const Outcome unchanged = lockedCardUnchanged(); !unchanged)
            return unchanged;
    if (const Outcome allowed = deletable(); !allowed)
        return allowed;
    const db::Params code{{QStringLiteral("code"), info.field(QStringLiteral("Code")).asString()}};
    if (m_mode == AssetMode::Cut) {
        // Written as a direct statement and not through info, so other unsaved edits on the card
        // are not stored along with the withdrawal.
        if (!m_connection.exec(QStringLiteral("update FA_Info set CutMode=null, InState=:state where Code=:code"),
                               {{QStringLiteral("code"), code.value(QStringLiteral("code"))}, {QStringLiteral("state"), InRegister}}))
            return Failure(m_connection);
        if (change.rowState() != db::RowState::Inserted && !change.remove())
            return DatasetFailure(change);
        if (!change.updateBatch())
            return DatasetFailure(change);
    } else {
        // The dependent rows go before the asset row they refer to. FA_Depreciation is not in the
        // list because deletable has already refused an asset with rows there.
        for (const char *table : {"FA_Attachment", "FA_Change"})
            if (!m_connection.exec(QStringLiteral("delete from ") + QLatin1String(table) + QStringLiteral(" where FaCode=:code"), code))
                return Failure(m_connection);
        if (!m_connection.exec(QStringLiteral("delete from FA_Info where Code=:code"), code))
            return Failure(m_connection);
    }
    if (!transaction.commit())
        return Failure(m_connection);
    guard.dismiss();
    // The datasets still show the deleted data, so the card is emptied to keep a later save from
    // working on it.
    close();
    return {};
}

// Creates or refreshes the voucher of the saved change record and stores its number there. Card
// edits made since the last save are not included, since only save carries them into the change
// record. The date passed in serves for numbering; the voucher itself is dated by ChangeDate.
Result<ChangeVoucher> AssetCard::writeVoucher(const QDate &today)
{
    // An Inserted record is the one openChange appended and nobody has saved, so the database has
    // no row to take the number.
    if (!change.isActive() || change.isEmpty() || change.rowState() == db::RowState::Inserted)
        return Outcome::failure(QStringLiteral("还没有保存固定资产变动记录！"));
    const bool entry = change.field(QStringLiteral("ChangeType")).asString().startsWith(EntryPrefix);
    // A ChangeType of "增加:购入" gives the summary "固定资产增加:购入".
    const QString summary = QStringLiteral("固定资产") + change.field(QStringLiteral("ChangeType")).asString();
    const QDate date = change.field(QStringLiteral("ChangeDate")).asDate();
    const QList<AssetLine> lines{
        {1, change.field(QStringLiteral("FaSubCode")).asString(), change.field(QStringLiteral("FaSubName")).asString(),
         change.field(entry ? QStringLiteral("OrgValueDedit") : QStringLiteral("OrgValueCredit")).asFloat()},
        {2, change.field(QStringLiteral("AccDepSubCode")).asString(), change.field(QStringLiteral("AccDepSubName")).asString(),
         change.field(entry ? QStringLiteral("AccDepDedit") : QStringLiteral("AccDepCredit")).asFloat()}};

    db::BatchGuard guard({&change});
    db::Transaction transaction(m_connection);
    if (!transaction.active())
        return Failure(m_connection);
    // Another workstation may have given the record its number meanwhile.
    const Result<QString> stored = LockedChangeNumber(m_connection, change);
    if (!stored)
        return stored.outcome();
    ChangeVoucher voucher{stored.value(), false};
    // A number is drawn only if the stored record has none, so repeated calls keep working on the
    // same voucher.
    if (voucher.number.isEmpty()) {
        const Result<QString> number = NextVoucherNumber(m_connection, today, VoucherSource::AssetChange);
        if (!number)
            return number.outcome();
        voucher.number = number.value();
    }
    // There are three outcomes: empty means no header exists, "T" means audited and not to be
    // touched, and anything else is a voucher that may be rewritten.
    const Result<QString> flag = LockedVoucherFlag(m_connection, voucher.number);
    if (!flag)
        return flag.outcome();
    voucher.audited = flag.value() == QLatin1String("T");
    if (!voucher.audited) {
        // This covers a freshly drawn number and also a stored number whose voucher has since been
        // deleted; that voucher is created again under its old number.
        if (flag.value().isEmpty()) {
            if (const Outcome added = AddAssetVoucherHeader(m_connection, voucher.number, date); !added)
                return added;
        } else if (!m_connection.exec(QStringLiteral("update JZPZ_ZB set RQ=:rq where ID=:id"),
                                      {{QStringLiteral("rq"), db::Connection::toStored(date)}, {QStringLiteral("id"), voucher.number}})) {
            return Failure(m_connection);
        }
        for (const AssetLine &line : lines) {
            if (line.xh == 2 && std::abs(line.amount) < db::MoneyEpsilon) {
                if (!m_connection.exec(QStringLiteral("delete from JZPZ_MX where ID=:id and XH=2"), {{QStringLiteral("id"), voucher.number}}))
                    return Failure(m_connection);
                continue;
            }
            if (const Outcome written = WriteAssetLine(m_connection, voucher.number, line, entry, summary); !written)
                return written;
        }
    }
    // Runs for an audited voucher too: its header and lines stay untouched, while the record on
    // screen picks up the number. The caller learns of the audit from voucher.audited.
    change.field(QStringLiteral("VoucherWord")).setValue(QStringLiteral("记"));
    change.field(QStringLiteral("VoucherNumber")).setValue(voucher.number);
    if (!change.updateBatch())
        return DatasetFailure(change);
    if (!transaction.commit())
        return Failure(m_connection);
    guard.dismiss();
    return voucher;
}
