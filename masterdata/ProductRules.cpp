#include "masterdata/ProductRules.h"

#include "core/Codes.h"
#include "core/GridLayout.h"
#include "core/Paging.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "masterdata/MasterSave.h"

QString ProductListCondition(const QString &category, const QString &supplierFilter, const QString &filterChoice,
                             const QString &filterText)
{
    QString condition = QStringLiteral("LB like ") + db::Connection::quoted(category + QLatin1Char('%')) +
                        QStringLiteral(" and QY_FLAG='T'");
    if (LimitGoodsBySupplier && !supplierFilter.isEmpty())
        condition += QStringLiteral(" and GHSBM=") + db::Connection::quoted(supplierFilter);
    const QString filter = ProductSearchFilter(filterChoice, filterText, {});
    if (!filter.isEmpty())
        condition += QStringLiteral(" and (") + filter + QLatin1Char(')');
    return condition;
}

bool LoadProductPage(db::Dataset &list, PageState &paging, const QString &condition, bool addNewMode)
{
    const QString columns = QStringLiteral("'F' as XZ, BM_SP.*");
    if (addNewMode)
        return PagedSelect(list, QStringLiteral("BM_SP"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount, 1, 0,
                           QStringLiteral("BM is null"), columns);
    return PagedSelect(list, QStringLiteral("BM_SP"), QStringLiteral("BM"), paging.rowTotal, paging.pageCount, paging.page,
                       paging.pageSize, condition, columns, &paging.cursor);
}

namespace {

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
    QString code, name;
    if (ChooseCode(code, name, CodeTableQuery{title, text, table}, window))
        field.setValue(name);
}

} // namespace

void LabelProductFields(db::Dataset &list)
{
    static const QList<std::pair<const char *, const char *>> labels = {
        {"XZ", "选择"}, {"BM", "商品编码"}, {"TM", "商品条码"}, {"MC", "商品名称"}, {"JLDW", "单位"},
        {"MJSL", "每件数量"}, {"MIN_KC", "最低库存"}, {"MAX_KC", "最高库存"}, {"RT", "税率(%)"},
        {"ZDJ", "最低价"}, {"GZJ", "跟踪价"}, {"CZ_FLAG", "称重"}, {"ZP_FLAG", "赠品"}, {"DZ_FLAG", "打折"},
        {"JF_FLAG", "积分"}, {"QY_FLAG", "启用"}, {"HWBH", "货位编号"}, {"JP", "简拼"}, {"LB", "类别"}};
    for (const auto &[field, text] : labels)
        label(list, QLatin1String(field), QString::fromUtf8(text));
    static const QList<std::pair<const char *, const char *>> prices = {
        {"JJ", "进价"}, {"PFJ", "批发价"}, {"LSJ", "零售价"}, {"HYJ", "会员价"}, {"P1", "售价一"},
        {"P2", "售价二"}, {"P3", "售价三"}, {"P4", "售价四"}, {"P5", "售价五"}};
    for (const auto &[field, text] : prices)
        label(list, QLatin1String(field), QString::fromUtf8(text), QStringLiteral("0.00"));
    for (const char *amount : {"ZDJ", "GZJ", "MIN_KC", "MAX_KC", "MJSL", "RT"})
        label(list, QLatin1String(amount), {}, QStringLiteral("0.00"));
    ApplyFieldFormats(list);
}

void HookProductFieldRules(db::Dataset &list, QWidget *window)
{
    HookCodeAndInitialsRules(list, QStringLiteral("BM_SP"), window);
    list.field(QStringLiteral("TM")).info().onSetText = [window](db::Field &field, const QString &text) {
        if (text.isEmpty())
            field.clear();
        else if (!CheckBarcode(*field.dataset(), QStringLiteral("BM_SP"), text, window))
            field.setValue(text);
    };
    list.field(QStringLiteral("JJ")).info().onChange = [](db::Field &field) {
        field.dataset()->field(QStringLiteral("GZJ")).setValue(field.value());
    };
    for (int n : {2, 3}) {
        const QString table = QStringLiteral("BM_SX0%1").arg(n);
        list.field(QStringLiteral("SX0%1").arg(n)).info().onSetText = [window, table, n](db::Field &field, const QString &text) {
            storeCodeTableName(window, field, table, AttributeCaptions[size_t(n - 1)], text, true);
        };
    }
    list.field(QStringLiteral("JLDW")).info().onSetText = [window](db::Field &field, const QString &text) {
        storeCodeTableName(window, field, QStringLiteral("BM_JLDW"), QStringLiteral("计量单位"), text, false);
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
    for (const char *flag : {"DZ_FLAG", "JF_FLAG", "QY_FLAG"})
        list.field(QLatin1String(flag)).setValue(QStringLiteral("T"));
    list.field(ChoiceMarkField).setValue(QStringLiteral("F"));
}

bool SaveProducts(QWidget *window, db::Dataset &list, bool silent)
{
    if (OtherRightDenied(window, QStringLiteral("SPTZ")))
        return false;
    return SaveMasterRows(window, list, QStringLiteral("BM_SP"),
                          {{QStringLiteral("BM"), QStringLiteral("商品编码")}, {QStringLiteral("LB"), QStringLiteral("类别")}},
                          silent);
}
