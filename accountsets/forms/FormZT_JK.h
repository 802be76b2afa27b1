#pragma once
// "帐套数据接口": the data exchange of a head office and its stores. A head-office set sees
// "1.总店接收门店业务数据" and "2.总店导出基础数据", a store set "1.门店导出业务数据" and
// "2.门店接收总店基础数据" (pages 0 to 3; the other pair hidden). The left grid lists the shown
// page's tables of GG_TB_ZB; their ticks (IsExecute) are the tables a button works on, stored
// as they change. The file exports are accountsets/ExchangeFiles.h; the receiving and the
// automatic upload and download are not part of the program yet. The choices are kept in
// section JK of "Default.ini".
#include "platform/db/Dataset.h"
#include "posapp/forms/ExchangeTableList.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormZT_JK : public QWidget {
    Q_OBJECT
public:
    enum Page { StoreReceive = 0, BaseExport = 1, BusinessExport = 2, BaseReceive = 3 };

    explicit TFormZT_JK(QWidget *parent = nullptr);
    ~TFormZT_JK() override;

    db::Dataset SQL_TB; // the listed GG_TB_ZB rows

    ExchangeTableList *Panel_Tables = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 选中, of Panel_Tables
    grid::DataGrid *DBGridEh1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QPushButton *btExit = nullptr;
    // Page 0
    QCheckBox *CheckBox_wldw_import = nullptr;
    QPushButton *BitBtn11 = nullptr; // 接收[&R]
    QPlainTextEdit *Memo1 = nullptr;
    // Page 1
    QLineEdit *Edit_File2 = nullptr;
    QToolButton *Image2 = nullptr;
    QCheckBox *CheckBox_tjd_export = nullptr;
    QPushButton *BitBtn21 = nullptr; // 导出[&O]
    QPlainTextEdit *Memo2 = nullptr;
    // Page 2
    QDateEdit *DateTimePicker_rq31 = nullptr;
    QDateEdit *DateTimePicker_rq32 = nullptr;
    QLineEdit *Edit_File3 = nullptr;
    QToolButton *Image3 = nullptr;
    QCheckBox *CheckBox_wldw_export = nullptr;
    QPushButton *BitBtn31 = nullptr; // 导出[&O]
    QPushButton *BitBtn32 = nullptr; // 自动上传[&A]
    QPushButton *btSetup3 = nullptr; // 总店数据库配置[&S]
    QPlainTextEdit *Memo3 = nullptr;
    // Page 3
    QLineEdit *Edit_File4 = nullptr;
    QToolButton *Image4 = nullptr;
    QCheckBox *CheckBox_tjd_import = nullptr;
    QPushButton *BitBtn41 = nullptr; // 接收[&I]
    QPushButton *BitBtn42 = nullptr; // 自动下载[&A]
    QPushButton *btSetup4 = nullptr; // 总店数据库配置[&S]
    QPlainTextEdit *Memo4 = nullptr;

    void PageControl1Change();
    void BitBtn21Click();
    void BitBtn31Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *createStoreReceivePage();
    QWidget *createBaseExportPage();
    QWidget *createBusinessExportPage();
    QWidget *createBaseReceivePage();
    QLayout *fileRow(const QString &label, QLineEdit **edit, QToolButton **picker, const QString &proposedName, bool saving);
    QPushButton *setupButton(QWidget *page);
    void loadSettings();
    void saveSettings();
};
