#pragma once
// The staff and the shift the handover tests share.
#include "core/Passwords.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"

#include <QtTest>
#include <tuple>

namespace shifttests {

// Cashier E1 甲 (float 100), successor E2 乙 (password "jb2", float 30), E3 丙 disabled.
inline void prepareStaff(testing::AccountSet &set)
{
    ServerToday = QDate(2026, 12, 20);
    LimitEmployeesByDept = false;
    set.insert("BM_BM", {{"BM", "D1"}, {"MC", "一部"}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E1"}, {"ID", "0001"}, {"MC", "甲"}, {"BMBM", "D1"}, {"DLMC", "jia"}, {"CSJE", 100}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E2"}, {"ID", "0002"}, {"MC", "乙"}, {"BMBM", "D1"}, {"DLMC", "yi"}, {"MM", ProtectPassword("jb2")},
                         {"CSJE", 30}, {"QY_FLAG", "T"}, {"QX_DJ", "'XSD1'"}, {"QX_QT", "'SEE_CB'"}});
    set.insert("BM_YG", {{"BM", "E3"}, {"ID", "0003"}, {"MC", "丙"}, {"BMBM", "D1"}, {"QY_FLAG", "F"}});
    set.loginEmployee("E1", "甲", "0001");
    CurrentOperatorDept = "D1";
}

inline void addDocument(testing::AccountSet &set, const QString &kind, const QString &id, const QString &approver, const QVariantMap &values,
                 const QList<std::tuple<QString, QString, int, double>> &lines)
{
    QVariantMap header{{"ID", id}, {"RQ", ServerToday}, {"SH", "T"}, {"SHR", approver}, {"ZDR", approver}};
    header.insert(values);
    set.insert(kind + "_ZB", header);
    int xh = 0;
    for (const auto &[code, name, type, amount] : lines)
        set.insert(kind + "_JS", {{"ID", id}, {"XH", ++xh}, {"BM", code}, {"MC", name}, {"LX", type}, {"JSJE", amount}});
}

// The shift of 甲: sale S1 (cash 500, card 80), return T1 (cash 50, bank 30 only on returns),
// recharge C1 (cash 200); and a sale of 乙 and one of 甲 already handed over.
inline void prepareShift(testing::AccountSet &set)
{
    prepareStaff(set);
    addDocument(set, "XSD", "S1", "甲", {{"YJS", 580}, {"EJS", 560}, {"WJS", 20}, {"TJE", 5}, {"ZZK", 12}},
                {{"01", "现金", 0, 500}, {"02", "储值卡", 2, 80}});
    addDocument(set, "XTD", "T1", "甲", {{"YJS", 80}, {"EJS", 80}, {"WJS", 0}}, {{"01", "现金", 0, 50}, {"03", "银行卡", 1, 30}});
    addDocument(set, "CZD", "C1", "甲", {{"JE", 200}, {"HJ", 200}}, {{"01", "现金", 0, 200}});
    addDocument(set, "XSD", "S9", "乙", {{"YJS", 7}}, {{"01", "现金", 0, 7}});
    addDocument(set, "XSD", "S0", "甲", {{"YJS", 9}, {"ID_JBD", "旧班"}}, {{"01", "现金", 0, 9}});
}

} // namespace shifttests
