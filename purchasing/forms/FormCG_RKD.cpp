#include "purchasing/forms/FormCG_RKD.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString NotProvided = QStringLiteral("该功能尚未提供。");

QToolButton *toolButton(QWidget *parent, QHBoxLayout *bar, const QString &name, const QString &caption)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    bar->addWidget(button);
    return button;
}

QLineEdit *box(QWidget *parent, const QString &name, bool readOnly = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

QString money(const db::Field &field)
{
    return field.isNull() ? QString() : QString::number(field.asFloat(), 'f', 2);
}

} // namespace

TFormCG_RKD::TFormCG_RKD(QWidget *owner, const PurchaseKind &kind)
    : QWidget(owner), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection), SQL_JS(&FormDM->MainConnection),
      m_kind(kind)
{
    setObjectName(kind.code == QLatin1String("RKD") ? QStringLiteral("FormCG_RKD") : QStringLiteral("FormCG_THD"));
    setWindowTitle(kind.caption);
    buildControls();
    DateTimePicker_RQ->setDate(ServerToday.isValid() ? ServerToday : QDate::currentDate());
    ShowApprovalState();
}

TFormCG_RKD::~TFormCG_RKD()
{
    // The boxes outlive the datasets: a focus change while the children go must not reach them.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->disconnect(this);
}

void TFormCG_RKD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("单号："), this));
    Edit_ID = box(this, QStringLiteral("Edit_ID"));
    Edit_ID->setMaxLength(16);
    bar->addWidget(Edit_ID);
    bar->addWidget(new QLabel(QStringLiteral("日期："), this));
    DateTimePicker_RQ = new QDateEdit(this);
    DateTimePicker_RQ->setObjectName(QStringLiteral("DateTimePicker_RQ"));
    DateTimePicker_RQ->setCalendarPopup(true);
    bar->addWidget(DateTimePicker_RQ);
    tbSave = toolButton(this, bar, QStringLiteral("tbSave"), QStringLiteral("保存[&S]"));
    tbADD = toolButton(this, bar, QStringLiteral("tbADD"), QStringLiteral("新增[&A]"));
    tbDelete = toolButton(this, bar, QStringLiteral("tbDelete"), QStringLiteral("删除[&D]"));
    tbExit = toolButton(this, bar, QStringLiteral("tbExit"), QStringLiteral("退出[&E]"));
    layout->addLayout(bar);

    auto *headerForm = new QFormLayout;
    auto *supplier = new QHBoxLayout;
    DBEdit_DW = box(this, QStringLiteral("DBEdit_DW"));
    DBEdit_DWMC = box(this, QStringLiteral("DBEdit_DWMC"), true);
    supplier->addWidget(DBEdit_DW);
    supplier->addWidget(DBEdit_DWMC);
    headerForm->addRow(QStringLiteral("供货商："), supplier);
    layout->addLayout(headerForm);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(&SQL_MX);
    layout->addWidget(DBGridEh1, 1);

    auto *codebar = new QHBoxLayout;
    codebar->addWidget(new QLabel(QStringLiteral("商品条码："), this));
    Edit_Codebar = box(this, QStringLiteral("Edit_Codebar"));
    codebar->addWidget(Edit_Codebar);
    CheckBox_AddUp = new QCheckBox(QStringLiteral("相同商品自动累加"), this);
    CheckBox_AddUp->setObjectName(QStringLiteral("CheckBox_AddUp"));
    codebar->addWidget(CheckBox_AddUp);
    layout->addLayout(codebar);

    auto *footer = new QHBoxLayout;
    const bool receipt = m_kind.code == QLatin1String("RKD");
    for (auto [edit, name, caption, readOnly] :
         {std::tuple{&DBEdit_HJ, "DBEdit_HJ", "总 合 计：", true}, std::tuple{&DBEdit_TJ, "DBEdit_TJ", "调减：", false},
          std::tuple{&DBEdit_YF, "DBEdit_YF", receipt ? "应付：" : "应收：", true},
          std::tuple{&DBEdit_XF, "DBEdit_XF", receipt ? "本次现付：" : "本次现收：", false}}) {
        footer->addWidget(new QLabel(QString::fromUtf8(caption), this));
        *edit = box(this, QString::fromLatin1(name), readOnly);
        footer->addWidget(*edit);
    }
    btOK = new QPushButton(QStringLiteral("审核通过(&T)"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btNotOK = new QPushButton(QStringLiteral("取消审核(&Q)"), this);
    btNotOK->setObjectName(QStringLiteral("btNotOK"));
    footer->addWidget(btOK);
    footer->addWidget(btNotOK);
    layout->addLayout(footer);

    connect(Edit_ID, &QLineEdit::textChanged, this, &TFormCG_RKD::Edit_IDChange);
    connect(Edit_ID, &QLineEdit::editingFinished, this, &TFormCG_RKD::Edit_IDExit);
    connect(tbADD, &QToolButton::clicked, this, &TFormCG_RKD::tbADDClick);
    connect(tbSave, &QToolButton::clicked, this, [this] { SaveDocument(false); });
    connect(tbDelete, &QToolButton::clicked, this, &TFormCG_RKD::tbDeleteClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(btOK, &QPushButton::clicked, this, &TFormCG_RKD::btOKClick);
    connect(btNotOK, &QPushButton::clicked, this, &TFormCG_RKD::btNotOKClick);
    connect(Edit_Codebar, &QLineEdit::returnPressed, this, &TFormCG_RKD::Edit_CodebarKeyPress);
    connect(DBEdit_DW, &QLineEdit::editingFinished, this, [this] {
        if (DBEdit_DW->isModified())
            SupplierTyped(DBEdit_DW->text().trimmed());
        DBEdit_DW->setModified(false);
    });
    for (auto [edit, field] : {std::pair{DBEdit_TJ, "TJE"}, std::pair{DBEdit_XF, "XJS"}}) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field = QString::fromLatin1(field)] {
            if (!headerOpen() || approved())
                return;
            SQL_ZB.edit();
            SQL_ZB[field].setValue(edit->text().toDouble());
            ApplySettlementAmounts(SQL_ZB);
            if (field == QLatin1String("XJS") && !BuildSettlementLines(FormDM->MainConnection, SQL_ZB, SQL_JS))
                ui::ShowMsg(this, FormDM->MainConnection.lastError());
            showHeader();
        });
    }
}

void TFormCG_RKD::Edit_IDChange()
{
    SQL_ZB.close();
    SQL_MX.close();
    SQL_JS.close();
    m_idChanged = true;
    showHeader();
    ShowApprovalState();
}

void TFormCG_RKD::Edit_IDExit()
{
    if (!m_idChanged)
        return;
    m_idChanged = false;
    const QString id = Edit_ID->text().trimmed();
    if (id.isEmpty() || DocRightDenied(m_kind.code, QStringLiteral("See")))
        return;
    openDocument(id);
    if (!headerOpen())
        return;
    if (SQL_ZB.rowState() == db::RowState::Inserted) {
        ShowApprovalState();
        return;
    }
    m_isNew = false;
    DateTimePicker_RQ->setDate(SQL_ZB[QStringLiteral("RQ")].asDate());
    DBEdit_DW->setText(SQL_ZB[QStringLiteral("DWBM")].asString());
    showHeader();
    ShowApprovalState();
}

void TFormCG_RKD::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    if (!SQL_ZB.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params)
        || !SQL_MX.open(QStringLiteral("select * from ") + m_kind.lineTable() + QStringLiteral(" where ID=:ID order by XH"), params)
        || !SQL_JS.open(QStringLiteral("select * from ") + m_kind.settlementTable() + QStringLiteral(" where ID=:ID order by XH"), params)) {
        ui::ShowMsg(this, SQL_ZB.lastError() + SQL_MX.lastError() + SQL_JS.lastError());
        return;
    }
    if (!SQL_ZB.isEmpty()) {
        if (SQL_ZB[QStringLiteral("ZDR")].asString() != CurrentOperatorName && OtherRightDenied(this, QStringLiteral("SEE_ALL_DJ"))) {
            SQL_ZB.close();
            Edit_ID->clear();
        }
        return;
    }
    if (DocRightDenied(m_kind.code, QStringLiteral("Add"))) {
        SQL_ZB.close();
        Edit_ID->clear();
        return;
    }
    startNewDocument(id);
}

void TFormCG_RKD::startNewDocument(const QString &id)
{
    m_isNew = true;
    SQL_ZB.append();
    SQL_ZB[QStringLiteral("ID")].setValue(id);
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("ZDZK")].setValue(100);
    SQL_ZB[QStringLiteral("JSFSBM")].setValue(DefaultSettlement);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    if (m_kind.code == QLatin1String("RKD") && !DefaultSupplier.isEmpty()) {
        if (const Result<SupplierRow> row = DefaultSupplierRow(FormDM->MainConnection, DefaultSupplier))
            applySupplier(row.value());
    }
    SQL_ZB.post();
    if (!BuildSettlementLines(FormDM->MainConnection, SQL_ZB, SQL_JS))
        ui::ShowMsg(this, FormDM->MainConnection.lastError());
    SQL_MX.append();
    SQL_MX[QStringLiteral("XH")].setValue(1);
    SQL_MX.post();
    DateTimePicker_RQ->setDate(ServerToday.isValid() ? ServerToday : QDate::currentDate());
    showHeader();
}

void TFormCG_RKD::applySupplier(const SupplierRow &row)
{
    ApplySupplier(SQL_ZB, m_kind, row);
    DBEdit_DW->setText(row.code);
    showHeader();
}

void TFormCG_RKD::SupplierTyped(const QString &text)
{
    if (!headerOpen() || text.isEmpty())
        return;
    const QList<SupplierRow> rows = MatchSuppliers(FormDM->MainConnection, text);
    if (rows.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的供货商！"), ui::DefaultCaption, ui::IconWarning);
        DBEdit_DW->setFocus();
    }
    applySupplier(rows.value(0));
}

void TFormCG_RKD::tbADDClick()
{
    const QString id = NextDocNumber(m_kind.code, {m_kind.headerTable()});
    if (id.isEmpty())
        return;
    Edit_ID->setText(id);
    Edit_IDExit();
}

void TFormCG_RKD::Edit_CodebarKeyPress()
{
    const QString text = Edit_Codebar->text().trimmed();
    if (!headerOpen() || approved() || text.isEmpty())
        return;
    if (RequireField(this, SQL_ZB[QStringLiteral("DWBM")].asString(), QStringLiteral("供货商")))
        return;
    const WarehouseChoice warehouse = DefaultWarehouse(StockDeptOf(SQL_ZB[QStringLiteral("BMBM")].asString()));
    if (!PutGoodsOnLine(FormDM->MainConnection, SQL_MX, text, CheckBox_AddUp->isChecked(), warehouse.code, warehouse.name,
                        SQL_ZB[QStringLiteral("ZDZK")].isNull() ? 100 : SQL_ZB[QStringLiteral("ZDZK")].asFloat()))
        ui::ShowMsg(this, QStringLiteral("无符合条件的商品！"), ui::DefaultCaption, ui::IconWarning);
    Edit_Codebar->clear();
    refreshTotals();
}

void TFormCG_RKD::refreshTotals()
{
    if (const Outcome totals = RecalcTotals(SQL_ZB, SQL_MX); !totals)
        ui::ShowMsg(this, totals.message(), ui::DefaultCaption, ui::IconWarning);
    showHeader();
}

void TFormCG_RKD::showHeader()
{
    const bool open = headerOpen();
    DBEdit_DWMC->setText(open ? SQL_ZB[QStringLiteral("DWMC")].asString() : QString());
    DBEdit_HJ->setText(open ? money(SQL_ZB[QStringLiteral("ZHJ")]) : QString());
    DBEdit_TJ->setText(open ? money(SQL_ZB[QStringLiteral("TJE")]) : QString());
    DBEdit_YF->setText(open ? money(SQL_ZB[QStringLiteral("YJS")]) : QString());
    DBEdit_XF->setText(open ? money(SQL_ZB[QStringLiteral("XJS")]) : QString());
}

bool TFormCG_RKD::approved()
{
    return headerOpen() && SQL_ZB[QStringLiteral("SH")].asString() == QLatin1String("T");
}

void TFormCG_RKD::ShowApprovalState()
{
    const bool locked = approved();
    btOK->setEnabled(headerOpen() && !locked);
    btNotOK->setEnabled(locked);
    for (QWidget *control : std::initializer_list<QWidget *>{DateTimePicker_RQ, DBEdit_DW, DBEdit_TJ, DBEdit_XF, Edit_Codebar})
        control->setEnabled(!locked);
}

bool TFormCG_RKD::SaveDocument(bool silent)
{
    if (!headerOpen())
        return false;
    SQL_ZB.edit();
    SQL_ZB[QStringLiteral("RQ")].setValue(DateTimePicker_RQ->date().startOfDay());
    const int term = SQL_ZB[m_kind.termField].asInteger();
    SQL_ZB[m_kind.dueField].setValue(PaymentDueDate(DateTimePicker_RQ->date(), term).startOfDay());
    SQL_ZB.post();
    if (RequireField(this, SQL_ZB[QStringLiteral("DWBM")].asString(), QStringLiteral("供货商"))) {
        DBEdit_DW->setFocus();
        return false;
    }
    if (const Outcome checked = CheckLines(m_kind, SQL_ZB, SQL_MX); !checked) {
        ui::ShowMsg(this, checked.message(), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    if (const Outcome totals = RecalcTotals(SQL_ZB, SQL_MX); !totals) {
        ui::ShowError(this, QStringLiteral("保存失败！"), totals.message());
        return false;
    }
    const QString proposed = Edit_ID->text().trimmed();
    const Result<QString> saved = ::SaveDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, SQL_JS, m_isNew);
    if (!saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    m_isNew = false;
    if (saved.value() != proposed) {
        const QSignalBlocker blocker(Edit_ID);
        Edit_ID->setText(saved.value());
        ui::ShowMsg(this, DocNumberChangedText(proposed, saved.value()));
    }
    if (!silent)
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}

void TFormCG_RKD::tbDeleteClick()
{
    if (!headerOpen() || DocRightDenied(m_kind.code, QStringLiteral("Delete")))
        return;
    if (approved()) {
        ui::ShowMsg(this, QStringLiteral("该单已审核通过，不能删除！"));
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除该单吗?")))
        return;
    if (const Outcome deleted = DeleteDocument(FormDM->MainConnection, m_kind, SQL_ZB[QStringLiteral("ID")].asString()); !deleted) {
        ui::ShowError(this, QStringLiteral("删除失败！"), deleted.message());
        return;
    }
    Edit_ID->clear();
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}

void TFormCG_RKD::btOKClick()
{
    if (!headerOpen() || DocRightDenied(m_kind.code, QStringLiteral("OK")))
        return;
    if (!FindPostingHook(m_kind.code)) {
        ui::ShowMsg(this, NotProvided);
        return;
    }
    if (SaveDocument(true))
        runPosting(true);
}

void TFormCG_RKD::runPosting(bool approving)
{
    const PostingHook hook = FindPostingHook(m_kind.code);
    if (!hook) {
        ui::ShowMsg(this, NotProvided);
        return;
    }
    const QString action = approving ? ApproveAction : ReverseAction;
    if (const Outcome posted = PostDocument(FormDM->MainConnection, m_kind, SQL_ZB, approving, hook); !posted)
        ui::ShowError(this, action + QStringLiteral("失败！"), posted.message());
    else
        ui::ShowMsg(this, action + QStringLiteral("成功！"));
    ShowApprovalState();
}

void TFormCG_RKD::btNotOKClick()
{
    if (!headerOpen() || DocRightDenied(m_kind.code, QStringLiteral("Not OK")))
        return;
    if (WarnIf(this, !SQL_ZB[QStringLiteral("PZH")].asString().isEmpty(), QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"))
        || WarnIf(this, SQL_ZB[QStringLiteral("EJS")].asFloat() != SQL_ZB[QStringLiteral("XJS")].asFloat(),
                  QStringLiteral("该单已有其它相关结算记录，不能取消审核！")))
        return;
    runPosting(false);
}
