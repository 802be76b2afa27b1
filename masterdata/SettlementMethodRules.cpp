/*
 * Maintains the settlement methods of BM_JSFS and the default account each may carry. The list is
 * opened with an empty extra column, LXMC, which is filled with the name belonging to the kind in
 * LX and must be refreshed whenever LX changes. The hooks turn typed or picked drop-down text back
 * into codes, and the account hook looks the code up in the dataset opened by OpenAccountList.
 * SetDefaultAccount is the one place that writes the account fields, so that code, full name and
 * path change together. Saving clears them for methods of the multi-account kind.
 */
#include "masterdata/SettlementMethodRules.h"

#include "core/Codes.h"
#include "core/Rights.h"
#include "core/ListFillers.h"
#include "masterdata/MasterSave.h"
#include "platform/ui/Messages.h"

namespace {

const QString KindField = QStringLiteral("LX");
const QString AccountCodeField = QStringLiteral("KMBM");
const QString AccountNameField = QStringLiteral("KMQC");
// In level order: SetDefaultAccount uses the index as the level, so the order must not change.
const QStringList PathFields = {QStringLiteral("KM1BM"), QStringLiteral("KM2BM"), QStringLiteral("KM3BM")};

// The code of a drop-down item: its text up to the first blank.
QString itemCode(const QString &text)
{
    // "1002 name" gives "1002", and a bare typed code passes unchanged. This works as long as
    // codes contain no blank; an empty or blank text gives an empty code.
    return text.trimmed().section(QLatin1Char(' '), 0, 0);
}

void showKindName(db::Dataset &list)
{
    list.field(KindNameField).setValue(PaymentKindName(list.field(KindField).asString()));
}

bool hasDefaultAccount(const db::Dataset &rows, int row)
{
    // One filled field of the five is enough, so leftovers of an incomplete account are found too.
    for (const QString &field : QStringList{AccountCodeField, AccountNameField} + PathFields)
        if (!rows.valueAt(row, rows.fieldIndex(field)).toString().isEmpty())
            return true;
    return false;
}

} // namespace

Outcome OpenSettlementMethods(db::Dataset &list, SettlementMethodScope scope)
{
    list.setUpdateTable(SettlementMethodTable, {QStringLiteral("BM")});
    const bool enabledOnly = scope == SettlementMethodScope::Enabled;
    const QString sql = QStringLiteral("select BM_JSFS.*, '' as LXMC from BM_JSFS") +
                        (enabledOnly ? QStringLiteral(" where QY_FLAG=:QY") : QString()) + QStringLiteral(" order by BM");
    // The parameter is passed only when the SQL contains :QY.
    if (!list.open(sql, enabledOnly ? db::Params{{QStringLiteral("QY"), QStringLiteral("T")}} : db::Params{}))
        return Outcome::failure(list.lastError());
    for (const auto &[field, label] : {std::pair{"BM", "编码"}, {"MC", "名称"}, {"KMBM", "科目编码"}, {"KMQC", "科目全称"}})
        list.field(QLatin1String(field)).info().displayLabel = QString::fromUtf8(label);
    const int kind = list.fieldIndex(KindField);
    const int kindName = list.fieldIndex(KindNameField);
    list.fieldInfo(kindName).readOnly = true;
    // The query delivers LXMC empty, so the names are filled in row by row after each opening.
    for (int row = 0; row < list.recordCount(); ++row)
        list.setCalculatedValue(row, kindName, PaymentKindName(list.valueAt(row, kind).toString()));
    return {};
}

bool OpenAccountList(db::Dataset &accounts)
{
    if (!accounts.open(QStringLiteral("select ID,BM,MC,QC,CC from BM_KM where CC>=0 order by BM")))
        return false;
    const int name = accounts.fieldIndex(QStringLiteral("MC"));
    const int level = accounts.fieldIndex(QStringLiteral("CC"));
    // Indents each name by two blanks per level, so that the flat list reads as a tree: CC 2 puts
    // four blanks in front. From here on MC holds the indented text; QC is untouched and serves as
    // the full name.
    for (int row = 0; row < accounts.recordCount(); ++row)
        accounts.setCalculatedValue(row, name, QString(QString(2 * accounts.valueAt(row, level).toInt(), QLatin1Char(' ')) +
                                                       accounts.valueAt(row, name).toString()));
    accounts.first();
    return true;
}

QStringList AccountDropDownItems(db::Dataset &accounts)
{
    QStringList items;
    const int code = accounts.fieldIndex(QStringLiteral("BM"));
    const int name = accounts.fieldIndex(QStringLiteral("MC"));
    // The code comes first, followed by a blank, which is the form itemCode takes apart again; the
    // indentation of the name doesn't disturb it.
    for (int row = 0; row < accounts.recordCount(); ++row)
        items << accounts.valueAt(row, code).toString() + QLatin1Char(' ') + accounts.valueAt(row, name).toString();
    return items;
}

QStringList KindDropDownItems()
{
    QStringList items;
    for (const QString &code : PaymentKindCodes())
        items << code + QLatin1Char(' ') + PaymentKindName(code);
    return items;
}

void SetNewMethodDefaults(db::Dataset &list, const QString &proposal)
{
    list.field(QStringLiteral("BM")).setValue(NextCode(proposal, {}, QStringLiteral("1"), {}, SettlementMethodTable));
    // The kind has to be set before showKindName, which reads it back from the current row.
    list.field(KindField).setValue(0);
    showKindName(list);
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

void SetDefaultAccount(db::Dataset &list, const QStringList &path, const QString &fullName)
{
    list.field(AccountNameField).setValue(fullName.isEmpty() ? QVariant() : QVariant(fullName));
    // The path runs from the top level down. With two parts, KM1BM and KM2BM are filled, KM3BM is
    // emptied and KMBM gets the second part. Levels beyond the path are emptied so that nothing of
    // a deeper earlier account remains; an empty path clears all the codes.
    for (int level = 0; level < PathFields.size(); ++level)
        list.field(PathFields[level]).setValue(level < path.size() ? QVariant(path[level]) : QVariant());
    list.field(AccountCodeField).setValue(path.isEmpty() ? QVariant() : QVariant(path.last()));
}

void HookSettlementMethodRules(db::Dataset &list, db::Dataset &accounts, QWidget *window)
{
    list.field(QStringLiteral("BM")).info().onSetText = [window](db::Field &field, const QString &text) {
        // An empty or already used code isn't stored, so the field keeps its former value.
        if (!text.isEmpty() && !CodeExists(window, SettlementMethodTable, text))
            field.setValue(text);
    };
    list.field(KindField).info().onSetText = [](db::Field &field, const QString &text) {
        const QString code = itemCode(text);
        // A text that doesn't begin with a known kind code is dropped, and kind and name stay as
        // they were.
        if (!PaymentKindCodes().contains(code))
            return;
        field.setValue(code.toInt());
        showKindName(*field.dataset());
    };
    // The hook keeps a reference to accounts and the window pointer, so both must live as long as
    // the list can call it.
    list.field(AccountCodeField).info().onSetText = [&accounts, window](db::Field &field, const QString &text) {
        if (itemCode(text).isEmpty())
            return;
        // A successful locate moves accounts to the row found, and the ID and QC read below come
        // from that row. On failure the method's account stays unchanged.
        if (!accounts.locate(QStringLiteral("BM"), {itemCode(text)})) {
            ui::ShowMsg(window, QStringLiteral("没有科目[") + itemCode(text) + QStringLiteral("]！"), ui::DefaultCaption, ui::IconWarning);
            return;
        }
        // ID is split at its commas into one part per level, and its last part, not the typed
        // text, ends up in KMBM.
        SetDefaultAccount(*field.dataset(), accounts.field(QStringLiteral("ID")).asString().split(QLatin1Char(',')),
                          accounts.field(QStringLiteral("QC")).asString());
    };
}

bool SaveSettlementMethods(QWidget *window, db::Dataset &list)
{
    SaveChecks checks;
    checks.rowCheck = [](db::Dataset &rows, int row) {
        // Uses the row check to tidy up rather than to refuse: it always returns an empty text.
        // SetDefaultAccount writes to the current row, so the dataset is moved there first; rows
        // count from 0 and record numbers from 1. Rows with nothing to clear are left alone.
        if (rows.valueAt(row, rows.fieldIndex(KindField)).toInt() == MultiAccountKind && hasDefaultAccount(rows, row) &&
            rows.setRecNo(row + 1))
            SetDefaultAccount(rows, {}, {});
        return QString();
    };
    return SaveMasterRows(window, list, SettlementMethodTable,
                          {{QStringLiteral("BM"), QStringLiteral("编码"), QStringLiteral("当前行[编码]还没有填呢！")},
                           {KindField, QStringLiteral("结算方式类型"), QStringLiteral("当前行[结算方式类型]还没有填呢！")}},
                          false, checks);
}

bool SettlementMethodInUse(QWidget *window, const QString &code)
{
    return CodeInUse(QStringLiteral("JSFSBM"), code, QStringLiteral("结算方式"), window);
}
