/*
 * Runs both directions of the head-office exchange from one dialog, with a shared table list on
 * the left and two tabs that decide what it lists. Changing the tab rebuilds the list's condition,
 * so the ticks a run reads belong to the tab in front. A run clears its memo, saves the list's
 * edit, connects, turns the ticked rows into a request and passes it on with both connections. The
 * result goes to the memo and a message; the head-office connection is closed after a success, and
 * done() closes it in the other cases.
 */
#include "posapp/forms/FormZT_Up_DownData.h"

#include "core/DataModule.h"
#include "core/WindowControls.h"
#include "core/forms/FormZT_JK_Database.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"
#include "posapp/HeadOfficeDownload.h"
#include "posapp/HeadOfficeUpload.h"
#include "posapp/forms/ExchangeTableList.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Section of DefaultIni holding the two options; the constructor reads them from it and done()
// writes them back.
const QString Jk = QStringLiteral("JK");
// Indexed by tab position: PageControl1Change() hands the same text to the list, so the order must
// stay upload, then download.
const QStringList PageCaptions{QStringLiteral("1.门店上传业务数据"), QStringLiteral("2.门店下载基础数据")};

// Both ends of the range start at ServerToday, so an untouched upload page covers that single day.
QDateEdit *datePicker(QWidget *parent)
{
    auto *picker = new QDateEdit(ServerToday, parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

} // namespace

std::function<Outcome(db::Connection &)> &TFormZT_Up_DownData::Connector()
{
    // Initialised on the first call and shared by every window; a function assigned through the
    // returned reference stays in force until it is assigned again.
    static std::function<Outcome(db::Connection &)> connector = ConnectHeadOffice;
    return connector;
}

TFormZT_Up_DownData::TFormZT_Up_DownData(QWidget *parent) : QDialog(parent), SQL_TB(&FormDM->MainConnection)
{
    setWindowTitle(QStringLiteral("门店上传.下载数据"));
    resize(820, 520);

    // The list panel works directly on SQL_TB, and the two pointers below are only shortcuts to
    // widgets the panel made.
    Panel_Tables = new ExchangeTableList(SQL_TB, this);
    CheckBox1 = Panel_Tables->CheckBox1;
    DBGridEh1 = Panel_Tables->DBGridEh1;

    btSetup = new QPushButton(QStringLiteral("数据库配置[&S]"), this);
    btExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(createUploadPage(), PageCaptions[0]);
    PageControl1->addTab(createDownloadPage(), PageCaptions[1]);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSetup);
    buttons->addWidget(btExit);
    auto *right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addWidget(PageControl1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Panel_Tables, 2);
    layout->addLayout(right, 3);

    // The page functions above have created the boxes by now. A key not yet in the file counts as
    // ticked.
    CheckBox_wldw_upload->setChecked(DefaultIni->readBool(Jk, QStringLiteral("wldw_upload"), true));
    CheckBox_tjd_download->setChecked(DefaultIni->readBool(Jk, QStringLiteral("tjd_download"), true));

    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(btSetup, &QPushButton::clicked, this, [this] {
        TFormZT_JK_Database setup(this);
        setup.exec();
    });
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    connect(BitBtn21, &QPushButton::clicked, this, [this] { BitBtn21Click(); });
    InstallEnterToTab(this);
    PageControl1->setCurrentIndex(0);
    // Index 0 is current already, so setCurrentIndex() emits nothing and the first list has to be
    // loaded here.
    PageControl1Change();
}

TFormZT_Up_DownData::~TFormZT_Up_DownData() = default;

QWidget *TFormZT_Up_DownData::createUploadPage()
{
    auto *page = new QWidget;
    DateTimePicker_rq21 = datePicker(page);
    DateTimePicker_rq22 = datePicker(page);
    CheckBox_wldw_upload = new QCheckBox(QStringLiteral("同时上传新增往来单位(会员)"), page);
    BitBtn11 = new QPushButton(QStringLiteral("开始上传[&A]"), page);
    Memo1 = new QPlainTextEdit(page);
    Memo1->setReadOnly(true);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("业务日期范围："), page));
    dates->addWidget(DateTimePicker_rq21);
    dates->addWidget(new QLabel(QStringLiteral("至"), page));
    dates->addWidget(DateTimePicker_rq22);
    dates->addStretch();
    auto *options = new QHBoxLayout;
    options->addWidget(CheckBox_wldw_upload);
    options->addStretch();
    options->addWidget(BitBtn11);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(dates);
    layout->addLayout(options);
    layout->addWidget(new QLabel(QStringLiteral("上传信息："), page));
    layout->addWidget(Memo1);
    return page;
}

QWidget *TFormZT_Up_DownData::createDownloadPage()
{
    auto *page = new QWidget;
    CheckBox_tjd_download = new QCheckBox(QStringLiteral("同时下载调价(促销)单"), page);
    BitBtn21 = new QPushButton(QStringLiteral("开始下载[&A]"), page);
    Memo2 = new QPlainTextEdit(page);
    Memo2->setReadOnly(true);
    auto *options = new QHBoxLayout;
    options->addWidget(CheckBox_tjd_download);
    options->addStretch();
    options->addWidget(BitBtn21);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(options);
    layout->addWidget(new QLabel(QStringLiteral("下载信息："), page));
    layout->addWidget(Memo2);
    return page;
}

// Builds the condition for the tab in front. For uploads each table gets its own numbered
// parameter: two tables give "TableName=:t0 or TableName=:t1", with the names bound to t0 and t1.
void TFormZT_Up_DownData::PageControl1Change()
{
    const int page = PageControl1->currentIndex();
    QString where;
    db::Params params;
    if (page == 0) {
        QStringList names;
        const QStringList tables = CounterUploadTables();
        for (int i = 0; i < tables.size(); ++i) {
            names << QStringLiteral("TableName=:t") + QString::number(i);
            params.insert(QStringLiteral("t") + QString::number(i), tables[i]);
        }
        where = names.join(QStringLiteral(" or "));
    } else {
        where = QStringLiteral("IsType=:a or IsType=:b");
        params = {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("3")}};
    }
    Panel_Tables->list(PageCaptions.value(page), where, params);
}

// The inner block ends the wait cursor before a failure is shown, so the message does not appear
// under a busy pointer.
bool TFormZT_Up_DownData::connectHeadOffice()
{
    Outcome connected;
    {
        ui::WaitCursor busy;
        connected = Connector()(Con_DB);
    }
    if (!connected)
        ui::ShowMsg(this, connected.message(), ui::DefaultCaption, ui::IconWarning);
    return connected.ok();
}

// Walks the listed rows by index and passes on those whose IsExecute is exactly "T"; the view
// given to the callback lives only for that call.
void TFormZT_Up_DownData::forEachTicked(const std::function<void(const db::RowView &)> &row)
{
    for (int at = 0; at < SQL_TB.recordCount(); ++at) {
        const db::RowView view(SQL_TB, at);
        if (view.string(QStringLiteral("IsExecute")) == QStringLiteral("T"))
            row(view);
    }
}

void TFormZT_Up_DownData::BitBtn11Click()
{
    Memo1->clear();
    // Must come before the ticks are collected, so that a tick still being edited is counted.
    Panel_Tables->saveEdit();
    if (!connectHeadOffice())
        return;
    UploadRequest request;
    request.from = DateTimePicker_rq21->date();
    request.to = DateTimePicker_rq22->date();
    request.partnersAndCards = CheckBox_wldw_upload->isChecked();
    forEachTicked([&request](const db::RowView &view) {
        request.tables.append({view.string(QStringLiteral("TableName")), view.string(QStringLiteral("DisplayName")),
                               view.string(QStringLiteral("UpDownFlag"))});
    });
    UploadRun run;
    {
        ui::WaitCursor busy;
        run = UploadToHeadOffice(FormDM->MainConnection, Con_DB, request);
    }
    // Filled before the result is tested, so a failed run also shows the lines it got as far as
    // writing.
    Memo1->setPlainText(run.memo.join(QLatin1Char('\n')));
    if (!run.ok()) {
        ui::ShowMsg(this, run.failure, ui::DefaultCaption, ui::IconWarning);
        return;
    }
    Con_DB.close();
    // Renumbered documents turn the closing message into a warning even though the upload
    // succeeded.
    ui::ShowMsg(this, run.closingText(), ui::DefaultCaption, run.renumbered > 0 ? ui::IconWarning : ui::IconInformation);
}

void TFormZT_Up_DownData::BitBtn21Click()
{
    Memo2->clear();
    Panel_Tables->saveEdit();
    if (!connectHeadOffice())
        return;
    DownloadRequest request;
    request.promotions = CheckBox_tjd_download->isChecked();
    // Unlike the upload, a download entry carries no UpDownFlag.
    forEachTicked([&request](const db::RowView &view) {
        request.tables.append({view.string(QStringLiteral("TableName")), view.string(QStringLiteral("DisplayName"))});
    });
    DownloadRun run;
    {
        ui::WaitCursor busy;
        run = DownloadFromHeadOffice(FormDM->MainConnection, Con_DB, request);
    }
    Memo2->setPlainText(run.memo.join(QLatin1Char('\n')));
    if (!run.ok()) {
        ui::ShowMsg(this, run.failure, ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // A promotion failure does not make run.ok() false: it gets its own message, then the closing
    // text follows with the warning icon.
    if (!run.promotionFailure.isEmpty())
        ui::ShowMsg(this, run.promotionFailure, ui::DefaultCaption, ui::IconWarning);
    Con_DB.close();
    ui::ShowMsg(this, run.closingText(), ui::DefaultCaption, run.promotionFailure.isEmpty() ? ui::IconInformation : ui::IconWarning);
}

// The exit button and Escape both arrive here through reject(), so the options are stored whatever
// the result. The list's edit is saved while SQL_TB is still open.
void TFormZT_Up_DownData::done(int result)
{
    DefaultIni->writeBool(Jk, QStringLiteral("wldw_upload"), CheckBox_wldw_upload->isChecked());
    DefaultIni->writeBool(Jk, QStringLiteral("tjd_download"), CheckBox_tjd_download->isChecked());
    Panel_Tables->saveEdit();
    SQL_TB.close();
    Con_DB.close();
    QDialog::done(result);
}
