#pragma once
// The managers of the global print formats: every document kind (单据格式) or every report
// (报表格式) with its format file, loaded into the registry for all workstations at 保存.
#include "core/PrintFormats.h"
#include "platform/db/Dataset.h"

#include <QWidget>

class QToolButton;
namespace grid { class DataGrid; }

class TFormPrintFormatManager : public QWidget {
    Q_OBJECT
public:
    db::Dataset SQL_ZB; // the registry rows

protected:
    TFormPrintFormatManager(const QString &area, QWidget *parent);
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createGrid();
    void chooseFile();
    void design();
    void save();
    QString fileOfCurrentRow();

    const PrintArea &m_area;
    grid::DataGrid *Grid = nullptr;
    QToolButton *tbSave = nullptr;
    QToolButton *tbDesign = nullptr;
    QToolButton *tbExit = nullptr;
};

class TFormPrintFormat_DJ : public TFormPrintFormatManager {
    Q_OBJECT
public:
    explicit TFormPrintFormat_DJ(QWidget *parent = nullptr);
};

class TFormPrintFormat_BB : public TFormPrintFormatManager {
    Q_OBJECT
public:
    explicit TFormPrintFormat_BB(QWidget *parent = nullptr);
};
