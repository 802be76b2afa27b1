#pragma once
// The number box of the opening windows (ComboBox1): an editable drop-down of every stored number
// of the kind's header table. The frame's number box (Edit_ID) becomes its line edit, so a typed
// number loads on leaving the box as in every document window, and a number chosen from the list
// loads at once.
#include "platform/Outcome.h"

#include <QObject>
#include <QString>
#include <functional>

class DocumentFrame;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
namespace db {
class Connection;
}

class DocumentNumberList : public QObject {
public:
    // Takes the place of the frame's number box in its bar; order: the list's "order by" columns.
    DocumentNumberList(DocumentFrame &frame, QHBoxLayout *numberBar, const QString &headerTable, const QString &order);

    QComboBox *box() const { return m_box; }
    // Every stored number in the list's order.
    Outcome fill(db::Connection &connection);
    // The last number of the list loaded as if chosen; nothing without numbers.
    void showLatest();
    // The number chosen (typed when it is not listed) and loaded.
    void show(const QString &number);
    // A number saved for the first time joins the list once; a deleted one leaves it.
    void add(const QString &number);
    void remove(const QString &number);

private:
    void changeKeepingShown(const std::function<void()> &change);

    DocumentFrame &m_frame;
    QComboBox *m_box;
    QString m_sql;
};
