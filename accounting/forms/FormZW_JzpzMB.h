#pragma once
// 记帐凭证模板管理: the voucher templates (code, name, summary, enabled) on the left and the lines
// of the current one on the right, saved together.
#include "platform/db/Dataset.h"

#include <QDialog>

class QToolButton;
namespace grid {
class DataGrid;
}

class TFormZW_JzpzMB : public QDialog {
    Q_OBJECT
public:
    explicit TFormZW_JzpzMB(QWidget *owner);

    void tbADDClick();
    void tbDeleteClick();
    bool tbSaveClick();
    // Esc asks as closing does.
    void reject() override;

    QToolButton *tbSave = nullptr, *tbADD = nullptr, *tbDelete = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr;
    db::Dataset SQL_ZB, SQL_MX, SQL_BM_KM;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildLines();
    void hookFields();
    void showLines();
    void chooseAccount();
    void setLineAccount(const QStringList &path, const QString &fullName);
    bool mayClose();

    bool m_walking = false; // the templates' cursor moves for a check: the lines stay
};
