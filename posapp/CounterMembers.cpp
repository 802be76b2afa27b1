/*
 * Turns the list's filter into a condition with bound values, hangs edit handlers on the fields of
 * the member dataset, and puts the checks around saving and deleting. A handler works on the
 * dataset its changed field belongs to, so editing a level or a counter fills the dependent fields
 * of that row at once. Level data is read through the shared FormDM->MainConnection, which the
 * deletion check uses too. A save posts the open row, gathers the counter corrections, stores the
 * rows and only then writes the log.
 */
#include "posapp/CounterMembers.h"

#include "core/Codes.h"
#include "core/GridLayout.h"
#include "core/MemberBirthdays.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/Paging.h"
#include "core/OperationLog.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/PickerRules.h"
#include "members/MemberRows.h"
#include "members/MemberRules.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>

namespace {

const QString MemberTable = QStringLiteral("BM_WLDW");
constexpr int AmountDecimals = 2;

// SYZK, a discount in percent, stands beside the sums because this list decides only the decimals
// and the display format.
const QStringList MemberAmounts = {QStringLiteral("SYZK"),    QStringLiteral("LJXF"),    QStringLiteral("LJJF"),
                                   QStringLiteral("DXJF"),    QStringLiteral("SYJF"),    QStringLiteral("CARD_CZ"),
                                   QStringLiteral("CARD_XF"), QStringLiteral("CARD_YE"), QStringLiteral("YUSYE"),
                                   QStringLiteral("YINSYE")};

double number(db::Dataset &list, const char *field)
{
    return list.field(QLatin1String(field)).value().toDouble();
}

// field := minuend - subtrahend, whenever either changes.
void keepDifference(db::Dataset &list, const char *result, const char *minuend, const char *subtrahend)
{
    // The handler keeps the bare pointers and outlives this call inside the field infos, so the
    // names passed in must be string literals or last as long as the dataset.
    const auto recompute = [result, minuend, subtrahend](db::Field &field) {
        db::Dataset &rows = *field.dataset();
        // LJJF 120 and DXJF 45 give SYJF 75. The result must not itself be one of the two watched
        // fields, or writing it would start the handler again.
        rows.field(QLatin1String(result)).setValue(RoundStored(number(rows, minuend) - number(rows, subtrahend)));
    };
    list.field(QLatin1String(minuend)).info().onChange = recompute;
    list.field(QLatin1String(subtrahend)).info().onChange = recompute;
}

// A level that exists gives the member its price type, discount and flags.
void copyLevel(db::Field &field)
{
    db::Dataset &list = *field.dataset();
    QSqlQuery level(FormDM->MainConnection.database());
    // A failed query and an unknown level code leave the same way: silently, with the row's
    // present values kept.
    if (!FormDM->MainConnection.run(level, QStringLiteral("select MC, JG, ZK, SB_FLAG, SJ_FLAG from BM_HYJB where BM=:bm"),
                                    {{QStringLiteral("bm"), field.asString()}}) ||
        !level.next())
        return;
    // The indexes follow the select list above (MC is 0, SJ_FLAG is 4), so both must change
    // together.
    list.field(QStringLiteral("HYJBMC")).setValue(level.value(0));
    list.field(QStringLiteral("SYJG")).setValue(level.value(1));
    list.field(QStringLiteral("SYZK")).setValue(level.value(2));
    list.field(QStringLiteral("SB_FLAG")).setValue(level.value(3));
    list.field(QStringLiteral("SJ_FLAG")).setValue(level.value(4));
}

} // namespace

int CounterMemberPageSize()
{
    return PickerPageSize(CounterMemberForm, PageSizes[MemberPageSizeOption]);
}

QString CounterMemberColumns()
{
    // The subselect for HYJBMC refers to BM_WLDW by name, so the surrounding select must read that
    // table without an alias. A level code that BM_HYJB lacks gives a null name.
    return QStringLiteral(
        "BM,MC,DZ,DH,SJ,CZ,XB,SR,SFZ,DWZY,XQAH,HYJB,(select MC from BM_HYJB where BM_HYJB.BM=BM_WLDW.HYJB) as HYJBMC,"
        "SYJG,SYZK,LJXF,LJJF,DXJF,SYJF,CARD_CZ,CARD_XF,CARD_YE,YUSYE,YUFYE,YINSYE,YINFYE,WLYE,ZJXFRQ,DJRQ,XYTS,XYJE,DWLX,"
        "JP,SB_FLAG,SJ_FLAG,LB,QY_FLAG");
}

ConditionSql CounterMemberCondition(const MemberListFilter &filter, const QDate &today)
{
    // A node "0102" becomes the pattern "0102%", which takes in the node and all below it; the
    // default "%" becomes "%%" and matches every LB that is not null.
    ConditionSql condition{QStringLiteral("DWLX=3 and LB like :member_lb and QY_FLAG='T'"),
                           {{QStringLiteral("member_lb"), QString(filter.category + QLatin1Char('%'))}}};
    if (filter.birthdays) {
        // One single day is tested, not the span up to it: 3 days ahead on 10 May looks for
        // birthdays on 13 May.
        const BirthdayCondition birthday = BirthdayOn(today.addDays(BirthdayAlertDays(filter.birthdayDays)));
        condition.text += QStringLiteral(" and ") + birthday.text;
        condition.params.insert(birthday.params);
    }
    // This text carries no parameters of its own. The brackets keep an "or" inside it from
    // widening the conditions before it.
    if (const QString search = PartnerSearchFilter(filter.filterChoice, filter.filterText, {}, 2); !search.isEmpty())
        condition.text += QStringLiteral(" and (") + search + QLatin1Char(')');
    if (!filter.extra.text.isEmpty()) {
        condition.text += QStringLiteral(" and (") + filter.extra.text + QLatin1Char(')');
        // The values of all parts end up in one set, so their parameter names must differ from
        // each other and from member_lb.
        condition.params.insert(filter.extra.params);
    }
    return condition;
}

const QStringList &CorrectableMemberCounters()
{
    static const QStringList counters = {QStringLiteral("LJXF"),    QStringLiteral("LJJF"),    QStringLiteral("DXJF"),
                                         QStringLiteral("SYJF"),    QStringLiteral("CARD_CZ"), QStringLiteral("CARD_XF"),
                                         QStringLiteral("CARD_YE")};
    return counters;
}

void HookCounterMemberRules(db::Dataset &list, QWidget *window, bool administrator)
{
    // The general captions come first, so that the member captions below win where both name the
    // same field.
    LabelPartnerFields(list);
    static const QList<std::pair<const char *, const char *>> labels = {
        {"HYJBMC", "会员级别名称"}, {"LJXF", "累计消费"}, {"LJJF", "累计积分"}, {"DXJF", "兑现积分"},
        {"SYJF", "剩余积分"}, {"CARD_CZ", "累计充值"}, {"CARD_XF", "卡累计消费"}, {"CARD_YE", "当前余额"},
        {"ZJXFRQ", "最近一次消费日期"}, {"SYZK", "适用折扣(%)"}};
    for (const auto &[field, text] : labels)
        list.field(QLatin1String(field)).info().displayLabel = QString::fromUtf8(text);
    for (const QString &name : MemberAmounts) {
        db::FieldInfo &info = list.field(name).info();
        info.decimals = AmountDecimals;
        info.displayFormat = QStringLiteral("0.00");
    }
    HookBcdSetText(list, DecimalFieldTextHandler());
    HookCodeAndInitialsRules(list, MemberTable, window);
    // Set after HookBcdSetText, so XYTS ends up with the whole-number handler whatever that call
    // gave it.
    list.field(QStringLiteral("XYTS")).info().onSetText = IntegerFieldTextHandler();
    list.field(QStringLiteral("HYJB")).info().onChange = copyLevel;
    keepDifference(list, "SYJF", "LJJF", "DXJF");
    keepDifference(list, "CARD_YE", "CARD_CZ", "CARD_XF");
    // A typed SYJF or CARD_YE lasts only until one of its operands changes: with DXJF 30, raising
    // LJJF from 100 to 110 sets SYJF to 80 whatever was typed.
    for (const QString &name : CorrectableMemberCounters())
        list.field(name).info().readOnly = !administrator;
    for (const char *name : {"HYJBMC", "YUSYE", "YUFYE", "YINSYE", "YINFYE", "WLYE", "ZJXFRQ"})
        list.field(QLatin1String(name)).info().readOnly = true;
    list.setUpdateTable(MemberTable, {QStringLiteral("BM")});
}

void SetNewCounterMemberDefaults(db::Dataset &list, const QString &proposal, const QString &category,
                                 const QString &sex, const QString &level)
{
    MemberLevelDefaults member = ReadMemberLevelDefaults();
    if (!level.isEmpty())
        member.level = level;
    // The level must be settled before this call, which receives it inside member.
    SetNewPartnerDefaults(list, proposal, category, MemberType, member);
    // An unknown sex is stored as null, not as an empty text.
    list.field(QStringLiteral("XB")).setValue(sex.isEmpty() ? QVariant() : QVariant(sex));
    // The level's own price type and flags, over those of the default level.
    db::Field chosenLevel = list.field(QStringLiteral("HYJB"));
    // Runs last because it overwrites SYJG, SYZK and both flags; if the level is not found, the
    // values set above stay.
    copyLevel(chosenLevel);
}

bool SaveCounterMembers(QWidget *window, db::Dataset &list)
{
    // The row still being edited has to be posted first to be part of the save; a refused post
    // ends it before anything is stored.
    if (list.isActive() && list.state() != db::DatasetState::Browse && !list.post())
        return false;
    // Collected before SavePartners, while the edits are still unsaved, and held back until it
    // succeeds, so a failed save logs no correction.
    const QStringList corrections = MemberCounterCorrections(list);
    if (!SavePartners(window, list, MemberType, true, PartnerList::Picker))
        return false;
    for (const QString &correction : corrections)
        WriteLog(correction);
    ui::ShowMsg(window, QStringLiteral("保存成功！"));
    return true;
}

bool CounterMemberDeleteRefused(QWidget *window, const QString &code)
{
    if (OtherRightDenied(window, QStringLiteral("HY_Delete")))
        return true;
    // MemberDeletable gets no window and only returns its reason, so the message is shown here;
    // the other two checks are handed the window.
    if (const Outcome deletable = MemberDeletable(FormDM->MainConnection, code); !deletable) {
        ui::ShowMsg(window, deletable.message(), ui::DefaultCaption, ui::IconWarning);
        return true;
    }
    return CodeInUse(QStringLiteral("DWBM"), code, QStringLiteral("VIP会员"), window);
}
