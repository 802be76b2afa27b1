#pragma once
// The manager's sign-off "店长签单优惠" (TFormXS_QDYH) on a stored sale: its lines with prices,
// discount and amounts editable (goods and quantities are not, no line is added or removed), the
// signer of the sale's department with his password, and "确认" storing the lines with the
// signer's name (sales/SignOff.h). It works on its own copies of the sale's header and lines; the
// caller reads the sale again afterwards. Three wrong passwords close the window.
#include "platform/db/Dataset.h"
#include "sales/SignOff.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormXS_QDYH : public QDialog {
    Q_OBJECT
public:
    // The window on the stored sale; nullptr after "打开单据失败！" when it cannot be read.
    static TFormXS_QDYH *CreateForDoc(QWidget *owner, const QString &saleId);

    void BitBtn1Click();
    void Edit_UserCodeChange();
    void Edit_UserCodeExit();
    void btYGClick();

    grid::DataGrid *DBGridEh1 = nullptr;
    QLineEdit *Edit_UserCode = nullptr, *Edit_UserName = nullptr, *Edit_Password = nullptr;
    QPushButton *btYG = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QToolButton *tbDisplayStyle = nullptr;

    db::Dataset SQL_ZB, SQL_MX;

private:
    explicit TFormXS_QDYH(QWidget *owner);
    void buildControls();
    void prepareLines();
    void showFooters();
    void takeSigner(const QString &code, const QString &name);
    void wrongPassword();

    bool m_linesLive = true; // the line arithmetic runs only while set
    bool m_signerTyped = false;
    int m_wrongPasswords = 0;
};

// The registered form of the window (SignOffWindow): Confirmed once the sign-off was stored.
std::optional<Confirmed> RunSignOff(QWidget *owner, const SignOffQuery &query);
