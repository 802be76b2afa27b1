#pragma once
// What a customer owes past its due date, listed before goods are sold to it on account: the open
// receivables of approved opening-balance documents and of approved sales deliveries whose due date
// has come (due today counts). Both count from the start of the open period (OpeningStartDate):
// opening items dated from that moment on, sales dated after it.
#include "core/DataModule.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

// The other right that lets the operator go on selling to a customer with overdue items.
inline const QString SellToOverdueRight = QStringLiteral("CQWFKKHXS");

struct OverdueItem {
    enum Source { Opening = 0, Sale = 1 };
    Source source = Opening; // SORT
    QDate date;              // RQ
    QString number;          // ID
    QString summary;         // ZY
    double toSettle = 0;     // YJS
    double settled = 0;      // EJS
    double open = 0;         // WJS
    QDate due;               // JSQZ (a sale's SKQZ)
    QString department;      // BMMC
    QString handler;         // JBRMC
    QString remark;          // BZ

    QString kindName() const; // LX: "期初往来余额单" or "销售出库单"
};

// The customer's overdue items on `today`, opening items first, each part by date and number.
Result<QList<OverdueItem>> ReadOverdueReceivables(db::Connection &connection, const QString &customer,
                                                  const QDate &today = ServerToday);
