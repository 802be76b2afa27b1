#pragma once
// The receiving side's confirmation window TFormKC_DRQR ("调入确认"): the approved transfers into
// a department over a period, awaiting confirmation or confirmed, the lines of the current one,
// and the command that confirms it (the target stock grows) or takes the confirmation back. The
// rules are inventory/Transfers.h.
#include "platform/db/Dataset.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QRadioButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormKC_DRQR : public QWidget {
    Q_OBJECT
public:
    explicit TFormKC_DRQR(QWidget *owner);

    // The list queried again (also rb1 and rb2).
    void tbHZClick();
    // The current transfer confirmed, or its confirmation taken back, after the question.
    void sbCmdClick();

    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_sd = nullptr, *DBLookupComboboxEh_BM = nullptr;
    QRadioButton *rb1 = nullptr, *rb2 = nullptr;
    QToolButton *tbHZ = nullptr, *sbCmd = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr;
    db::Dataset SQL_ZB, SQL_MX, SQL_BM;

private:
    QWidget *buildFilterBar();
    void buildGrids();
    // SQL_ZBAfterScroll: the lines of the current transfer and the command's caption.
    void showCurrent();
    bool confirmed();
};
