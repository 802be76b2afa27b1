#pragma once
// "电子秤": the weighed goods exported as a PLU file for a scale family, and the layout of the
// weighed barcodes that the scales print (GG_DZC).
#include "masterdata/ScaleRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormDZC : public QDialog {
    Q_OBJECT
public:
    explicit TFormDZC(QWidget *parent);

    QComboBox *categoryBox() const { return DBLookupComboBox_LB; }
    QButtonGroup *familyGroup() const { return rgType; }
    grid::DataGrid *grid() const { return m_grid; }
    QLineEdit *layoutEdit(const QString &column) const; // CZTMBZ, BMW, SLW, DJW, HJW
    QPushButton *button(const QString &objectName) const;

    void btLoadClick();
    void btExportClick();
    void btSaveClick();

private:
    void fillCategories();
    void loadLayout();
    void prefixEdited();

    void loadPage();

    db::Dataset m_goods;
    PageState m_paging;
    QString m_category; // the one loaded, which the export follows
    PagingBar *Panel_Page;
    QString m_prefix; // the accepted prefix; a refused one goes back to it
    QComboBox *DBLookupComboBox_LB;
    QButtonGroup *rgType;
    grid::DataGrid *m_grid;
    QLineEdit *Edit_CZTMBZ;
    QLineEdit *Edit_BMW;
    QLineEdit *Edit_SLW;
    QLineEdit *Edit_DJW;
    QLineEdit *Edit_HJW;
    QPlainTextEdit *Memo_Help;
};
