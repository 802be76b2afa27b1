#pragma once
// The tips window "日积月累": the common questions of GG_RJYL in ID order beside the answer of
// the current one. The navigator edits the rows; every posted row and every delete is written at
// once, and deleting asks nothing.
#include "platform/db/Dataset.h"

#include <QWidget>

class QPlainTextEdit;
class QToolButton;
namespace grid { class DataGrid; }

class TFormRjyl : public QWidget {
    Q_OBJECT
public:
    explicit TFormRjyl(QWidget *parent = nullptr);

    db::Dataset SQL_RJYL;
    grid::DataGrid *DBGridEh1 = nullptr; // ID and QUESTION
    QPlainTextEdit *DBMemo1 = nullptr;   // ANSWER of the current row

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createNavigator();
    void refresh();
    void showAnswer();
    void takeAnswer();
    void append();
    void post();
    void removeAndWrite();
    void writeRows();

    bool m_showingAnswer = false;
};
