#pragma once
// 帐套数据清理: empties the ticked tables of a set not yet enabled (after a backup), and deletes
// disabled goods that nothing uses.
#include "accountsets/Clearing.h"

#include <QDialog>

class QProgressBar;
class QPushButton;
class TableTickList;

class TFormZT_Clear : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_Clear(QWidget *parent = nullptr);

    void tbStartClick();   // 开始[&K]
    void deleteGoodsClick(); // 删除未启用且未在业务单据中使用的商品资料
    // The backup the last clearing took first.
    QString backupPath() const { return m_backupPath; }

    TableTickList *Tables = nullptr;
    QPushButton *tbStart = nullptr;
    QPushButton *tbExit = nullptr;
    QPushButton *ButtonGoods = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

private:
    void buildControls();
    bool refusedForClearing();

    QString m_backupPath;
};
