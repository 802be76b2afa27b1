#pragma once
// The money reports' fixture: a formal account set of one kind where documents of any money kind
// are written as their approvals leave them, a header and its settlement lines.
#include "core/ListFillers.h"
#include "core/ReportRules.h"
#include "queries/MoneyKinds.h"
#include "testing/AccountSet.h"

#include <QDateTime>
#include <QList>

namespace moneytests {

inline const QDate Day(2024, 3, 5);

// One settlement line: the method and the amount.
struct Line {
    QString method;
    double amount;
};

// The header's people and place; each document may change them.
struct Header {
    QString dept = QStringLiteral("0101");
    QString handler = QStringLiteral("E1");
    QString handlerName = QStringLiteral("张三");
    QString maker = QStringLiteral("李四");
    QString approver = QStringLiteral("王五");
    QString approved = QStringLiteral("T");
};

class Books {
public:
    explicit Books(int kind) : set(kind, testing::BaseData::Formal) {}

    // A document of the kind (XSD, SKD, ...) at the moment with its lines; partner K1 where the
    // header has one.
    void document(const QString &kind, const QString &id, const QDateTime &when, const QList<Line> &lines,
                  const Header &header = {})
    {
        QVariantMap row{{"ID", id}, {"RQ", when}, {"BMBM", header.dept}, {"BMMC", QString("部门" + header.dept)},
                        {"JBRBM", header.handler}, {"JBRMC", header.handlerName}, {"ZDR", header.maker},
                        {"SHR", header.approver}, {"SH", header.approved}, {"ZY", QString("摘要" + id)},
                        {"BZ", QString("备注" + id)}};
        if (kind != QStringLiteral("FSD"))
            row.insert({{"DWBM", "K1"}, {"DWMC", "甲单位"}});
        set.insert(kind + "_ZB", row);
        int number = 0;
        for (const Line &line : lines)
            set.insert(kind + "_JS", {{"ID", id}, {"XH", ++number}, {"BM", line.method},
                                      {"MC", line.method == "01" ? "现金" : "银行卡"}, {"JSJE", line.amount}});
    }
    void document(const QString &kind, const QString &id, double amount, const Header &header = {})
    {
        document(kind, id, Day.startOfDay().addSecs(9 * 3600), {{"01", amount}}, header);
    }

    MoneySelection selection(const QString &dept = AllCode) const
    {
        MoneySelection chosen;
        chosen.period = {Day, Day};
        chosen.dept = dept;
        return chosen;
    }
    ReportGrouping grouping(const QString &caption)
    {
        return ReportGroupings(set.connection(), {caption}).value(0);
    }

    testing::AccountSet set;
    db::Dataset rows;
};

} // namespace moneytests
