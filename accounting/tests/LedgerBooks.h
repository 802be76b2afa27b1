#pragma once
// A formal account set with vouchers and opening balances written as their approvals leave them,
// for the ledger and balance table tests.
#include "testing/AccountSet.h"

#include <QDate>
#include <QList>
#include <QString>

namespace ledgertests {

// A voucher line: the account's path, an optional partner item and the amounts.
struct Line {
    QString path; // "2221,222101,22210101"
    double debit = 0;
    double credit = 0;
    QString partner;
};

struct Books {
    explicit Books(int kind) : set(kind, testing::BaseData::Formal)
    {
        set.insert("QCKMD_ZB", {{"ID", "QC1"}, {"RQ", QDateTime(QDate(2024, 1, 1), QTime())}, {"SH", "T"},
                                {"ZY", "期初会计科目余额"}});
    }
    // A voucher of the day (approved unless told), one line each; its source is a delivery.
    QString voucher(const QDateTime &when, const QList<Line> &lines, const QString &approved = "T")
    {
        const QString id = QString("V%1").arg(++m_vouchers);
        set.insert("JZPZ_ZB", {{"ID", id}, {"RQ", when}, {"PZZ", "记帐"}, {"FJS", 1}, {"DJLX", "XSD"},
                               {"DJMC", "销售出库单"}, {"DJID", QString("X" + id)}, {"SH", approved}});
        int number = 0;
        for (const Line &line : lines) {
            const QStringList codes = line.path.split(',');
            QVariantMap row{{"ID", id}, {"XH", ++number}, {"ZY", QString("摘要" + id)}, {"KM1BM", codes.value(0)},
                            {"KMBM", QString(codes.last() + line.partner)}, {"JFJE", line.debit}, {"DFJE", line.credit}};
            if (codes.size() > 1)
                row.insert("KM2BM", codes.value(1));
            if (codes.size() > 2)
                row.insert("KM3BM", codes.value(2));
            if (!line.partner.isEmpty())
                row.insert("DWBM", line.partner);
            set.insert("JZPZ_MX", row);
        }
        return id;
    }
    QString voucher(const QDate &day, const QList<Line> &lines, const QString &approved = "T")
    {
        return voucher(day.startOfDay(), lines, approved);
    }
    // A line of the approved opening document; the balance on the account's side as it computes it.
    void opening(const QString &path, const QString &code, const QString &side, double ncJf, double ncDf, double ljJf = 0,
                 double ljDf = 0)
    {
        const double balance = ncJf - ncDf + ljJf - ljDf;
        const bool debit = side == "借";
        set.insert("QCKMD_MX", {{"ID", "QC1"}, {"KMID", path}, {"KMBM", code}, {"KMMC", code}, {"FX", side},
                                {"FL", path.section(',', 0, -2).isEmpty() ? path.left(1) : path.section(',', 0, -2)},
                                {"NC_JF", ncJf}, {"NC_DF", ncDf}, {"LJ_JF", ljJf}, {"LJ_DF", ljDf},
                                {"YE_JF", debit ? balance : 0}, {"YE_DF", debit ? 0 : -balance}});
    }

    testing::AccountSet set;

private:
    int m_vouchers = 0;
};

} // namespace ledgertests
