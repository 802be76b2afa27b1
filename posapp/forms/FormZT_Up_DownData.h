#pragma once
// "门店上传.下载数据": the store's exchange with the head office. Page 1 uploads the approved
// documents of a date range (HeadOfficeUpload.h) with, when ticked, the partners and cards
// registered in it; page 2 replaces the ticked master tables with the head office's copies and
// fetches its recent approved promotions (HeadOfficeDownload.h). The left grid lists the page's
// tables of GG_TB_ZB; their ticks (IsExecute) are stored as they change.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "posapp/forms/ExchangeTableList.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace grid {
class DataGrid;
}

class TFormZT_Up_DownData : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_Up_DownData(QWidget *parent = nullptr);
    ~TFormZT_Up_DownData() override;

    // How the window reaches the head office: ConnectHeadOffice; tests put another database there.
    static std::function<Outcome(db::Connection &)> &Connector();

    db::Dataset SQL_TB;  // the listed GG_TB_ZB rows
    db::Connection Con_DB; // the head-office database, open while an upload or a download runs

    ExchangeTableList *Panel_Tables = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 选中, of Panel_Tables
    grid::DataGrid *DBGridEh1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QPushButton *btSetup = nullptr;
    QPushButton *btExit = nullptr;
    QDateEdit *DateTimePicker_rq21 = nullptr;
    QDateEdit *DateTimePicker_rq22 = nullptr;
    QCheckBox *CheckBox_wldw_upload = nullptr;
    QPushButton *BitBtn11 = nullptr; // 开始上传[&A]
    QPlainTextEdit *Memo1 = nullptr;
    QCheckBox *CheckBox_tjd_download = nullptr;
    QPushButton *BitBtn21 = nullptr; // 开始下载[&A]
    QPlainTextEdit *Memo2 = nullptr;

    void PageControl1Change();
    void BitBtn11Click();
    void BitBtn21Click();

protected:
    void done(int result) override;

private:
    QWidget *createUploadPage();
    QWidget *createDownloadPage();
    // ConnectHeadOffice through Connector() under the wait cursor; its failure shown.
    bool connectHeadOffice();
    void forEachTicked(const std::function<void(const db::RowView &)> &row);
};
