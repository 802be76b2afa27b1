#pragma once
// The counter sale screen TFormXS_XSD_POS ("前台销售") on the counter screens' base: a sales
// delivery sold over the counter, with the customer display, the voice prompts, 检索加速, the
// previous sale's figures and the finishing of a sale (落单, 结算, 打印, 挂单, 提单).
//
// For the finishing the screen offers:
//   saleDatasets()  the header XSD_ZB, the lines XSD_MX, the settlement lines XSD_JS and the
//                   customer's BM_WLDW row, as the posting rules (sales/DeliveryPosting.h) take them;
//   saleInput()     what the screen holds besides them (date, stock department, card, member,
//                   double points, the last totals with the points base and the non-discount amount,
//                   the new-number flag);
//   OpenSale(id)    loads a stored (held or posted) sale into the screen, dropping what was not saved;
//   StartNextSale() the next sale after a post or a hold;
//   ShowPreviousSale() the 前单 figures.
#include "checkout/CounterPosting.h"
#include "checkout/forms/CounterScreen.h"
#include "sales/DeliveryPosting.h"

class TFormXS_XSD_POS : public CounterScreen {
    Q_OBJECT
public:
    explicit TFormXS_XSD_POS(QWidget *owner);
    // CreateForDoc: the screen opens on the stored sale with that number.
    TFormXS_XSD_POS(QWidget *owner, const QString &saleId);

    void ShowPreviousSale(double due, double received, double change);
    DeliveryDatasets saleDatasets() { return {SQL_ZB, SQL_MX, SQL_JS, SQL_BM_WLDW}; }
    DeliveryInput saleInput() const;

    QToolButton *tbCL = nullptr, *tbBH = nullptr;
    // 前单应收, 前单收款, 前单找零
    QLineEdit *Edit_YS = nullptr, *Edit_SK = nullptr, *Edit_ZL = nullptr;
    QCheckBox *CheckBox_Sound = nullptr, *CheckBox_SearchFast = nullptr;
    QPushButton *btLD = nullptr, *btGD = nullptr, *btTD = nullptr, *btDY = nullptr, *btJS = nullptr, *btTC = nullptr;

public slots:
    void done(int result) override;

private:
    QList<QToolButton *> ownToolButtons() override;
    void placeAmounts(QGridLayout *boxes, QFont large) override;
    void addCheckBoxes(QHBoxLayout *row) override;
    QList<QPushButton *> makeButtons(QWidget *panel) override;
    void connectOwnControls() override;
    QWidget *finishButton() const override;
    void restoreOwnSettings() override;
    void storeOwnSettings() override;
    void loadPrintFormat() override { m_receipt.LoadPrintFormat(); }
    void openDevices() override;
    void amountDueChanged() override;
    void followApproval(bool approved) override;
    void runOwnHotKey(int code) override;
    LineRulesOptions lineOptions() const override;

    void finishSale();
    // 结算: the payments of a posted sale, read-only in the payment dialog.
    void settleSale();
    void holdSale();
    void recallSale();
    void printSale();
    // 430: the sale saved with its checks, the manager's sign-off on it, the sale read again.
    void managerDiscount();
    // What the finishing routines (checkout/CounterPosting.h) take of the screen.
    CounterSale counterSale(DeliveryInput &input);
    // After a routine ran on the screen's datasets: the new-number flag and the boxes follow.
    void takeFinished(const DeliveryInput &input);

    CustomerDisplay m_display;
    CounterReceipt m_receipt;
};
