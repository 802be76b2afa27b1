#pragma once
// The numbering series a document kind draws its numbers from (NextDocNumber, ClaimDocNumber).
#include <QString>
#include <QStringList>

// The kind its serial is kept under in GG_LSH and the header tables whose numbers it passes over.
struct DocSeries {
    QString kind;
    QStringList headerTables;
};

// The series of the cash withdrawal, deposit and transfer document "ZZD", which the assembly
// document "ASS" shares: one serial per operator and day over ZZD_ZB and ASS_ZB.
const DocSeries &CashTransferSeries();
// The kind's series: the shared one above for "ZZD" and "ASS", else its own over kind + "_ZB".
DocSeries DocSeriesOf(const QString &kind);
