#pragma once
// 帐套年终结转: back the set up, carry the year into opening documents of the next one, then
// clean the year's business data out, in this order.
#include "platform/Outcome.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

class TFormZT_JZ : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_JZ(QWidget *parent = nullptr);

    void BitBtn1Click(); // 第一步：备份帐套
    void BitBtn2Click(); // 第二步：帐套结转
    void BitBtn3Click(); // 第三步：清理帐套

    QLineEdit *DBNumberEditEh1 = nullptr; // 结转数据所属年度：
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *BitBtn4 = nullptr;

private:
    bool yearTyped(int *year);
    bool aloneInTheSet(const QString &step);
    // Runs the step under the wait cursor and tells its name + "成功！" or "失败！" with the reason.
    void runStep(const std::function<Outcome()> &step, const QString &name);

    bool m_backedUp = false; // the first step made a backup in this dialog
};
