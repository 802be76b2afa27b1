/*
 * Turns a category and the filter row into a where-condition, opens a page of BM_SP with it, and
 * governs what happens to the rows from there: labels, typed text, defaults, row copying, deletion
 * and saving. Both condition builders finish in the same search step, and their text goes
 * unchanged to the two page loaders. The loaders take their position from the caller's paging
 * state. Typed text reaches a row through handlers hooked on the list's fields, while defaults,
 * picker choices and pasted rows set the values directly. The delete check and the save depend on
 * each other through one shared list of print tables.
 */
#include "masterdata/ProductRules.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Lookups.h"
#include "core/GridLayout.h"
#include "core/Paging.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "masterdata/MasterSave.h"
#include "platform/ui/Messages.h"

namespace {

// Used in two places that must agree: ProductDeleteRefused passes over these tables, and
// SaveProducts deletes their rows. A table added here gets both treatments, so it needs an SPBM
// column holding the goods code.
const QStringList ProductPrintLists = {QStringLiteral("SP_TMDY"), QStringLiteral("SP_JQDY")};

// The condition joined by " and " with the search condition of the filter row in parentheses.
QString withSearchFilter(QString condition, const QString &filterChoice, const QString &filterText)
{
    const QString filter = ProductSearchFilter(filterChoice, filterText, {});
    if (filter.isEmpty())
        return condition;
    // The parentheses keep an "or" inside the search condition from escaping the rest. In "LB like
    // '01%' and A or B", B alone would bring in goods of other categories.
    const QString bracketed = QLatin1Char('(') + filter + QLatin1Char(')');
    // The condition is empty when GoodsListCondition gets "%" without hideDisabled; the search
    // condition then stands alone, with no leading "and".
    return condition.isEmpty() ? bracketed : condition + QStringLiteral(" and ") + bracketed;
}

} // namespace

QString ProductListCondition(const QString &category, const QString &supplierFilter, const QString &filterChoice,
                             const QString &filterText)
{
    // Category "01" gives LB like '01%', which takes in "0101" as well. Category "%" gives '%%',
    // which matches any category text but no row whose LB is null.
    QString condition = QStringLiteral("LB like ") + db::Connection::quoted(category + QLatin1Char('%')) +
                        QStringLiteral(" and QY_FLAG='T'");
    if (LimitGoodsBySupplier && !supplierFilter.isEmpty())
        condition += QStringLiteral(" and GHSBM=") + db::Connection::quoted(supplierFilter);
    return withSearchFilter(condition, filterChoice, filterText);
}

QString GoodsListCondition(const QString &category, bool hideDisabled, const QString &filterChoice,
                           const QString &filterText)
{
    QStringList parts;
    if (category == QLatin1String("??"))
        parts << QStringLiteral("LB is null");
    else if (category == QLatin1String("@@"))
        parts << QStringLiteral("LB=") + db::Connection::quoted(QStringLiteral("%"));
    else if (category != QLatin1String("%"))
        parts << QStringLiteral("LB like ") + db::Connection::quoted(category + QLatin1Char('%'));
    if (hideDisabled)
        parts << QStringLiteral("QY_FLAG=") + db::Connection::quoted(QStringLiteral("T"));
    // With "%" and hideDisabled off no part was added, and the join gives an empty text, meaning
    // no restriction besides the search.
    return withSearchFilter(parts.join(QStringLiteral(" and ")), filterChoice, filterText);
}

bool LoadGoodsPage(db::Dataset &list, PageState &paging, const QString &condition)
{
    // The cursor belongs to the paging state, so the caller keeps one state per list and passes it
    // again for the next page.
    return PagedSelect(list, QStringLiteral("BM_SP"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount, paging.page,
                       paging.pageSize, condition, QStringLiteral("*"), &paging.cursor);
}

bool LoadProductPage(db::Dataset &list, PageState &paging, const QString &condition, bool addNewMode)
{
    // XZ is a constant of the select and no column of BM_SP, so rows arrive unmarked after each
    // load. The star carries the table name because some databases refuse a bare * beside another
    // column.
    const QString columns = QStringLiteral("'F' as XZ, BM_SP.*");
    // Goods are saved with a code, so "BM is null" opens the columns without rows. Page 1, size 0
    // and no cursor are passed here, leaving the page and cursor of the paging state out of it.
    if (addNewMode)
        return PagedSelect(list, QStringLiteral("BM_SP"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount, 1, 0,
                           QStringLiteral("BM is null"), columns);
    return PagedSelect(list, QStringLiteral("BM_SP"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount, paging.page,
                       paging.pageSize, condition, columns, &paging.cursor);
}

namespace {

// A column the list lacks is skipped, so one label table serves lists with and without XZ. An
// empty text or format leaves that property as it is, which lets a later call add only a format.
void label(db::Dataset &list, const QString &field, const QString &text, const QString &format = {})
{
    const int index = list.fieldIndex(field);
    if (index < 0)
        return;
    if (!text.isEmpty())
        list.fieldInfo(index).displayLabel = text;
    if (!format.isEmpty())
        list.fieldInfo(index).displayFormat = format;
}

// A typed attribute or unit: the code table's one match is stored; no match stores the text when
// the table is only a help (attributes), several matches (and, for the unit, none) are chosen
// from the code-table picker.
void storeCodeTableName(QWidget *window, const db::Field &field, const QString &table, const QString &title,
                        const QString &text, bool typedTextAllowed)
{
    // Empty text keeps the stored name; a caller that wants it to clear the field has to do so
    // itself, as the CCTJ handler does.
    if (text.isEmpty())
        return;
    const QStringList names = CodeNameMatches(table, text);
    if (names.size() == 1) {
        field.setValue(names.first());
        return;
    }
    if (names.isEmpty() && typedTextAllowed) {
        field.setValue(text);
        return;
    }
    // The picker starts from the typed text. Cancelling it leaves the field with its former value.
    QString code, name;
    if (ChooseCode(code, name, CodeTableQuery{title, text, table}, window))
        field.setValue(name);
}

// A typed promotion plan: the one plan whose code is the text or whose name or initials
// contain it, otherwise the plan chosen in the picker; an empty text clears the plan.
void storePromotionPlan(QWidget *window, const db::Field &field, const QString &text)
{
    if (text.isEmpty()) {
        field.clear();
        return;
    }
    const QString table = QStringLiteral("BM_ZPCX");
    // Asks for the BM column because the goods row stores the plan's code, not its name.
    const QStringList codes = CodeNameMatches(table, text, QStringLiteral("BM"));
    QString code, name;
    if (codes.size() == 1)
        field.setValue(codes.first());
    else if (ChooseCode(code, name, CodeTableQuery{QStringLiteral("赠品促销方案"), text, table}, window))
        field.setValue(code);
}

// A typed supplier code: the first partner whose code is the text or whose initials contain it
// gives code and name; none empties both after "无符合条件的供货商！".
void storeLatestSupplier(QWidget *window, db::Field &field, const QString &text)
{
    db::Connection &connection = FormDM->MainConnection;
    QSqlQuery partner;
    // The text must equal the code but may stand anywhere in the initials: "ab" looks for BM='ab'
    // or JP like '%ab%'. Ordering by BM before the limit of one row makes the choice repeatable:
    // the lowest matching code wins.
    const bool found =
        connection.run(partner, connection.limitSql(QStringLiteral("select BM,MC from BM_WLDW where BM=:t or JP") +
                                                        LikeOperator(connection) + QStringLiteral(":c order by BM"), 1),
                       {{"t", text}, {"c", QString(QLatin1Char('%') + text + QLatin1Char('%'))}}) &&
        partner.next();
    if (!found)
        ui::ShowMsg(window, QStringLiteral("无符合条件的供货商！"), ui::DefaultCaption, ui::IconWarning);
    // Code and name are written together, both null when nothing was found, so the row never shows
    // one supplier's code beside another's name.
    field.setValue(found ? partner.value(0) : QVariant());
    field.dataset()->field(QStringLiteral("GHSMC")).setValue(found ? partner.value(1) : QVariant());
}

// Shared by the typed-text handlers and ChooseProductCodeName, so typing and picking use the same
// table and title for a field.
struct CodeTableOfField {
    QString table;
    QString title;
    bool typedTextAllowed;
};

// The code table, picker title and free-text rule of a goods column that takes code-table names.
CodeTableOfField codeTableOf(const QString &field)
{
    if (field == QLatin1String("JLDW"))
        return {QStringLiteral("BM_JLDW"), QStringLiteral("计量单位"), false};
    if (field == QLatin1String("CCTJ"))
        return {QStringLiteral("BM_CCTJ"), QStringLiteral("存储条件"), true};
    // For "SX02" the table is BM_SX02 and the last digit picks caption index 2 - 1 = 1. The field
    // name must therefore end in a digit from 1 up; any other name would give an index outside the
    // captions.
    return {QStringLiteral("BM_") + field, AttributeCaptions[size_t(field.right(1).toInt() - 1)], true};
}

} // namespace

void LabelProductFields(db::Dataset &list)
{
    static const QList<std::pair<const char *, const char *>> labels = {
        {"XZ", "选择"}, {"BM", "商品编码"}, {"TM", "商品条码"}, {"MC", "商品名称"}, {"JLDW", "单位"},
        {"MJSL", "每件数量"}, {"MIN_KC", "最低库存"}, {"MAX_KC", "最高库存"}, {"RT", "税率(%)"},
        {"ZDJ", "最低价"}, {"GZJ", "跟踪价"}, {"CZ_FLAG", "称重"}, {"ZP_FLAG", "赠品"}, {"DZ_FLAG", "打折"},
        {"JF_FLAG", "积分"}, {"QY_FLAG", "启用"}, {"HWBH", "货位编号"}, {"JP", "简拼"}, {"LB", "类别"},
        {"JFGZ", "积分规则"}, {"CCTJ", "存储条件"}};
    for (const auto &[field, text] : labels)
        label(list, QLatin1String(field), QString::fromUtf8(text));
    static const QList<std::pair<const char *, const char *>> prices = {
        {"JJ", "进价"}, {"PFJ", "批发价"}, {"LSJ", "零售价"}, {"HYJ", "会员价"}, {"P1", "售价一"},
        {"P2", "售价二"}, {"P3", "售价三"}, {"P4", "售价四"}, {"P5", "售价五"}};
    for (const auto &[field, text] : prices)
        label(list, QLatin1String(field), QString::fromUtf8(text), QStringLiteral("0.00"));
    // ZDJ, GZJ and the others got their captions in the first loop; the empty text here keeps
    // those and sets only the format.
    for (const char *amount : {"ZDJ", "GZJ", "MIN_KC", "MAX_KC", "MJSL", "RT"})
        label(list, QLatin1String(amount), {}, QStringLiteral("0.00"));
    ApplyFieldFormats(list);
}

void HookProductFieldRules(db::Dataset &list, QWidget *window)
{
    HookCodeAndInitialsRules(list, QStringLiteral("BM_SP"), window);
    // A true result from CheckBarcode means the text is not taken, and the field keeps its old
    // barcode.
    list.field(QStringLiteral("TM")).info().onSetText = [window](db::Field &field, const QString &text) {
        if (text.isEmpty())
            field.clear();
        else if (!CheckBarcode(*field.dataset(), QStringLiteral("BM_SP"), text, window))
            field.setValue(text);
    };
    // Hangs on the change of JJ and overwrites GZJ, so a tracked price that should differ has to
    // be entered after the purchase price.
    list.field(QStringLiteral("JJ")).info().onChange = [](db::Field &field) {
        field.dataset()->field(QStringLiteral("GZJ")).setValue(field.value());
    };
    for (const char *name : {"SX02", "SX03", "JLDW", "CCTJ"}) {
        const CodeTableOfField of = codeTableOf(QLatin1String(name));
        // Only CCTJ can be emptied by typing. For SX02, SX03 and JLDW an empty text ends in
        // storeCodeTableName, which leaves the value alone.
        const bool emptyClears = qstrcmp(name, "CCTJ") == 0;
        // The table data is captured by value because it is local to the loop and the handler runs
        // long after. The window is captured as a pointer and has to outlive the handlers.
        list.field(QLatin1String(name)).info().onSetText = [window, of, emptyClears](db::Field &field, const QString &text) {
            if (text.isEmpty() && emptyClears)
                field.clear();
            else
                storeCodeTableName(window, field, of.table, of.title, text, of.typedTextAllowed);
        };
    }
    if (list.hasField(QStringLiteral("ZPCX")))
        list.field(QStringLiteral("ZPCX")).info().onSetText = [window](db::Field &field, const QString &text) {
            storePromotionPlan(window, field, text);
        };
    // Empty text is ignored here, unlike for the promotion plan, where it clears the field.
    if (list.hasField(QStringLiteral("GHSBM")))
        list.field(QStringLiteral("GHSBM")).info().onSetText = [window](db::Field &field, const QString &text) {
            if (!text.isEmpty())
                storeLatestSupplier(window, field, text);
        };
    HookBcdSetText(list, DecimalFieldTextHandler());
}

void SetNewProductDefaults(db::Dataset &list, const QString &proposal, const QString &category, const QString &lastUnit)
{
    list.field(QStringLiteral("BM")).setValue(NextCode(proposal, category, QStringLiteral("0001"), QStringLiteral("lb"),
                                                       QStringLiteral("BM_SP")));
    list.field(QStringLiteral("LB")).setValue(category);
    list.field(QStringLiteral("JLDW")).setValue(lastUnit);
    for (const char *flag : {"CZ_FLAG", "ZP_FLAG"})
        list.field(QLatin1String(flag)).setValue(QStringLiteral("F"));
    // QY_FLAG must start as "T" for the new row to show up again when the picker's list is
    // reloaded, since ProductListCondition asks for enabled goods.
    for (const char *flag : {"DZ_FLAG", "JF_FLAG", "QY_FLAG"})
        list.field(QLatin1String(flag)).setValue(QStringLiteral("T"));
    // Lists opened by LoadProductPage have the mark column; those opened by LoadGoodsPage do not.
    if (list.hasField(ChoiceMarkField))
        list.field(ChoiceMarkField).setValue(QStringLiteral("F"));
}

void SetImportedProductDefaults(db::Dataset &list, const QString &category)
{
    // "%" stands for the root and is no category to store. LB then stays empty, and as
    // SaveProducts requires it, the import has to supply it.
    if (category != QLatin1String("%"))
        list.field(QStringLiteral("LB")).setValue(category);
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

void FillMissingInitials(db::Dataset &list)
{
    const int name = list.fieldIndex(QStringLiteral("MC"));
    const int initials = list.fieldIndex(QStringLiteral("JP"));
    const int width = TextColumnWidths(QStringLiteral("BM_SP")).value(QStringLiteral("JP")).width;
    // Goes through the rows by index, so the current row does not move. Only rows still waiting to
    // be inserted are filled; initials already given are kept.
    for (int row = 0; row < list.recordCount(); ++row) {
        if (list.rowStateAt(row) != db::RowState::Inserted || !list.valueAt(row, initials).toString().isEmpty())
            continue;
        const QString made = PinyinInitials(list.valueAt(row, name).toString());
        // Cuts the initials to the column's width, so with a width of 10 a name giving 14 letters
        // keeps the first 10. A width of 0 means no limit is known and nothing is cut.
        list.setValueAt(row, initials, width > 0 ? made.left(width) : made);
    }
}

bool ChooseProductCodeName(db::Dataset &list, const QString &field, QWidget *window)
{
    const CodeTableOfField of = codeTableOf(field);
    QString code, name;
    // An empty list is tested first, so no picker opens when there is no row to receive the
    // choice.
    if (list.isEmpty() || !ChooseCode(code, name, CodeTableQuery{of.title, {}, of.table}, window))
        return false;
    list.field(field).setValue(name);
    return true;
}

QVariantList CopyProductRow(db::Dataset &list)
{
    QVariantList values;
    for (int f = 0; f < list.fieldCount(); ++f)
        values << list.field(f).value();
    return values;
}

void PasteProductRow(db::Dataset &list, const QVariantList &values, QWidget *window)
{
    // Values are matched by position, so they must come from CopyProductRow on a list with the
    // same columns in the same order. A different count, or a list without rows, changes nothing.
    if (values.size() != list.fieldCount() || list.isEmpty())
        return;
    const QString barcode = values.value(list.fieldIndex(QStringLiteral("TM"))).toString();
    // Settled before any field is written, and asked only when the copied barcode differs from the
    // row's own.
    const bool keepOwnBarcode = barcode != list.field(QStringLiteral("TM")).asString() &&
                                BarcodeDuplicateDeclined(list, QStringLiteral("BM_SP"), barcode, window);
    for (int f = 0; f < list.fieldCount(); ++f) {
        const QString name = list.fieldInfo(f).name.toUpper();
        // The code stays because it identifies the row. Names are compared in upper case, as a
        // database may report them in lower case.
        if (name == ChoiceMarkField || name == QLatin1String("BM") || (keepOwnBarcode && name == QLatin1String("TM")))
            continue;
        list.field(f).setValue(values.at(f));
    }
}

bool ProductDeleteRefused(const QString &code, QWidget *window)
{
    return CodeInUse(QStringLiteral("SPBM"), code, QStringLiteral("商品"), window, ProductPrintLists);
}

bool SaveProducts(QWidget *window, db::Dataset &list, bool silent)
{
    if (OtherRightDenied(window, QStringLiteral("SPTZ")))
        return false;
    // Collected before the save and copied into the callback, which then does not depend on the
    // list's state while the save is running.
    const QVariantList deleted = list.deletedValues(QStringLiteral("BM"));
    SaveChecks checks;
    if (!deleted.isEmpty())
        checks.companionWrite = [deleted](db::Connection &connection) -> Outcome {
            // Runs one delete per table and code, so two deleted goods make up to four. A print
            // table the database does not have is skipped, and the first failed delete ends the
            // work with its error.
            for (const QString &table : ProductPrintLists)
                for (const QVariant &code : deleted)
                    if (connection.tableExists(table) &&
                        !connection.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where SPBM=:code"),
                                         {{"code", code}}))
                        return Outcome::failure(connection.lastError());
            return {};
        };
    return SaveMasterRows(window, list, QStringLiteral("BM_SP"),
                          {{QStringLiteral("BM"), QStringLiteral("商品编码")}, {QStringLiteral("LB"), QStringLiteral("类别")}},
                          silent, checks);
}
