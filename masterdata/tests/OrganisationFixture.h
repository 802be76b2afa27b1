#pragma once
// The organisation the department, warehouse and employee tests share: head office 01 with its
// own store 0101 (section 010101) and franchise 0102, the own store 02, storage conditions and
// positions; the column dictionary for the in-use and width checks.
#include "core/Dictionary.h"
#include "core/Registry.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>

namespace organisationtests {

inline void storeDictionary(testing::AccountSet &set)
{
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
}

inline void insertDepartments(testing::AccountSet &set)
{
    const QList<std::tuple<const char *, const char *, const char *, const char *, int>> departments = {
        {"01", "总部", "总部", "*", 0},       {"0101", "一分店", "自营", "01", 1}, {"010101", "收银科", "科室", "0101", 2},
        {"0102", "加盟店", "加盟", "01", 1}, {"02", "二店", "自营", "*", 0}};
    for (const auto &[bm, mc, lx, fl, cc] : departments)
        set.insert("BM_BM", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"LX", QString::fromUtf8(lx)}, {"FL", fl},
                             {"CC", cc}, {"QY_FLAG", "T"}});
}

inline void fillOrganisation(testing::AccountSet &set)
{
    storeDictionary(set);
    insertDepartments(set);
    for (const auto &[bm, mc, jp] : {std::tuple{"01", "冷藏", "LC"}, {"02", "冷冻", "LD"}, {"03", "常温", "CW"}})
        set.insert("BM_CCTJ", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"JP", jp}, {"QY_FLAG", "T"}});
    set.insert("BM_ZW", {{"BM", "01"}, {"MC", "店长"}, {"QY_FLAG", "T"}});
    set.insert("BM_ZW", {{"BM", "02"}, {"MC", "收银员"}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "010101"}, {"MC", "张三"}, {"DLMC", "ZS"}, {"BMBM", "0101"}, {"ZW", "02"}, {"QY_FLAG", "T"}});
}

} // namespace organisationtests
