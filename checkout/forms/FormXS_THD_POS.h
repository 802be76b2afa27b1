#pragma once
// The counter return screen TFormXS_THD_POS ("前台退货") on the counter screens' base: goods taken
// back at the till into a sales return (checkout/CounterReturn.h), priced as a sale to the same
// customer or copied from an earlier sale (参考). It has no customer display, voice prompts or held
// sales; the drawer opens on hot key 491 only. 打印(&P) saves an unapproved return with its checks
// first; 结算(&J) shows an approved return's refund split read-only; 审核通过(&T) approves it
// (checkout/CounterReturn.h), prints it when 审核通过后打印单据 is ticked and starts the next.
#include "checkout/forms/CounterScreen.h"
#include "sales/SalePrintout.h"

class TFormXS_THD_POS : public CounterScreen {
    Q_OBJECT
public:
    explicit TFormXS_THD_POS(QWidget *owner);
    // CreateForDoc: the screen opens on the stored return with that number.
    TFormXS_THD_POS(QWidget *owner, const QString &returnId);

    void StartNextReturn() { StartNextSale(); }
    // The save with its checks; its refusal or failure shown. True when saved.
    bool SaveReturnShown();
    // 打印(&P): the print right, an unapproved return saved first; "打印完成！".
    void PrintReturn();

    QToolButton *tbCK = nullptr;
    QCheckBox *CheckBox_Print = nullptr;
    QPushButton *btOK = nullptr, *btAssignJE = nullptr, *btPrint = nullptr, *btExit = nullptr;

private:
    QList<QToolButton *> ownToolButtons() override;
    void placeAmounts(QGridLayout *boxes, QFont large) override;
    void addCheckBoxes(QHBoxLayout *row) override;
    QList<QPushButton *> makeButtons(QWidget *panel) override;
    void connectOwnControls() override;
    QWidget *finishButton() const override;
    void restoreOwnSettings() override;
    void storeOwnSettings() override;
    void loadPrintFormat() override { m_printout.LoadPrintFormat(); }
    void followApproval(bool approved) override;
    void runOwnHotKey(int) override {} // the return answers only the keys both screens share
    void followAmountDue(const std::function<void()> &changed) override;
    LineRulesOptions lineOptions() const override;

    // 参考[&K]: an approved sale of the customer and stock department copied in.
    void copyReferenceSale();
    void approveReturn();
    void printReturn(bool tellDone);
    DeliveryDatasets returnSets();
    void showRefusal(const DeliveryRefusal &refusal); // on its box or line
    void showRefundSplit();

    SalePrintout m_printout;
};
