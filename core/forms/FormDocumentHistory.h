#pragma once
// The two modal dialogs every document window shares: the voucher viewer "调阅记帐凭证" behind
// a vouchered document's "调阅凭证(&L)" button, and the settlement history "结算历程" behind the
// settlement-history button of the documents that carry an amount to settle.
//
// RegisterCore() registers them under the keys of core/DocumentDialogs.h, through which the
// document windows of every subsystem open them.
#include "platform/db/Dataset.h"

#include <QDialog>

class QComboBox;
namespace grid { class DataGrid; }

class TFormCX_JZPZ : public QDialog {
    Q_OBJECT
public:
    // The dialog of the vouchers made under the number; the caller shows it modally and frees it.
    static TFormCX_JZPZ *CreateForVoucher(QWidget *owner, const QString &voucherNumber);

    QComboBox *ComboBox_ID = nullptr; // the vouchers' IDs
    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset SQL_MX;               // the chosen voucher's lines

private:
    TFormCX_JZPZ(QWidget *owner, const QString &voucherNumber);
    void showVoucher(const QString &voucherId);
};

class TFormCX_JSLC : public QDialog {
    Q_OBJECT
public:
    // The dialog of the document whose header row is current in the dataset (ID, RQ, and XJS for
    // kinds that settle at once); the caller shows it modally and frees it.
    static TFormCX_JSLC *CreateForDoc(QWidget *owner, db::Dataset &header, const QString &kind);

    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset History; // in memory: SORT, RQ, LX, ID, JE, JBRMC, BZ

private:
    TFormCX_JSLC(QWidget *owner, db::Dataset &header, const QString &kind);
};

void ShowVoucherViewer(QWidget *owner, const QString &voucherNumber);
void ShowSettlementHistory(QWidget *owner, db::Dataset &header, const QString &kind);
