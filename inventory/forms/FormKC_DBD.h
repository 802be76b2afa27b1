#pragma once
// The transfer window TFormKC_DBD ("调拨单") on the stock-document frame: source and target
// department and warehouse boxes, the applicable price that prices the lines, the pack columns,
// the transfer cost and difference, and lines copied from a reference document, taken from every
// stock row of the source warehouse or imported. The rules are inventory/Transfers.h.
#include "inventory/Transfers.h"
#include "inventory/forms/StockDocumentWindow.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

class TFormKC_DBD : public StockDocumentWindow {
    Q_OBJECT
public:
    explicit TFormKC_DBD(QWidget *owner);

    void Edit_IDChange() override;
    bool SaveDocument(bool silent) override;
    void FillLineGoods(const QString &text, bool exact, bool fromBarcode) override;
    void RunHotKey(int action) override;
    // The price type read from the combo; byUser (the user chose it) reprices the lines.
    void DBComboBox_JGClick(bool byUser);
    void copyReference(TransferReference reference);
    void btALLClick();
    void tbImportClick();

    QComboBox *DBLookupComboboxEh_DCBM = nullptr, *DBLookupComboboxEh_DCCK = nullptr, *DBLookupComboboxEh_DRBM = nullptr,
              *DBLookupComboboxEh_DRCK = nullptr, *DBComboBox_JG = nullptr, *DBLookupComboboxEh_LB = nullptr;
    QLineEdit *DBEdit_DCBMMC = nullptr, *DBEdit_DCCKMC = nullptr, *DBEdit_DRBMMC = nullptr, *DBEdit_DRCKMC = nullptr;
    QLabel *lbMessage = nullptr;
    QToolButton *tbCK = nullptr, *tbImport = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *PopupMenu1_RKD = nullptr, *PopupMenu1_DBD = nullptr, *PopupMenu1_BHD = nullptr;
    QPushButton *btALL = nullptr;

    db::Dataset SQL_DCBM, SQL_DCCK, SQL_DRBM, SQL_DRCK, SQL_BM_YG, SQL_SPLB, SQL_CKDJ;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildHeader();
    void buildGrid();
    void buildStripTools();
    void connectControls();
    void hookFields();
    void fillLists();
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    // The source (target) department's stock department and lists; with defaults, on a choice of
    // the user, the only warehouse is taken.
    void sourceChanged(bool defaults);
    void targetChanged(bool defaults);
    bool requireFields(std::initializer_list<const char *> fields);
    void chooseGoods() override;
    // Lines changed in bulk with the line arithmetic off, the first line current, then the totals.
    void changeLines(const std::function<bool()> &change);
    void refreshTotals() override;
    void showHeader() override;
    void ShowApprovalState() override;
    Outcome postDocument(bool approving) override;
    // Refused while received and confirmation is required, or vouchered.
    bool reversalRefused() override;
    TransferPricing pricing();
    QString stockQuantityText();

    QString m_priceType;      // the window's price type
    bool m_costOnly = false;  // without the right YJDB: priced at cost whatever the document says
    QString m_targetStockDept;
};
