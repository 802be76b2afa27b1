/*
 * Supplies the member list and the rules for editing, saving and deleting member rows. A list
 * query becomes one condition with bound values, which the paged read uses. The rules are hooked
 * onto the dataset's fields, so choosing a level or changing a counter updates the dependent
 * columns while the row is edited. Saving posts the open row, notes the counter corrections,
 * writes the rows and then logs the corrections. Deleting is preceded by a separate check that
 * answers whether it is refused.
 */
#include "members/MemberRows.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/MemberBirthdays.h"
#include "core/OperationLog.h"
#include "core/Paging.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "masterdata/PartnerRules.h"
#include "members/MemberRules.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>

namespace {

// The filter row's columns containing the typed text, which is a bound value whose "%" and "_"
// match themselves.
QString memberFilter(const QString &choice)
{
    // The columns share one bound parameter, so two columns A and B give "A like :member_filter
    // ... or B like :member_filter ..." and the caller supplies a single value. The escape clause
    // belongs to the escaping done by likeText.
    const QString like = LikeOperator(FormDM->MainConnection) + QStringLiteral(":member_filter") + db::likeEscapeSql();
    QStringList parts;
    for (const QString &column : PartnerSearchColumns(choice, 2))
        parts << column + like;
    return parts.join(QStringLiteral(" or "));
}

} // namespace

MemberCondition MemberListCondition(const MemberListQuery &query)
{
    // The category is a prefix: "01" also takes in "0102", and an empty one takes in any LB that
    // is not null.
    MemberCondition condition{QStringLiteral("DWLX=3 and LB like :member_category and QY_FLAG='T'"),
                              {{QStringLiteral("member_category"), QString(query.category + u'%')}}};
    // The brackets keep an "or" inside an added part from widening the whole condition. Parameters
    // go into one map where an equal name replaces the earlier value, so extraParams must not
    // reuse member_category or member_filter.
    const auto add = [&condition](const QString &text, const db::Params &params) {
        condition.text += QStringLiteral(" and (") + text + u')';
        for (auto it = params.begin(); it != params.end(); ++it)
            condition.params.insert(it.key(), it.value());
    };
    if (query.birthday) {
        const BirthdayCondition birthday = BirthdayOn(*query.birthday);
        add(birthday.text, birthday.params);
    }
    if (!query.filterText.isEmpty())
        add(memberFilter(query.filterChoice), {{QStringLiteral("member_filter"),
                                                QString(u'%' + db::likeText(query.filterText, false) + u'%')}});
    // The extra condition is put into the SQL as it stands, so its values belong in extraParams; a
    // blank one is skipped because "and ()" is not valid SQL.
    if (!query.extraCondition.trimmed().isEmpty())
        add(query.extraCondition, query.extraParams);
    return condition;
}

QDate BirthdayListDay(const QDate &today, const QString &daysText)
{
    // With 3 alert days, 30 May gives 2 June.
    return today.addDays(BirthdayAlertDays(daysText));
}

int MemberListPageSize(const QString &form)
{
    constexpr int MemberPageSizeOption = 4;
    return PickerPageSize(form, PageSizes[MemberPageSizeOption]);
}

// The paging state is handed over by reference, with its totals and cursor, so a list keeps one
// PageState from call to call.
bool LoadMemberPage(db::Dataset &members, PageState &paging, const MemberListQuery &query)
{
    const MemberCondition condition = MemberListCondition(query);
    // Names the table and key that later changes of the loaded rows are written to.
    members.setUpdateTable(QStringLiteral("BM_WLDW"), {QStringLiteral("BM")});
    return PagedSelect(members, QStringLiteral("BM_WLDW"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount,
                       paging.page, paging.pageSize, condition.text, MemberListColumns, &paging.cursor,
                       condition.params);
}

std::optional<MemberLevelTerms> FindLevelTerms(db::Connection &connection, const QString &level)
{
    QSqlQuery query(connection.database());
    // An empty level, a failed query and an unknown level all give nullopt; a caller cannot tell
    // them apart. The empty level is caught before the database is asked.
    if (level.isEmpty() ||
        !connection.run(query, QStringLiteral("select JG, ZK, SB_FLAG, SJ_FLAG from BM_HYJB where BM=:bm"),
                        {{QStringLiteral("bm"), level}}) ||
        !query.next())
        return std::nullopt;
    // The discount stays a QVariant, so a null ZK is copied as null and not as 0.
    return MemberLevelTerms{query.value(0).toString(), query.value(1), query.value(2).toString(),
                            query.value(3).toString()};
}

bool CopyLevelTerms(db::Dataset &members, const QString &level)
{
    const std::optional<MemberLevelTerms> terms = FindLevelTerms(*members.connection(), level);
    // With no terms found, the row keeps the price type, discount and flags it had.
    if (!terms)
        return false;
    members.field(QStringLiteral("SYJG")).setValue(terms->priceType);
    members.field(QStringLiteral("SYZK")).setValue(terms->discount);
    members.field(QStringLiteral("SB_FLAG")).setValue(terms->doublePoints);
    members.field(QStringLiteral("SJ_FLAG")).setValue(terms->upgrade);
    return true;
}

namespace {

constexpr int MemberAmountDecimals = 2;

// Split once and shared by the formatting, the write protection and the correction log, so the
// three treat the same columns.
const QStringList &counterFields()
{
    static const QStringList fields = MemberCounterFields.split(u',');
    return fields;
}

// result := left - right of the row, on a change of either.
void hookDifference(db::Dataset &members, const QString &result, const QString &left, const QString &right)
{
    // The names are captured by value because the hook outlives this call. A null operand counts
    // as 0: LJJF 500 and DXJF 120 give SYJF 380.
    const auto recompute = [result, left, right](db::Field &field) {
        db::Dataset &rows = *field.dataset();
        rows.field(result).setValue(RoundStored(rows.field(left).value().toDouble() - rows.field(right).value().toDouble()));
    };
    members.field(left).info().onChange = recompute;
    members.field(right).info().onChange = recompute;
}

QString levelName(db::Connection &connection, const QString &level)
{
    return level.isEmpty() ? QString()
                           : connection.scalar(QStringLiteral("select MC from BM_HYJB where BM=:bm"), {{"bm", level}}).toString();
}

} // namespace

// Needs a dataset whose fields already exist. The general partner rules are applied before the
// members' own settings, so that the labels and formats set here are the ones that remain.
void HookMemberRules(db::Dataset &members, QWidget *window, bool countersEditable)
{
    LabelPartnerFields(members);
    // The members' own columns, named so in messages and in the logged corrections.
    static const QList<std::pair<const char *, const char *>> labels = {
        {"HYJBMC", "会员级别名称"}, {"SYZK", "适用折扣(%)"}, {"LJXF", "累计消费"}, {"LJJF", "累计积分"},
        {"DXJF", "兑现积分"}, {"SYJF", "剩余积分"}, {"CARD_CZ", "累计充值"}, {"CARD_XF", "卡累计消费"},
        {"CARD_YE", "当前余额"}, {"ZJXFRQ", "最近一次消费日期"}};
    for (const auto &[field, text] : labels)
        members.field(QLatin1String(field)).info().displayLabel = QString::fromUtf8(text);
    HookCodeAndInitialsRules(members, QStringLiteral("BM_WLDW"), window);
    HookPartnerAmounts(members, false);
    // The discount shares the two decimals of the counters but is left out of the write protection
    // below, so it stays editable.
    for (const QString &name : counterFields() + QStringList{QStringLiteral("SYZK")}) {
        db::FieldInfo &info = members.field(name).info();
        info.decimals = MemberAmountDecimals;
        info.displayFormat = QStringLiteral("0.00");
    }
    for (const QString &name : counterFields())
        members.field(name).info().readOnly = !countersEditable;
    HookBcdSetText(members, DecimalFieldTextHandler());
    members.field(QStringLiteral("XYTS")).info().onSetText = IntegerFieldTextHandler();
    hookDifference(members, QStringLiteral("SYJF"), QStringLiteral("LJJF"), QStringLiteral("DXJF"));
    hookDifference(members, QStringLiteral("CARD_YE"), QStringLiteral("CARD_CZ"), QStringLiteral("CARD_XF"));
    // The name has to accept typing, because its text handler below is a way to choose the level.
    members.field(QStringLiteral("HYJBMC")).info().readOnly = false;
    // An unknown or emptied level clears the name through levelName, while the copied terms stay
    // as they were.
    members.field(QStringLiteral("HYJB")).info().onChange = [](db::Field &field) {
        db::Dataset &rows = *field.dataset();
        CopyLevelTerms(rows, field.asString());
        rows.field(QStringLiteral("HYJBMC")).setValue(levelName(*rows.connection(), field.asString()));
    };
    members.field(QStringLiteral("HYJBMC")).info().onSetText = [](db::Field &field, const QString &text) {
        db::Dataset &rows = *field.dataset();
        // Among levels of the same name the smallest code is taken; min also returns a null row
        // when none matches, which the test below catches.
        const QVariant level =
            rows.connection()->scalar(QStringLiteral("select min(BM) from BM_HYJB where MC=:mc"), {{"mc", text}});
        // Setting the code lets the HYJB hook fill in name and terms, so the typed text is not
        // stored directly. An unknown name changes nothing and the former level remains.
        if (!level.toString().isEmpty())
            rows.field(QStringLiteral("HYJB")).setValue(level);
    };
}

// Fills the current row, so the caller appends it first. With HookMemberRules applied beforehand,
// setting HYJB also brings in the level's name and terms.
void SetNewMemberDefaults(db::Dataset &members, const QString &proposal, const NewMemberDefaults &defaults)
{
    auto set = [&members](const char *field, const QVariant &value) { members.field(QLatin1String(field)).setValue(value); };
    set("BM", NextCode(proposal, defaults.category, QStringLiteral("0001"), QStringLiteral("lb"), QStringLiteral("BM_WLDW")));
    set("LB", defaults.category);
    set("XB", defaults.sex);
    set("DH", QString());
    set("SJ", QString());
    set("DWLX", MemberType);
    set("HYJB", defaults.level);
    set("XYTS", 360);
    set("DJRQ", ServerToday);
    set("QY_FLAG", QStringLiteral("T"));
}

QStringList MemberCounterCorrections(db::Dataset &members)
{
    return PartnerAmountCorrections(members, counterFields(), QStringLiteral("修改会员累计数"));
}

bool SaveMembers(QWidget *window, db::Dataset &members, bool silent)
{
    // A row that cannot be posted keeps its edits and stops the save.
    if ((members.state() == db::DatasetState::Edit || members.state() == db::DatasetState::Insert) && !members.post())
        return false;
    // Collected while the changes are still unsaved, and logged after the save has succeeded, so a
    // failed save leaves no entry for a correction that was not stored.
    const QStringList corrections = MemberCounterCorrections(members);
    if (!SavePartners(window, members, MemberType, true))
        return false;
    for (const QString &correction : corrections)
        WriteLog(correction);
    // silent suppresses the success message alone; SavePartners still receives the window.
    if (!silent)
        ui::ShowMsg(window, QStringLiteral("保存成功！"));
    return true;
}

// True means the deletion must not go on. The operator's right is tested first, then the member's
// own rules, then use of the code in DWBM columns; the first refusal ends the check.
bool MemberDeleteRefused(QWidget *window, const QString &code)
{
    if (OtherRightDenied(window, QStringLiteral("HY_Delete")))
        return true;
    // MemberDeletable returns its reason without showing it, so the message is shown here; the
    // other two checks are given the window.
    if (const Outcome deletable = MemberDeletable(FormDM->MainConnection, code); !deletable) {
        ui::ShowMsg(window, deletable.message(), ui::DefaultCaption, ui::IconWarning);
        return true;
    }
    return CodeInUse(QStringLiteral("DWBM"), code, QStringLiteral("VIP会员"), window);
}
