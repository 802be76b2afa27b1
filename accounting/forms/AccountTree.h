#pragma once
// The chart of accounts as the ledgers and balance tables browse it (tv_km): a node per class
// ("1.资产类科目" .. "5.损益类科目", holding the class digit), optionally "全部" first (AllCode), and
// each account's sub-accounts, shown as code + "." + name and loaded when the node is first
// clicked or opened.
#include "platform/db/Connection.h"

#include <QString>
#include <QTreeWidget>

class AccountTree : public QTreeWidget {
    Q_OBJECT
public:
    AccountTree(db::Connection &connection, bool withAll, QWidget *parent);

    // The code of the current node (a class digit, AllCode or an account code); empty without one.
    QString currentCode() const;
    // The current node is an account, not a class node or "全部".
    bool accountChosen() const;

Q_SIGNALS:
    void nodeChosen(const QString &code); // the current node changed

private:
    QTreeWidgetItem *node(const QString &caption, const QString &code, const QString &path);
    void loadChildren(QTreeWidgetItem *parent);

    db::Connection &m_connection;
};
