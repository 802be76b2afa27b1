/*
 * Lists voucher batches beside the vouchers of the current batch, with the promotion rules in a
 * panel below. listBatches fills SQL_ZB; a change of its current row leads to showVouchers, which
 * restarts the paging, and showVoucherPage then fills SQL_MX and the total label. Adding, editing
 * and deleting end in a fresh listBatches, after which the cursor is placed again, since reopening
 * loses it. The rule panel stands apart from the lists: the constructor fills it once, and
 * closeEvent checks and writes it, so a refused or failed save keeps the window open.
 */
#include "members/forms/FormDJQ_Main.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/ExcelExport.h"
#include "core/Periods.h"
#include "core/PrintVariables.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "members/forms/FormDJQ_Add.h"
#include "members/forms/MemberListFooter.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString Caption = QStringLiteral("代金券管理");

// Up to 15 significant digits without trailing zeros: 100.0 gives "100" and 12.50 gives "12.5".
// Amounts within 15 digits parse back to the same double, so savePromotion finds an untouched
// panel equal to what was loaded.
QString amountText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

TFormDJQ_Main::TFormDJQ_Main(QWidget *owner)
    : QWidget(owner, Qt::Window), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection)
{
    // The name has to be set before the paging row is built, which takes objectName() as an
    // argument and would otherwise get an empty string.
    setObjectName(QStringLiteral("FormDJQ_Main"));
    setWindowTitle(Caption);
    // An accepted close deletes the window together with both datasets; a close that closeEvent
    // ignores leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    // Creates both grids, so it must run before they are put into the splitter and the voucher
    // layout; until then the pointers are null.
    setUpGrids();
    auto *batches = new QSplitter(Qt::Horizontal, this);
    batches->addWidget(DBGridEh1);
    auto *vouchers = new QWidget(batches);
    auto *voucherLayout = new QVBoxLayout(vouchers);
    voucherLayout->setContentsMargins(0, 0, 0, 0);
    voucherLayout->addWidget(DBGridEh2, 1);
    VoucherPages = new ListPagingRow(vouchers, objectName(), m_voucherPaging, [this](int page) { showVoucherPage(page); });
    voucherLayout->addWidget(VoucherPages);
    batches->addWidget(vouchers);
    batches->setStretchFactor(0, 3);
    batches->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createConditions());
    layout->addWidget(batches, 1);
    layout->addWidget(createRulePanel());
    resize(1100, 650);

    // If loading fails, m_promotionLoaded stays false and savePromotion returns at once, so the
    // blank panel can't overwrite the stored rules at close.
    const Result<VoucherPromotion> promotion = LoadVoucherPromotion(FormDM->MainConnection);
    if (promotion) {
        // Kept as the baseline against which savePromotion decides whether anything was changed.
        m_loadedPromotion = promotion.value();
        m_promotionLoaded = true;
        showPromotion(m_loadedPromotion);
    } else {
        ui::ShowError(this, QStringLiteral("读取代金券促销规则失败！"), promotion.message());
    }
}

QWidget *TFormDJQ_Main::createToolBar()
{
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbAdd = ui::ToolButton("tbAdd", QStringLiteral("新增[&A]"), this);
    tbEdit = ui::ToolButton("tbEdit", QStringLiteral("编辑[&E]"), this);
    tbDel = ui::ToolButton("tbDel", QStringLiteral("删除[&D]"), this);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbHZ, &QToolButton::clicked, this, &TFormDJQ_Main::listBatches);
    connect(tbAdd, &QToolButton::clicked, this, &TFormDJQ_Main::addBatch);
    connect(tbEdit, &QToolButton::clicked, this, &TFormDJQ_Main::editBatch);
    connect(tbDel, &QToolButton::clicked, this, &TFormDJQ_Main::deleteBatch);
    connect(tbDC, &QToolButton::clicked, this, &TFormDJQ_Main::exportBatches);
    connect(tbPrint, &QToolButton::clicked, this, &TFormDJQ_Main::printBatches);
    // Goes through closeEvent like the title bar's close button, so the rules are saved on this
    // path too.
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return ui::ToolBarRow(this, {tbHZ, tbAdd, tbEdit, tbDel, tbDC, tbPrint, tbExit});
}

QWidget *TFormDJQ_Main::createConditions()
{
    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", panel);
    // The period starts on 1 January of the server date's year: with 2024-05-17 as today, on
    // 2024-01-01.
    DateTimePicker1->setDate(QDate(ServerToday.year(), 1, 1));
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", panel);
    ComboBox_sd = new QComboBox(panel);
    ComboBox_sd->setObjectName(QStringLiteral("ComboBox_sd"));
    ConnectPeriodList(ComboBox_sd, DateTimePicker1, DateTimePicker2);
    rb_all = new QRadioButton(QStringLiteral("全部"), panel);
    rb_all->setObjectName(QStringLiteral("rb_all"));
    rb0 = new QRadioButton(QStringLiteral("未使用"), panel);
    rb0->setObjectName(QStringLiteral("rb0"));
    rb1 = new QRadioButton(QStringLiteral("已使用"), panel);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb_all->setChecked(true);
    lbTotal = new QLabel(panel);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    lbTotal->setMinimumWidth(260);
    row->addWidget(new QLabel(QStringLiteral("发行日期："), panel));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("至"), panel));
    row->addWidget(DateTimePicker2);
    row->addWidget(ComboBox_sd);
    row->addSpacing(20);
    row->addWidget(new QLabel(QStringLiteral("显示类型："), panel));
    for (QRadioButton *kind : {rb_all, rb0, rb1}) {
        row->addWidget(kind);
        // clicked comes from the user's choice alone, so setChecked above starts no query. toggled
        // would fire twice per change, for the button switched off and the one switched on.
        connect(kind, &QRadioButton::clicked, this, &TFormDJQ_Main::showVouchers);
    }
    row->addWidget(lbTotal);
    row->addStretch();
    return panel;
}

QWidget *TFormDJQ_Main::createRulePanel()
{
    auto *panel = new QGroupBox(QStringLiteral("代金券促销规则"), this);
    auto *grid = new QGridLayout(panel);
    // The two helpers give each control its object name and make the panel its parent, which then
    // frees it.
    const auto box = [&](const char *name, const QString &caption) {
        auto *check = new QCheckBox(caption, panel);
        check->setObjectName(QLatin1String(name));
        return check;
    };
    const auto amount = [&](const char *name) {
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(name));
        edit->setMaximumWidth(100);
        return edit;
    };
    cb_QY = box("cb_QY", QStringLiteral("启用代金券促销"));
    cb_DZ = box("cb_DZ", QStringLiteral("特价(不打折)商品除外"));
    cb_HY = box("cb_HY", QStringLiteral("仅适用于会员"));
    cb_JF = box("cb_JF", QStringLiteral("允许积分"));
    cb_BH = box("cb_BH", QStringLiteral("忽略代金券编号"));
    Edit_MZJE = amount("Edit_MZJE");
    Edit_DKJE = amount("Edit_DKJE");
    grid->addWidget(cb_QY, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("消费金额满："), panel), 0, 1);
    grid->addWidget(Edit_MZJE, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("抵扣金额："), panel), 0, 3);
    grid->addWidget(Edit_DKJE, 0, 4);
    grid->addWidget(cb_DZ, 1, 0);
    grid->addWidget(cb_HY, 1, 1);
    grid->addWidget(cb_JF, 1, 2);
    grid->addWidget(cb_BH, 1, 3);
    grid->setColumnStretch(5, 1);
    return panel;
}

void TFormDJQ_Main::setUpGrids()
{
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    for (const auto &[field, title] : {std::pair{"MC", "名称"}, {"RQ", "发行日期"}, {"SL", "发行数量"}, {"MZ", "面值"},
                                        {"PH", "批号"}, {"QH", "起始号码"}, {"ZH", "截止号码"}, {"QQ", "起始效期"},
                                        {"ZQ", "截止效期"}, {"CZY", "操作员"}, {"BZ", "备注"}})
        DBGridEh1->addColumn(QString::fromLatin1(field), QString::fromUtf8(title));
    DBGridEh1->setDataset(&SQL_ZB);
    DBGridEh2 = new grid::DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->addColumn(QStringLiteral("HM"), QStringLiteral("代金券编号"));
    DBGridEh2->addColumn(QStringLiteral("ID"), QStringLiteral("销售单编号"));
    DBGridEh2->setDataset(&SQL_MX);
    for (grid::DataGrid *grid : {DBGridEh1, DBGridEh2}) {
        grid->setReadOnly(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // Moving through the batches refreshes the voucher list by this signal, so code that only
    // moves the cursor of SQL_ZB needn't call showVouchers itself.
    connect(&SQL_ZB, &db::Dataset::currentChanged, this, &TFormDJQ_Main::showVouchers);
}

void TFormDJQ_Main::listBatches()
{
    const ui::WaitCursor wait;
    // The upper bound is the day after the chosen end date and is itself excluded, so times on the
    // last day still count: an end date of 2024-03-31 gives RQ<2024-04-01, which takes in
    // 2024-03-31 18:30.
    if (!SQL_ZB.open(QStringLiteral("select MC,RQ,SL,MZ,PH,QH,ZH,QQ,ZQ,CZY,BZ from DJQ_ZB where RQ>=:d1 and RQ<:d2 order by PH"),
                     {{QStringLiteral("d1"), DateTimePicker1->date()}, {QStringLiteral("d2"), DateTimePicker2->date().addDays(1)}}))
        ui::ShowError(this, QStringLiteral("查询失败！"), SQL_ZB.lastError());
    // Set again after every open, on the fields of the result just read; a name that isn't found
    // is skipped.
    for (const char *date : {"RQ", "QQ", "ZQ"})
        if (const int index = SQL_ZB.fieldIndex(QString::fromLatin1(date)); index >= 0)
            SQL_ZB.fieldInfo(index).displayFormat = QStringLiteral("yyyy-mm-dd");
    // Called directly as well, so that an empty result also clears the vouchers and the total of
    // the former batch.
    showVouchers();
}

// The entry to use whenever the batch or the kind changes. showVoucherPage keeps the paging
// cursor, which belongs to the former selection and would be carried over into the new one.
void TFormDJQ_Main::showVouchers()
{
    m_voucherPaging.cursor.reset(); // another batch or kind
    showVoucherPage(1);
}

void TFormDJQ_Main::showVoucherPage(int page)
{
    // Without a current batch the old vouchers and their total must go, or they would seem to
    // belong to a batch no longer listed.
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty()) {
        SQL_MX.close();
        lbTotal->clear();
        return;
    }
    m_voucherPaging.page = page;
    // An empty state stands for all vouchers; rb0 needs no test of its own, being what remains
    // when neither of the others is checked.
    const QString state = rb_all->isChecked() ? QString() : rb1->isChecked() ? VoucherUsed : VoucherFree;
    const Result<int> listed = LoadVoucherPage(SQL_MX, m_voucherPaging, SQL_ZB[QStringLiteral("PH")].asString(), state);
    if (!listed) {
        ui::ShowError(this, QStringLiteral("查询失败！"), listed.message());
        return;
    }
    // The total is worked out from the count the page load returned and the face value MZ of the
    // current batch, so both must come from the same row of SQL_ZB.
    lbTotal->setText(VoucherListSummary(listed.value(), SQL_ZB[QStringLiteral("MZ")].asFloat()));
    VoucherPages->showPageInfo();
}

// The list is read again even if the dialog was left without saving. It is ordered by PH, so
// last() lands on the highest batch code in the period.
void TFormDJQ_Main::addBatch()
{
    ExecAndFree(TFormDJQ_Add::CreateForBatch(this, nullptr));
    listBatches();
    SQL_ZB.last();
}

void TFormDJQ_Main::editBatch()
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return;
    // Read before the dialog opens, because the dialog works on SQL_ZB itself and may move to
    // other batches. The cursor thus returns to the batch the editing started from.
    const QString code = SQL_ZB[QStringLiteral("PH")].asString();
    ExecAndFree(TFormDJQ_Add::CreateForBatch(this, &SQL_ZB));
    listBatches();
    SQL_ZB.locate(QStringLiteral("PH"), {code});
}

void TFormDJQ_Main::deleteBatch()
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return;
    const QString code = SQL_ZB[QStringLiteral("PH")].asString();
    // Refuses a batch with used vouchers before the user is asked anything.
    const QVariant used = FormDM->MainConnection.scalar(QStringLiteral("select count(*) from DJQ_MX where PH=:PH and ZT=:used"),
                                                        {{QStringLiteral("PH"), code}, {QStringLiteral("used"), VoucherUsed}});
    if (used.toInt() > 0) {
        ui::ShowMsg(this, QStringLiteral("该代金券已有使用记录，不能删除！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除当前行吗?")))
        return;
    // The deletion checks again: a voucher taken since the question keeps the batch.
    if (const Outcome deleted = DeleteVoucherBatch(FormDM->MainConnection, code); !deleted) {
        ui::ShowMsg(this, deleted.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // Taken before the list is read again. With recNo 5 and 4 rows left, min gives 4, the new last
    // row; with recNo 2 it stays 2, where the following batch has moved up.
    const int recNo = SQL_ZB.recNo();
    listBatches();
    SQL_ZB.setRecNo(std::min(recNo, SQL_ZB.recordCount()));
}

void TFormDJQ_Main::exportBatches()
{
    if (SQL_ZB.isActive() && !SQL_ZB.isEmpty())
        ExportToExcel(SQL_ZB, windowTitle(), QStringLiteral("黑体"), 18, this);
}

void TFormDJQ_Main::printBatches()
{
    if (SQL_ZB.isActive() && !SQL_ZB.isEmpty())
        PrintGrid(windowTitle(), QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), QString(), 0, 1,
                  0, 9, SQL_ZB, this);
}

// The counterpart of shownPromotion; the two must cover the same fields. A rule missing there
// would keep its default value and be written as such by savePromotion.
void TFormDJQ_Main::showPromotion(const VoucherPromotion &promotion)
{
    cb_QY->setChecked(promotion.on);
    cb_DZ->setChecked(promotion.excludeNoDiscount);
    cb_HY->setChecked(promotion.membersOnly);
    cb_JF->setChecked(promotion.earnsPoints);
    cb_BH->setChecked(promotion.ignoreNumbers);
    Edit_MZJE->setText(amountText(promotion.threshold));
    Edit_DKJE->setText(amountText(promotion.deduction));
}

VoucherPromotion TFormDJQ_Main::shownPromotion() const
{
    VoucherPromotion promotion;
    promotion.on = cb_QY->isChecked();
    promotion.excludeNoDiscount = cb_DZ->isChecked();
    promotion.membersOnly = cb_HY->isChecked();
    promotion.earnsPoints = cb_JF->isChecked();
    promotion.ignoreNumbers = cb_BH->isChecked();
    promotion.threshold = Edit_MZJE->text().trimmed().toDouble();
    promotion.deduction = Edit_DKJE->text().trimmed().toDouble();
    return promotion;
}

// The rules as shown, when changed: checked, then written; false keeps the window open.
bool TFormDJQ_Main::savePromotion()
{
    if (!m_promotionLoaded)
        return true;
    double threshold = 0, deduction = 0;
    // An empty box passes and leaves its value at 0. The second box is checked only if the first
    // one passed, so the user deals with one at a time.
    const auto amount = [this](QLineEdit *edit, const QString &label, double &value) {
        const QString text = edit->text().trimmed();
        return text.isEmpty() || TryParseDecimal(this, text, label, value);
    };
    if (!amount(Edit_MZJE, QStringLiteral("消费金额满"), threshold) || !amount(Edit_DKJE, QStringLiteral("抵扣金额"), deduction))
        return false;
    const VoucherPromotion promotion = shownPromotion();
    // Compared before the zero test below, so unchanged rules never hold up closing, whatever
    // amounts they were stored with.
    if (promotion == m_loadedPromotion)
        return true;
    // RequireNonZero returns true when it refuses, the opposite sense of TryParseDecimal. With the
    // promotion on, 100 and an empty deduction keep the window open; with it off, the same amounts
    // are saved.
    if (promotion.on
        && (RequireNonZero(this, QStringLiteral("消费金额满"), threshold) || RequireNonZero(this, QStringLiteral("抵扣金额"), deduction)))
        return false;
    if (const Outcome saved = SaveVoucherPromotion(FormDM->MainConnection, promotion); !saved) {
        ui::ShowError(this, QStringLiteral("保存代金券促销规则失败！"), saved.message());
        return false;
    }
    // The baseline and the program-wide VoucherEarnsPoints follow only after a successful write,
    // so neither gets ahead of the stored rules.
    m_loadedPromotion = promotion;
    VoucherEarnsPoints = promotion.earnsPoints;
    return true;
}

void TFormDJQ_Main::closeEvent(QCloseEvent *event)
{
    // The save comes first because it can still stop the close; the page size is stored once the
    // window is certain to go.
    if (!savePromotion()) {
        event->ignore();
        return;
    }
    VoucherPages->storePageSize();
    QWidget::closeEvent(event);
}

void TFormDJQ_Main::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget doesn't react to Esc as a QDialog does. close() takes the way through
    // closeEvent, so Esc saves the rules and doesn't discard them.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
