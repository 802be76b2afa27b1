#pragma once
// Member data the member tests share: the column dictionary, member categories 01 > 0101 (empty)
// and 02, levels 1 (ZK 95), 2 and 3 (both ZK 100), and members of category 02.
#include "core/Registry.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>

namespace membertests {

inline void fillMembers(testing::AccountSet &set)
{
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
    for (const auto &[bm, mc, fl] : {std::tuple{"01", "金卡", "*"}, {"0101", "新会员", "01"}, {"02", "银卡", "*"}})
        set.insert("BM_DWLB", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"FL", fl}, {"LX", 3}, {"QY_FLAG", "T"}});
    set.insert("BM_HYJB", {{"BM", "1"}, {"MC", "普通"}, {"JG", "会员价"}, {"ZK", 95}, {"SB_FLAG", "F"}, {"SJ_FLAG", "T"}});
    set.insert("BM_HYJB", {{"BM", "2"}, {"MC", "银卡"}, {"JG", "售价一"}, {"ZK", 100}, {"SB_FLAG", "T"}, {"SJ_FLAG", "F"}});
    set.insert("BM_HYJB", {{"BM", "3"}, {"MC", "金卡"}, {"JG", "售价二"}, {"ZK", 100}, {"SB_FLAG", "F"}, {"SJ_FLAG", "F"}});
}

inline void addMember(testing::AccountSet &set, const QString &code, const QVariantMap &columns = {})
{
    QVariantMap row{{"BM", code}, {"MC", QString("会员" + code)}, {"DWLX", 3}, {"LB", "02"}, {"QY_FLAG", "T"}};
    row.insert(columns);
    set.insert("BM_WLDW", row);
}

inline QStringList shownCodes(db::Dataset &rows)
{
    QStringList codes;
    for (int r = 0; r < rows.recordCount(); ++r)
        codes << rows.valueAt(r, rows.fieldIndex("BM")).toString();
    return codes;
}

inline QVariant memberValue(testing::AccountSet &set, const QString &code, const QString &column)
{
    // The column is one of the test's own names.
    return set.scalar("select " + column + " from BM_WLDW where BM=:bm", {{"bm", code}});
}

} // namespace membertests
