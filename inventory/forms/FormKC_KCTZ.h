#pragma once
// "库存调整": one stock row's figures overwritten by hand, without a document. The available
// quantity follows the quantities, the value follows the quantity and the average unless typed.
#include "platform/db/Dataset.h"

#include <QDialog>
#include <QList>
#include <utility>

class QLineEdit;
class QPushButton;

class TFormKC_KCTZ : public QDialog {
    Q_OBJECT
public:
    TFormKC_KCTZ(QWidget *owner, const QString &goodsName, const QString &goods, const QString &warehouseName,
                 const QString &warehouse, const QString &deptName, const QString &dept);
    // Modal; the caller frees it.
    static TFormKC_KCTZ *CreateForRow(QWidget *owner, const QString &goodsName, const QString &goods,
                                      const QString &warehouseName, const QString &warehouse, const QString &deptName,
                                      const QString &dept);

    QLineEdit *box(const char *field) const;
    void BitBtn1Click(); // 保存(&S)

    db::Dataset SQL_ZB;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

private:
    void typed(const QString &field, QLineEdit *edit);
    void showFigures();

    QList<std::pair<QString, QLineEdit *>> m_boxes;
};
