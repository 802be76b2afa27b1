/*
 * Builds the conditions that select rows of BM_WLDW, fills in new rows, watches edited amounts,
 * and saves changes or refuses them. The text from one of the two condition builders goes to
 * LoadPartnerPage, which fetches a page into the caller's dataset. HookPartnerAmounts hangs
 * handlers on the fields of such a dataset, so the fields must exist by then. SavePartners
 * compares old and new balances while the edits are pending, writes the rows and then logs the
 * differences. Apart from constant tables nothing is kept here: rows, paging and defaults belong
 * to the caller.
 */
#include "masterdata/PartnerRules.h"

#include "core/Codes.h"
#include "core/OperationLog.h"
#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Paging.h"
#include "core/Rights.h"
#include "masterdata/MasterSave.h"
#include "platform/db/SqlText.h"
#include "platform/db/TypedLookup.h"
#include "platform/ui/Messages.h"

QString PartnerTypeCaption(int type)
{
    static const QStringList captions = {QStringLiteral("供货商"), QStringLiteral("经销商"), QStringLiteral("VIP会员"),
                                         QStringLiteral("普通客户")};
    // DWLX counts from 1 and the list from 0, so type 3 reads index 2, "VIP会员". A number outside 1
    // to 4 gives an empty text, because value() tolerates an index out of range.
    return captions.value(type - 1);
}

bool PartnerTypeVisible(int type)
{
    if (type == SupplierType)
        return !OtherRightDenied(nullptr, QStringLiteral("SEE_GHS"));
    if (type == DealerType || type == MemberType)
        return !OtherRightDenied(nullptr, QStringLiteral("HY_SEE"));
    // Customers need no right, which is what lets PreselectedPartnerType fall back on them.
    return true;
}

bool PartnerTypeEditable(int type)
{
    return (type != DealerType && type != MemberType) || !OtherRightDenied(nullptr, QStringLiteral("HY_BJ"));
}

int PreselectedPartnerType(const QString &preselection)
{
    // Without the supplier right "GHS" is treated like any other preselection: members if visible,
    // else customers. The result is therefore a type the operator may see.
    if (preselection == QLatin1String("GHS") && PartnerTypeVisible(SupplierType))
        return SupplierType;
    return PartnerTypeVisible(MemberType) ? MemberType : CustomerType;
}

QString PartnerListCondition(int type, const QString &category, const QString &filterChoice, const QString &filterText)
{
    // The category is a prefix: "01" becomes LB like '01%' and takes 01 as well as 0102. The type
    // is put in by arg before the category is joined on, so a percent sign in the category is not
    // read as a placeholder.
    QString condition = QStringLiteral("DWLX=%1 and LB like ").arg(type) +
                        db::Connection::quoted(category + QLatin1Char('%')) + QStringLiteral(" and QY_FLAG='T'");
    const QString filter = PartnerSearchFilter(filterChoice, filterText, {}, 0);
    // The parentheses keep an "or" inside the filter from reaching past the type, category and
    // enabled conditions.
    if (!filter.isEmpty())
        condition += QStringLiteral(" and (") + filter + QLatin1Char(')');
    return condition;
}

QString PartnerWindowCondition(int type, const QString &category, const QString &filterChoice, const QString &filterText)
{
    QString condition = QStringLiteral("DWLX=%1").arg(type);
    // The special node codes must be tested before the prefix match, which would take them as
    // category text. "@@" compares with "=", where the percent sign is an ordinary character. "%"
    // adds no condition at all, so rows with a null LB stay in the list.
    if (category == QLatin1String("??"))
        condition += QStringLiteral(" and LB is null");
    else if (category == QLatin1String("@@"))
        condition += QStringLiteral(" and LB=") + db::Connection::quoted(QStringLiteral("%"));
    else if (category != QLatin1String("%"))
        condition += QStringLiteral(" and LB like ") + db::Connection::quoted(category + QLatin1Char('%'));
    const QString filter = PartnerSearchFilter(filterChoice, filterText, {}, 0);
    if (!filter.isEmpty())
        condition += QStringLiteral(" and (") + filter + QLatin1Char(')');
    return condition;
}

bool LoadPartnerPage(db::Dataset &list, PageState &paging, const QString &condition, const QString &columns)
{
    return PagedSelect(list, QStringLiteral("BM_WLDW"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount,
                       paging.page, paging.pageSize, condition, columns, &paging.cursor);
}

void LabelPartnerFields(db::Dataset &list)
{
    static const QList<std::pair<const char *, const char *>> labels = {
        {"BM", "编码"}, {"MC", "名称"}, {"XB", "性别"}, {"SR", "生日"}, {"DZ", "地址"}, {"DH", "电话"},
        {"SJ", "手机"}, {"CZ", "传真"}, {"EMAIL", "邮箱"}, {"XYTS", "信用天数"}, {"XYJE", "信用金额"},
        {"DWLX", "单位类型"}, {"HYJB", "会员级别"}, {"SYJG", "适用价格"}, {"SYZK", "适用折扣"},
        {"DJRQ", "登记日期"}, {"JP", "简拼"}, {"LB", "类别"}, {"SB_FLAG", "双倍积分"}, {"SJ_FLAG", "升级"},
        {"QY_FLAG", "启用"}, {"YUSYE", "预收账款"}, {"YUFYE", "预付账款"},
        {"YINSYE", "应收账款"}, {"YINFYE", "应付账款"}, {"WLYE", "往来余额合计"},
        {"NSBH", "税号"}, {"ZYYW", "经营范围"}, {"KHYH", "开户银行"}, {"YHZH", "银行帐号"}, {"WEBSITE", "网址"},
        {"LXR", "联系人"}, {"LLBM", "联络部门"}, {"LLR", "联络人"}, {"DWZY", "单位职业"}, {"SFZ", "身份证号"},
        {"XQAH", "兴趣爱好"}, {"BZ", "备注"}};
    for (const auto &[field, text] : labels) {
        // LoadPartnerPage can be given a shorter column list, so a label whose column was not
        // fetched is skipped.
        const int index = list.fieldIndex(QLatin1String(field));
        if (index >= 0)
            list.fieldInfo(index).displayLabel = QString::fromUtf8(text);
    }
    // XYJE is reached without the index test used above, so a column list passed to
    // LoadPartnerPage has to include it.
    list.field(QStringLiteral("XYJE")).info().displayFormat = QStringLiteral("0.00");
    ApplyFieldFormats(list);
}

MemberLevelDefaults ReadMemberLevelDefaults()
{
    MemberLevelDefaults member;
    // The five arguments are all strings filled by the call, so a changed order would compile and
    // put values in the wrong members.
    DefaultMemberLevel(member.level, member.priceType, member.doublePoints, member.discount, member.upgrade);
    return member;
}

void SetNewPartnerDefaults(db::Dataset &list, const QString &proposal, const QString &category, int type,
                           const MemberLevelDefaults &member)
{
    auto set = [&list](const char *field, const QVariant &value) { list.field(QLatin1String(field)).setValue(value); };
    set("BM", NextCode(proposal, category, QStringLiteral("0001"), QStringLiteral("lb"), QStringLiteral("BM_WLDW")));
    set("LB", category);
    set("DH", QString());
    set("SJ", QString());
    set("DWLX", type);
    set("XYTS", 360);
    set("DJRQ", ServerToday);
    set("QY_FLAG", QStringLiteral("T"));
    // Members take their flags, price type and discount from the level defaults. An empty discount
    // is stored as null, not as 0, while "95" becomes 95.0.
    if (type == MemberType) {
        set("HYJB", member.level);
        set("SYJG", member.priceType);
        set("SYZK", member.discount.isEmpty() ? QVariant() : QVariant(member.discount.toDouble()));
        set("SB_FLAG", member.doublePoints);
        set("SJ_FLAG", member.upgrade);
        // Leaving here keeps the "F" flags below from overwriting the level's own.
        return;
    }
    set("SB_FLAG", QStringLiteral("F"));
    set("SJ_FLAG", QStringLiteral("F"));
    // Suppliers and dealers get neither SYZK nor SYJG here; customers start at 100 and the retail
    // price.
    if (type == CustomerType) {
        set("SYZK", 100.0);
        set("SYJG", QStringLiteral("零售价"));
    }
}

void SetImportedPartnerDefaults(db::Dataset &list, const QString &category, int type)
{
    // "%" stands for every category and is no category itself, so LB is then left as the row has
    // it.
    if (category != QLatin1String("%"))
        list.field(QStringLiteral("LB")).setValue(category);
    list.field(QStringLiteral("DWLX")).setValue(type);
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

namespace {

// WLYE is left out because it is recomputed from these four.
const QStringList CorrectableBalances = {QStringLiteral("YUSYE"), QStringLiteral("YUFYE"), QStringLiteral("YINSYE"),
                                         QStringLiteral("YINFYE")};
const QStringList PartnerAmounts = {QStringLiteral("YUSYE"), QStringLiteral("YUFYE"), QStringLiteral("YINSYE"),
                                    QStringLiteral("YINFYE"), QStringLiteral("WLYE"), QStringLiteral("XYJE")};
constexpr int PartnerAmountDecimals = 2;

QString amountText(const QVariant &value)
{
    // Rounds with the same function that PartnerAmountCorrections compares with, so the logged
    // text follows the value that was judged changed.
    return QString::number(RoundStored(value.toDouble()), 'f', PartnerAmountDecimals);
}

} // namespace

void HookPartnerAmounts(db::Dataset &list, bool balancesEditable)
{
    for (const QString &name : PartnerAmounts) {
        db::FieldInfo &info = list.field(name).info();
        info.decimals = PartnerAmountDecimals;
        info.displayFormat = QStringLiteral("0.00");
    }
    HookBcdSetText(list, DecimalFieldTextHandler());
    list.field(QStringLiteral("WLYE")).info().readOnly = true;
    for (const QString &name : CorrectableBalances) {
        db::FieldInfo &info = list.field(name).info();
        info.readOnly = !balancesEditable;
        // The handler finds the dataset through the changed field and captures nothing, so it does
        // not depend on the reference passed in here.
        info.onChange = [](db::Field &field) { RecomputePartnerNet(*field.dataset()); };
    }
}

QStringList PartnerAmountCorrections(db::Dataset &list, const QStringList &fields, const QString &heading)
{
    QStringList corrections;
    // The walk moves the dataset's current row, so its number is kept and set again at the end.
    const int current = list.recNo();
    for (int row = 1; row <= list.recordCount(); ++row) {
        // Record numbers start at 1 but rowStateAt counts from 0. Rows that are not Modified, such
        // as newly added ones, are passed over, since a correction needs an earlier stored value.
        if (list.rowStateAt(row - 1) != db::RowState::Modified || !list.setRecNo(row))
            continue;
        for (const QString &name : fields) {
            const db::Field amount = list.field(name);
            // Both sides are rounded before comparing, so a tiny floating-point difference is not
            // reported as a correction.
            if (RoundStored(amount.value().toDouble()) == RoundStored(amount.oldValue().toDouble()))
                continue;
            // All six texts go into a single arg call, so a partner name containing "%1" is not
            // replaced by a later argument. A line ends like "100.00 -> 80.50".
            corrections << QStringLiteral("%1：%2(%3)[%4] %5 -> %6")
                               .arg(heading, list.field(QStringLiteral("MC")).asString(),
                                    list.field(QStringLiteral("BM")).asString(), amount.info().label(),
                                    amountText(amount.oldValue()), amountText(amount.value()));
        }
    }
    list.setRecNo(current);
    return corrections;
}

QStringList PartnerBalanceCorrections(db::Dataset &list)
{
    return PartnerAmountCorrections(list, CorrectableBalances, QStringLiteral("修改往来余额"));
}

bool SavePartners(QWidget *window, db::Dataset &list, int type, bool silent, PartnerList wording)
{
    if ((type == DealerType || type == MemberType) && OtherRightDenied(window, QStringLiteral("HY_BJ")))
        return false;
    QList<RequiredValue> required = {{QStringLiteral("BM"), QStringLiteral("编码")}, {QStringLiteral("LB"), QStringLiteral("类别")}};
    if (wording == PartnerList::Window)
        for (RequiredValue &value : required)
            value.message = QStringLiteral("当前行[") + value.label + QStringLiteral("]还没有填呢！");
    // The texts depend on the rows' Modified state and old values, so they are collected while the
    // changes are still pending.
    const QStringList corrections = PartnerBalanceCorrections(list);
    if (!SaveMasterRows(window, list, QStringLiteral("BM_WLDW"), required, true))
        return false;
    // Reached after a successful save, so a failed one leaves no correction in the log.
    for (const QString &correction : corrections)
        WriteLog(correction);
    if (!silent)
        ui::ShowMsg(window, QStringLiteral("保存成功！"));
    return true;
}

bool PartnerDeleteRefused(QWidget *window, int type, const QString &code)
{
    // The right is checked first; when it is missing, the search for uses of the code is not run.
    if ((type == DealerType || type == MemberType) && OtherRightDenied(window, QStringLiteral("HY_Delete")))
        return true;
    return CodeInUse(QStringLiteral("DWBM"), code, QStringLiteral("往来单位"), window);
}

int HidePartnersWithoutRight(db::Dataset &partners)
{
    // The rights are read once and captured by value, because the filter can run for many rows and
    // after this function has returned.
    const bool members = PartnerTypeVisible(MemberType);
    const bool suppliers = PartnerTypeVisible(SupplierType);
    if (!members || !suppliers)
        partners.setFilter([members, suppliers](const db::RowView &row) {
            const int type = row.value(QStringLiteral("DWLX")).toInt();
            // Each missing right hides just its own type, so dealers and customers pass whatever
            // the rights are.
            return (members || type != MemberType) && (suppliers || type != SupplierType);
        });
    return partners.recordCount();
}

bool ReopenOnPartner(db::Dataset &partners, const QString &code)
{
    // Drops a filter such as the one from HidePartnersWithoutRight, so the row being opened is not
    // tested against it.
    partners.clearFilter();
    return partners.open(QStringLiteral("select * from BM_WLDW where BM=:bm"), {{"bm", code}});
}

bool OpenTypedPartners(db::Dataset &partners, const QString &text, PartnerTextMatch match, bool enabledOnly)
{
    QStringList columns;
    if (match != PartnerTextMatch::Code)
        columns << QStringLiteral("JP");
    if (match == PartnerTextMatch::CodeOrContacts)
        columns << QStringLiteral("DH") << QStringLiteral("SJ");
    // The alternatives share one pair of parentheses. CodeOrContacts gives (BM=:bm or JP like … or
    // DH like … or SJ like …), and the QY_FLAG condition added later then applies to each of them,
    // not just the last.
    QString sql = QStringLiteral("select * from BM_WLDW where (BM=:bm");
    const QString like = LikeOperator(*partners.connection());
    for (const QString &column : columns)
        sql += QStringLiteral(" or ") + column + like + QStringLiteral(":pattern") + db::likeEscapeSql();
    sql += QLatin1Char(')');
    if (enabledOnly)
        sql += QStringLiteral(" and QY_FLAG='T'");
    return partners.open(sql + QStringLiteral(" order by BM"),
                         {{QStringLiteral("bm"), text}, {QStringLiteral("pattern"), db::containsPattern(text, 50)}});
}
