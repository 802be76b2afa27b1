/*
 * Lets a head-office set and a store set exchange data through files, on four tab pages of which
 * each kind of set sees two. The constructor creates the table list and all pages, hides the other
 * pair, loads the stored choices and only then connects the signals. Changing the page makes the
 * shared list on the left show that page's tables, and the ticks in it decide what an export
 * writes. The two export buttons collect the page's choices, run the export under a wait cursor
 * and hand the result to showExport. Closing the window stores the choices and closes the dataset
 * behind the list.
 */
#include "accountsets/forms/FormZT_JK.h"

#include "accountsets/ExchangeFiles.h"
#include "accountsets/TableTransfer.h"
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/WindowControls.h"
#include "core/forms/FormZT_JK_Database.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"
#include "posapp/forms/ExchangeTableList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Jk = QStringLiteral("JK");
// The order must match the Page enum, since the captions are looked up by page number both for the
// tabs and for the title of the table list.
const QStringList PageCaptions{QStringLiteral("1.总店接收门店业务数据"), QStringLiteral("2.总店导出基础数据"),
                               QStringLiteral("1.门店导出业务数据"), QStringLiteral("2.门店接收总店基础数据")};
const QString FileFilter = QStringLiteral("交换数据文件 (*.db)");

// The tables a page lists: documents that travel with their lines (pages 0 and 2), or the base
// and stock tables (pages 1 and 3).
bool ListsDocuments(int page)
{
    return page == TFormZT_JK::StoreReceive || page == TFormZT_JK::BusinessExport;
}

// Starts at ServerToday, so a business export left untouched covers that single day.
QDateEdit *datePicker(QWidget *parent)
{
    auto *picker = new QDateEdit(ServerToday, parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

QPlainTextEdit *memo(QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    return box;
}

// Every page alike: its rows, the option beside the page's buttons, the memo under its caption.
void layOutPage(QWidget *page, const QList<QLayout *> &rows, QCheckBox *option, const QList<QPushButton *> &buttons,
                const QString &memoCaption, QPlainTextEdit *memo)
{
    auto *layout = new QVBoxLayout(page);
    for (QLayout *row : rows)
        layout->addLayout(row);
    auto *options = new QHBoxLayout;
    options->addWidget(option);
    options->addStretch();
    for (QPushButton *button : buttons)
        options->addWidget(button);
    layout->addLayout(options);
    layout->addWidget(new QLabel(memoCaption, page));
    layout->addWidget(memo);
}

// A head-office set shows pages 0 and 1, a store set 2 and 3; a stored page of the other pair
// starts on the first of its own.
int StartPage(int stored, bool headOffice)
{
    // Examples: a head-office set with 1 stored opens page 1, and with 3 stored opens page 0. A
    // store set with 3 stored opens page 3, and with 0, the value used when nothing is stored,
    // opens page 2. The result is therefore a visible page in each case.
    if (headOffice)
        return stored == TFormZT_JK::BaseExport ? stored : TFormZT_JK::StoreReceive;
    return stored == TFormZT_JK::BaseReceive ? stored : TFormZT_JK::BusinessExport;
}

void showExport(QWidget *window, QPlainTextEdit *box, const ExchangeExport &run)
{
    // The box takes the run's lines only when the path was checked; otherwise it keeps its present
    // text and the failure appears just in the message.
    if (run.pathChecked)
        box->setPlainText(run.memo.join(QLatin1Char('\n')));
    if (run.ok())
        ui::ShowMsg(window, QStringLiteral("导出成功！"), ui::DefaultCaption, ui::IconInformation);
    else
        ui::ShowMsg(window, run.failure, ui::DefaultCaption, ui::IconWarning);
}

} // namespace

// SQL_TB is set up in the initializer list because the table list created below is given this
// dataset to work on.
TFormZT_JK::TFormZT_JK(QWidget *parent) : QWidget(parent), SQL_TB(&FormDM->MainConnection)
{
    setWindowTitle(QStringLiteral("帐套数据接口"));
    resize(900, 560);

    Panel_Tables = new ExchangeTableList(SQL_TB, this);
    // These two are shortcuts to controls that belong to Panel_Tables, not controls of this
    // window.
    CheckBox1 = Panel_Tables->CheckBox1;
    DBGridEh1 = Panel_Tables->DBGridEh1;

    btExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    PageControl1 = new QTabWidget(this);
    // Tabs are added in enum order, so a tab's index is its Page value. Hidden tabs keep their
    // index, which StartPage, saveSettings and PageControl1Change rely on.
    PageControl1->addTab(createStoreReceivePage(), PageCaptions[StoreReceive]);
    PageControl1->addTab(createBaseExportPage(), PageCaptions[BaseExport]);
    PageControl1->addTab(createBusinessExportPage(), PageCaptions[BusinessExport]);
    PageControl1->addTab(createBaseReceivePage(), PageCaptions[BaseReceive]);
    const bool headOffice = CurrentAccountSetType == 0;
    // Pages 0 and 1 are below BusinessExport. For a head-office set the comparison is true for
    // them and false for 2 and 3; for a store set headOffice is false, so it turns round and shows
    // 2 and 3.
    for (int page = 0; page < PageCaptions.size(); ++page)
        PageControl1->setTabVisible(page, (page < BusinessExport) == headOffice);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btExit);
    auto *right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addWidget(PageControl1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Panel_Tables, 2);
    layout->addLayout(right, 3);

    // Needs the boxes that the create methods above have made, so it cannot move before the tabs.
    loadSettings();
    // The page is set before currentChanged is connected, so the list is not filled here; the call
    // at the end of the constructor fills it once, even if the index did not change.
    PageControl1->setCurrentIndex(StartPage(DefaultIni->readInteger(Jk, QStringLiteral("ActivePageIndex"), 0), headOffice));

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(BitBtn21, &QPushButton::clicked, this, [this] { BitBtn21Click(); });
    connect(BitBtn31, &QPushButton::clicked, this, [this] { BitBtn31Click(); });
    // These four buttons only show the notice that the function is not provided.
    for (QPushButton *later : {BitBtn11, BitBtn32, BitBtn41, BitBtn42})
        connect(later, &QPushButton::clicked, this, [this] { ShowNotProvided(this); });
    InstallEnterToTab(this);
    PageControl1Change();
}

TFormZT_JK::~TFormZT_JK() = default;

QWidget *TFormZT_JK::createStoreReceivePage()
{
    auto *page = new QWidget;
    CheckBox_wldw_import = new QCheckBox(QStringLiteral("同时接收新增往来单位(会员)"), page);
    BitBtn11 = new QPushButton(QStringLiteral("接收[&R]"), page);
    Memo1 = memo(page);
    layOutPage(page, {}, CheckBox_wldw_import, {BitBtn11}, QStringLiteral("接收信息："), Memo1);
    return page;
}

QWidget *TFormZT_JK::createBaseExportPage()
{
    auto *page = new QWidget;
    CheckBox_tjd_export = new QCheckBox(QStringLiteral("同时导出调价(促销)单"), page);
    BitBtn21 = new QPushButton(QStringLiteral("导出[&O]"), page);
    Memo2 = memo(page);
    layOutPage(page, {fileRow(QStringLiteral("导出数据文件："), &Edit_File2, &Image2, QStringLiteral("BaseData.db"), true)},
               CheckBox_tjd_export, {BitBtn21}, QStringLiteral("导出信息："), Memo2);
    return page;
}

QWidget *TFormZT_JK::createBusinessExportPage()
{
    auto *page = new QWidget;
    DateTimePicker_rq31 = datePicker(page);
    DateTimePicker_rq32 = datePicker(page);
    CheckBox_wldw_export = new QCheckBox(QStringLiteral("同时导出或上传新增往来单位(会员)"), page);
    BitBtn31 = new QPushButton(QStringLiteral("导出[&O]"), page);
    BitBtn32 = new QPushButton(QStringLiteral("自动上传[&A]"), page);
    btSetup3 = setupButton(page);
    Memo3 = memo(page);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("业务日期范围："), page));
    dates->addWidget(DateTimePicker_rq31);
    dates->addWidget(new QLabel(QStringLiteral("至"), page));
    dates->addWidget(DateTimePicker_rq32);
    dates->addStretch();
    // The proposed name carries the operator's department: for department 03 it is
    // BusinessData03.db.
    layOutPage(page,
               {dates, fileRow(QStringLiteral("导出数据文件："), &Edit_File3, &Image3,
                               QStringLiteral("BusinessData") + CurrentOperatorDept + QStringLiteral(".db"), true)},
               CheckBox_wldw_export, {BitBtn31, BitBtn32, btSetup3}, QStringLiteral("导出信息："), Memo3);
    return page;
}

QWidget *TFormZT_JK::createBaseReceivePage()
{
    auto *page = new QWidget;
    CheckBox_tjd_import = new QCheckBox(QStringLiteral("同时接收或自动下载调价(促销)单"), page);
    BitBtn41 = new QPushButton(QStringLiteral("接收[&I]"), page);
    BitBtn42 = new QPushButton(QStringLiteral("自动下载[&A]"), page);
    btSetup4 = setupButton(page);
    Memo4 = memo(page);
    layOutPage(page, {fileRow(QStringLiteral("接收数据文件："), &Edit_File4, &Image4, QStringLiteral("BaseData.db"), false)},
               CheckBox_tjd_import, {BitBtn41, BitBtn42, btSetup4}, QStringLiteral("接收信息："), Memo4);
    return page;
}

// A file box with its picture: the dialog "选择文件" in the exchange folder, proposing the name.
QLayout *TFormZT_JK::fileRow(const QString &label, QLineEdit **edit, QToolButton **picker, const QString &proposedName, bool saving)
{
    // The label, box and button are made without a parent; they get the page as parent when
    // layOutPage adds this row to the page's layout. The new box and button are also handed back
    // through the two pointers, so that the window's members can reach them.
    auto *row = new QHBoxLayout;
    *edit = new QLineEdit;
    *picker = new QToolButton;
    (*picker)->setText(QStringLiteral("…"));
    row->addWidget(new QLabel(label));
    row->addWidget(*edit, 1);
    row->addWidget(*picker);
    QLineEdit *box = *edit;
    // The dialog opens on the transfer folder and the proposed name each time, whatever the box
    // holds. The saving flag picks a save dialog for the exports and an open dialog for the
    // receiving page, and a cancelled dialog leaves the box as it was.
    connect(*picker, &QToolButton::clicked, this, [this, box, proposedName, saving] {
        const QString proposed = DefaultTransferFolder() + QLatin1Char('/') + proposedName;
        const QString title = QStringLiteral("选择文件");
        const QString chosen = saving ? ui::SaveFileName(this, title, proposed, FileFilter) : ui::OpenFileName(this, title, proposed, FileFilter);
        if (!chosen.isEmpty())
            box->setText(chosen);
    });
    return row;
}

QPushButton *TFormZT_JK::setupButton(QWidget *page)
{
    auto *button = new QPushButton(QStringLiteral("总店数据库配置[&S]"), page);
    // The setup dialog lives on the stack and runs modally, so it is gone again when the click
    // returns.
    connect(button, &QPushButton::clicked, this, [this] {
        TFormZT_JK_Database setup(this);
        setup.exec();
    });
    return button;
}

// Values not yet stored fall back to the default file paths and to ticked boxes. Section and key
// names must stay the same as in saveSettings, or a choice would be lost between two openings.
void TFormZT_JK::loadSettings()
{
    Edit_File2->setText(DefaultIni->readString(Jk, QStringLiteral("File2"), DefaultBaseDataFile()));
    Edit_File3->setText(DefaultIni->readString(Jk, QStringLiteral("File3"), DefaultBusinessDataFile(CurrentOperatorDept)));
    Edit_File4->setText(DefaultIni->readString(Jk, QStringLiteral("File4"), DefaultBaseDataFile()));
    CheckBox_wldw_import->setChecked(DefaultIni->readBool(Jk, QStringLiteral("wldw_import"), true));
    CheckBox_wldw_export->setChecked(DefaultIni->readBool(Jk, QStringLiteral("wldw_export"), true));
    CheckBox_tjd_import->setChecked(DefaultIni->readBool(Jk, QStringLiteral("tjd_import"), true));
    CheckBox_tjd_export->setChecked(DefaultIni->readBool(Jk, QStringLiteral("tjd_export"), true));
}

void TFormZT_JK::saveSettings()
{
    // The object needs its name: it lives to the end of the method and so spans all the writes
    // below, while an unnamed one would end on this line.
    const IniFile::Batch batch(DefaultIni.get());
    DefaultIni->writeString(Jk, QStringLiteral("File2"), Edit_File2->text());
    DefaultIni->writeString(Jk, QStringLiteral("File3"), Edit_File3->text());
    DefaultIni->writeString(Jk, QStringLiteral("File4"), Edit_File4->text());
    DefaultIni->writeInteger(Jk, QStringLiteral("ActivePageIndex"), PageControl1->currentIndex());
    DefaultIni->writeBool(Jk, QStringLiteral("wldw_import"), CheckBox_wldw_import->isChecked());
    DefaultIni->writeBool(Jk, QStringLiteral("wldw_export"), CheckBox_wldw_export->isChecked());
    DefaultIni->writeBool(Jk, QStringLiteral("tjd_import"), CheckBox_tjd_import->isChecked());
    DefaultIni->writeBool(Jk, QStringLiteral("tjd_export"), CheckBox_tjd_export->isChecked());
}

void TFormZT_JK::PageControl1Change()
{
    const int page = PageControl1->currentIndex();
    const bool documents = ListsDocuments(page);
    // The condition and the parameters are chosen by the same flag because they must fit together:
    // the document pages bind only a, as 2, while the base pages bind a as 1 and b as 3.
    const QString where = documents ? QStringLiteral("length(UpDownFlag)>0 and IsType=:a") : QStringLiteral("IsType=:a or IsType=:b");
    const db::Params params = documents ? db::Params{{QStringLiteral("a"), QStringLiteral("2")}}
                                        : db::Params{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("3")}};
    Panel_Tables->list(PageCaptions.value(page), where, params);
}

void TFormZT_JK::BitBtn21Click()
{
    // Comes before tickedTables() is read, so that a tick still being edited in the list is
    // counted.
    Panel_Tables->saveEdit();
    ExchangeExport run;
    {
        ui::WaitCursor busy;
        run = ExportBaseData(FormDM->MainConnection, {Edit_File2->text().trimmed(), Panel_Tables->tickedTables(), CheckBox_tjd_export->isChecked(), ServerToday});
    }
    showExport(this, Memo2, run);
}

void TFormZT_JK::BitBtn31Click()
{
    // Cleared first because showExport leaves the box alone when the path was not checked; lines
    // of an earlier export would otherwise stay beside the new failure.
    Memo3->clear();
    Panel_Tables->saveEdit();
    ExchangeExport run;
    {
        ui::WaitCursor busy;
        // BL has no control on the page: it is read from section JK at each export, with 1 when
        // nothing is stored, and saveSettings does not write it.
        run = ExportBusinessData(FormDM->MainConnection,
                                 {Edit_File3->text().trimmed(), Panel_Tables->tickedTables(), DateTimePicker_rq31->date(), DateTimePicker_rq32->date(),
                                  CheckBox_wldw_export->isChecked(), DefaultIni->readFloat(Jk, QStringLiteral("BL"), 1)});
    }
    showExport(this, Memo3, run);
}

void TFormZT_JK::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not close on Escape as a QDialog does. Going through close() also runs
    // closeEvent, so the settings are stored this way too.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormZT_JK::closeEvent(QCloseEvent *event)
{
    // The pending edit in the list must be saved while SQL_TB is still open, so the dataset is
    // closed after it.
    saveSettings();
    Panel_Tables->saveEdit();
    SQL_TB.close();
    QWidget::closeEvent(event);
}
