/*
 * Opens, seeds and saves the level and recharge type tables through one set of functions, where
 * the table name picks the query, the amount fields and the defaults. Opening attaches the field
 * rules, so it comes before any editing. Both ways of saving go through SaveMasterRows with the
 * same required code; the one for levels also copies the terms onto the members.
 */
#include "members/MemberTerms.h"

#include "core/Codes.h"
#include "core/GridLayout.h"
#include "core/Rounding.h"
#include "masterdata/MasterSave.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

namespace {

// Any name other than MemberLevelTable takes the recharge type branch, so a third table would need
// its own case wherever this is asked.
bool isLevels(const QString &table)
{
    return table == MemberLevelTable;
}

const char *const LevelAmounts[] = {"SX", "XX", "ZK"};
const char *const RechargeAmounts[] = {"CZJE", "ZSJE"};

void hookAmounts(db::Dataset &rows, const QString &table)
{
    const auto hook = [&rows](const char *name) {
        db::FieldInfo &info = rows.field(QLatin1String(name)).info();
        info.decimals = 2;
        info.displayFormat = QStringLiteral("0.00");
        info.onSetText = DecimalFieldTextHandler();
    };
    if (isLevels(table))
        for (const char *name : LevelAmounts)
            hook(name);
    else
        for (const char *name : RechargeAmounts)
            hook(name);
}

} // namespace

bool OpenMemberTerms(db::Dataset &rows, const QString &table, QWidget *window)
{
    const QString sql = isLevels(table) ? QStringLiteral("select * from BM_HYJB order by BM")
                                        : QStringLiteral("select * from BM_CZLX order by BM");
    if (!rows.open(sql))
        return false;
    ApplyFieldFormats(rows);
    // Runs after the general formats, so the two-decimal settings are the ones that remain on a
    // field that both set.
    hookAmounts(rows, table);
    HookCodeRule(rows, table, window);
    return true;
}

void SetNewTermDefaults(db::Dataset &rows, const QString &table, const QString &proposal)
{
    const bool levels = isLevels(table);
    rows.field(QStringLiteral("BM")).setValue(
        NextCode(proposal, {}, levels ? QStringLiteral("1") : QStringLiteral("01"), {}, table));
    rows.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
    // The columns below are level terms, so a recharge type stops here with only its code and
    // enabled flag.
    if (!levels)
        return;
    rows.field(QStringLiteral("JG")).setValue(QStringLiteral("零售价"));
    rows.field(QStringLiteral("ZK")).setValue(100.0);
    rows.field(QStringLiteral("SB_FLAG")).setValue(QStringLiteral("F"));
    rows.field(QStringLiteral("SJ_FLAG")).setValue(QStringLiteral("T"));
}

namespace {

const QList<RequiredValue> &termsRequired()
{
    static const QList<RequiredValue> required = {
        {QStringLiteral("BM"), QStringLiteral("编码"), QStringLiteral("当前行[编码]还没有填呢！")}};
    return required;
}

} // namespace

bool SaveMemberTerms(QWidget *window, db::Dataset &rows, const QString &table)
{
    return SaveMasterRows(window, rows, table, termsRequired());
}

// Runs one update per level on the caller's connection and stops at the first error. It opens no
// transaction itself, so undoing the updates already made is up to the caller.
Outcome PushLevelTerms(db::Connection &connection, db::Dataset &levels)
{
    const QString sql = QStringLiteral(
        "update BM_WLDW set SYZK=:zk, SYJG=:jg, SB_FLAG=:sb, SJ_FLAG=:sj where HYJB=:level");
    const auto value = [&levels](int row, const char *name) { return levels.valueAt(row, levels.fieldIndex(QLatin1String(name))); };
    // Rows run from last to first: if two held the same code, the upper one would be written last
    // and its terms would stay.
    for (int row = levels.recordCount() - 1; row >= 0; --row) {
        const QString level = value(row, "BM").toString();
        // Without this skip, a row with no code would push its terms onto members whose HYJB is
        // empty.
        if (level.isEmpty())
            continue;
        if (!connection.exec(sql, {{QStringLiteral("zk"), value(row, "ZK")},
                                   {QStringLiteral("jg"), value(row, "JG")},
                                   {QStringLiteral("sb"), value(row, "SB_FLAG")},
                                   {QStringLiteral("sj"), value(row, "SJ_FLAG")},
                                   {QStringLiteral("level"), level}}))
            return Outcome::failure(connection.lastError());
    }
    return {};
}

bool UpdateMembersFromLevels(QWidget *window, db::Dataset &levels)
{
    SaveChecks checks;
    // The push uses the connection the save hands it, which keeps its updates in the same
    // transaction as the level rows.
    checks.companionWrite = [&levels](db::Connection &connection) { return PushLevelTerms(connection, levels); };
    if (!SaveMasterRows(window, levels, MemberLevelTable, termsRequired(), true, checks))
        return false;
    ui::ShowMsg(window, QStringLiteral("更新成功！"));
    return true;
}
