#pragma once
// The amortisation history of one deferred-expense line (摊销历程): the approved amortisations that
// took part of it, oldest first. Modal; the caller shows and frees it.
#include "platform/db/Dataset.h"

#include <QDialog>

namespace grid {
class DataGrid;
}

class TFormCX_TXLC : public QDialog {
    Q_OBJECT
public:
    // The history of the line current in the deferred-expense lines (ID and its account path).
    static TFormCX_TXLC *CreateForLine(QWidget *owner, db::Dataset &line);

    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset SQL_TXLC;

private:
    TFormCX_TXLC(QWidget *owner, db::Dataset &line);
};
