#pragma once
// "权限组定义": the list of rights groups (code, name, enabled), edited in a batch and written
// at 保存 in one transaction.
#include "platform/db/Dataset.h"

#include <QDialog>

class QToolButton;
namespace grid { class DataGrid; }

class TFormZL_QXZ : public QDialog {
    Q_OBJECT
public:
    explicit TFormZL_QXZ(QWidget *parent = nullptr);

    db::Dataset SQL_ZB; // BM_QXZ
    grid::DataGrid *Grid = nullptr;
    QToolButton *tbAdd = nullptr;
    QToolButton *tbDelete = nullptr;
    QToolButton *tbSave = nullptr;
    QToolButton *tbDC = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbExit = nullptr;

    void tbSaveClick();

protected:
    void done(int result) override;

private:
    void SQL_ZBAfterInsert(db::Dataset &dataset);
    void SQL_ZBBMSetText(db::Field &field, const QString &text);
    QString m_lastCode; // the last row's code when a row is added
};
