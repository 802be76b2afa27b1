#pragma once
// The purchase order window (TFormCG_DHD, "采购订货单") on the purchase document frame: header with
// the delivery details, the line grid with the received and still-open quantities, a side panel of
// the current goods' purchases, stock and sales, and the prepayment with its one settlement line.
// The rules are purchasing/OrderRules.h and PurchaseRules.h.
#include "platform/db/Dataset.h"
#include "purchasing/OrderRules.h"
#include "purchasing/forms/PurchaseFormParts.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormCG_DHD : public QWidget, public PurchaseFrame {
    Q_OBJECT
public:
    explicit TFormCG_DHD(QWidget *owner);
    ~TFormCG_DHD() override;

    bool SaveDocument(bool silent) override;
    void tbDeleteClick() override;
    void ApproveDocument() override;
    void FillLineGoods(const QString &text, GoodsEntry entry) override;
    void DBEdit_SPBMChange(); // the side panel of the current line's goods
    void RunHotKey(int action) override;

    QDateEdit *DateTimePicker_JH = nullptr;
    QToolButton *tbOrder = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *PopupMenu1_BHD = nullptr;
    QAction *MenuItem_Model = nullptr, *MenuItem_Sales = nullptr, *MenuItem_Stocks = nullptr;
    QLineEdit *DBEdit3 = nullptr, *DBEdit1 = nullptr, *DBEdit2 = nullptr, *DBEdit4 = nullptr;
    QCheckBox *DBCheckBox_Terminated = nullptr, *CheckBox_Price = nullptr, *CheckBox_KCSL = nullptr;
    QLineEdit *Edit_KCSL = nullptr, *Edit_Days = nullptr, *Edit_XSSL = nullptr;
    grid::DataGrid *DBGridEh2 = nullptr;

    db::Dataset SQL_CGJL;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildLineStrip();
    QWidget *buildSidePanel();
    QWidget *buildFooter();
    void buildGrid();
    void connectControls();
    void connectHeaderBoxes();
    void hookFields();
    void readSettings();
    void writeSettings();
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void documentShown() override;
    void documentClosed() override;
    QString lineCalcField(const QString &field) const override;
    QString settledField() const override { return QStringLiteral("YJS"); }
    bool reversalRefused() override;
    Outcome postDocument(bool approving) override;
    void supplierByProgram(const QString &code) override;
    void applySupplier(const SupplierRow &row) override;
    void departmentChanged() override;
    void prepaidChanged();
    void chooseGoods() override;
    void copyFromOrder();
    void takeRequest();
    void takeSuggestions(const QString &source);
    // Runs fill on the lines with the recalculation off, then the totals; a failure is shown.
    void fillLines(const std::function<bool()> &fill);
    void showFooters() override;
    void showHeader() override;
    void ShowApprovalState() override;
    bool requireSupplierAndDept();
    bool requireDept();

    QString m_panelGoods; // the goods the side panel shows
    QString m_lastPlace, m_lastContact, m_lastPhone; // the remembered DHDD, LXR, LXDH
};
