/*
 * Builds the controls that stock document windows share and carries one document from loading
 * through saving to approval or deletion. The header and line datasets come in from outside, while
 * the kind supplies the table names and the switches that decide which parts apply. The build
 * methods must run before the methods that show or fill boxes, because those use the widgets made
 * there. fillPlaceLists derives the stock department from the header and keeps it in m_stockDept,
 * which postDocument later passes on. Saving, deleting and approving go through DocumentFrame or
 * its hooks, with the database work done by the stock document functions.
 */
#include "inventory/forms/StockDocumentFrame.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/forms/DocumentControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace document_form;

// Kind, header and lines are kept as references, so they must outlive the frame. A kind with an
// empty printTitle prints under its caption.
StockDocumentFrame::StockDocumentFrame(QWidget *window, const StockDocKind &kind, db::Dataset &header, db::Dataset &lines)
    : DocumentFrame(window, kind.code, kind.printTitle.isEmpty() ? kind.caption : kind.printTitle, header, lines), m_kind(kind), m_window(window), m_header(header),
      m_lines(lines)
{
}

QHBoxLayout *StockDocumentFrame::buildTextNumberBar()
{
    QHBoxLayout *bar = BuildNumberBar();
    // The width is measured in the box's own font, 18 times the advance of "0", so it follows the
    // font instead of being a fixed pixel count.
    Edit_ID->setMinimumWidth(Edit_ID->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18);
    for (QToolButton *button : {tbSave, tbADD, tbDelete, tbDC, tbPrint, tbExit})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

QHBoxLayout *StockDocumentFrame::buildLineStrip(const std::function<void()> &append, bool withLayout)
{
    auto *strip = new QHBoxLayout;
    // Caption and action pairs in display order: four buttons without append, six with it. The
    // minus button goes through RunHotKey so that it takes the same path as the key.
    std::vector<std::pair<const char *, std::function<void()>>> moves = {
        {"|<", [this] { m_lines.first(); }}, {"<", [this] { m_lines.prior(); }},
        {">", [this] { m_lines.next(); }},   {">|", [this] { m_lines.last(); }},
    };
    if (append) {
        moves.emplace_back("+", append);
        moves.emplace_back("-", [this] { RunHotKey(801); });
    }
    for (const auto &[caption, move] : moves) {
        QToolButton *button = ui::ToolButton("", QLatin1String(caption), m_window);
        // m_window is the connection's context, so the connection ends with the window. The
        // actions capture the frame itself, which must therefore live as long as the buttons can
        // be clicked.
        QObject::connect(button, &QToolButton::clicked, m_window, move);
        strip->addWidget(button);
    }
    if (withLayout) {
        tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), m_window);
        strip->addWidget(tbSZBL);
    }
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), m_window);
    strip->addWidget(tbHotKey);
    strip->addStretch();
    return strip;
}

QWidget *StockDocumentFrame::buildHeaderBoxes(QComboBox **warehouse, bool wideLabels, QGridLayout *&grid, int remarkRow)
{
    auto *panel = new QWidget(m_window);
    grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    DBLookupComboboxEh_BM = comboBox(m_window, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(m_window, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    int column = 0;
    // Each call takes two columns, label then box, and moves the shared counter on. With a
    // warehouse the boxes land in columns 1, 3 and 5; without one the handler box moves up to
    // column 3.
    const auto add = [&](const QString &wide, const QString &narrow, QWidget *box) {
        grid->addWidget(new QLabel(wideLabels ? wide : narrow, m_window), 0, column++);
        grid->addWidget(box, 0, column++);
    };
    add(QStringLiteral("部    门："), QStringLiteral("部  门："), DBLookupComboboxEh_BM);
    // A null warehouse pointer leaves m_warehouseBox null as well, and fillPlaceLists and
    // showHeader test that to skip the warehouse.
    if (warehouse) {
        *warehouse = m_warehouseBox = comboBox(m_window, QStringLiteral("DBLookupComboboxEh_CK"), LockedTag);
        add(QStringLiteral("仓    库："), QStringLiteral("仓  库："), *warehouse);
    }
    add(QStringLiteral("经 办 人："), QStringLiteral("经办人："), DBLookupComboboxEh_JBR);
    DBMemo_BZ = remarkBox(m_window);
    DBMemo_BZ->setToolTip(QStringLiteral("Ctrl+Enter 换行"));
    grid->addWidget(new QLabel(QStringLiteral("备注："), m_window), remarkRow, 0);
    // Starting at column 1 and spanning five, the remark reaches column 5, the end of the three
    // label and box pairs.
    grid->addWidget(DBMemo_BZ, remarkRow, 1, 1, 5);
    return panel;
}

QWidget *StockDocumentFrame::buildApprovalFooter()
{
    auto *panel = new QWidget(m_window);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBEdit_ZDR = box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = box(panel, QStringLiteral("DBEdit_SHR"), true);
    row->addWidget(new QLabel(QStringLiteral("制 单 人："), panel));
    row->addWidget(DBEdit_ZDR);
    row->addWidget(new QLabel(QStringLiteral("审核人："), panel));
    row->addWidget(DBEdit_SHR);
    btOK = ui::PushButton("btOK", QStringLiteral("审核通过(&T)"), panel);
    btNotOK = ui::PushButton("btNotOK", QStringLiteral("取消审核(&Q)"), panel);
    btDYPZ = ui::PushButton("btDYPZ", QStringLiteral("调阅凭证(&L)"), panel);
    // The voucher button is made for every kind and merely hidden where there are no vouchers, so
    // btDYPZ can be used without a null test.
    btDYPZ->setVisible(m_kind.vouchered);
    for (QPushButton *button : {btOK, btNotOK, btDYPZ})
        row->addWidget(button);
    row->addStretch();
    return panel;
}

// All values are set before the single post, so the new header is posted with its maker and state
// together. SH "F" marks it as not approved.
void StockDocumentFrame::startNewHeader(bool operatorPlace)
{
    m_header[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    m_header[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    if (operatorPlace) {
        m_header[QStringLiteral("BMBM")].setValue(CurrentOperatorDept);
        m_header[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    }
    m_header.post();
}

// The warehouse list follows the stock department, but the employee list follows the header's own
// department. warehouses may be null only when the window has no warehouse box. showHeader comes
// last so that the codes are shown against the refilled lists.
void StockDocumentFrame::fillPlaceLists(db::Dataset &employees, db::Dataset *warehouses)
{
    const QString dept = documentOpen() ? m_header[QStringLiteral("BMBM")].asString() : QString();
    // An empty department skips the lookup and clears m_stockDept, so no value from the previous
    // document stays behind.
    m_stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    if (m_warehouseBox) {
        (void)FillWarehouseList(*warehouses, m_stockDept, false);
        fillCombo(m_warehouseBox, *warehouses);
    }
    (void)FillEmployeeList(employees, dept, false);
    fillCombo(DBLookupComboboxEh_JBR, employees);
    showHeader();
}

void StockDocumentFrame::showHeader()
{
    const bool open = documentOpen();
    // Without an open document every text is empty, which clears the boxes instead of reading
    // fields of a closed dataset.
    const auto text = [&](const char *field) { return open ? m_header[QLatin1String(field)].asString() : QString(); };
    // An edit that the window did not create is null and is skipped, such as DBEdit_DWMC where
    // there is no partner.
    for (auto [edit, field] : {std::pair{DBEdit_ZDR, "ZDR"}, std::pair{DBEdit_SHR, "SHR"}, std::pair{DBEdit_DWMC, "DWMC"}}) {
        if (edit)
            edit->setText(text(field));
    }
    ShowHeaderBoxes();
    if (m_warehouseBox)
        showCode(m_warehouseBox, text("CKBM"));
}

// MissingHeaderField returns the label of a missing value, or an empty string when nothing is
// missing. RequireField is then given an empty value so that it reports that label.
bool StockDocumentFrame::headerFilled()
{
    const QString missing = MissingHeaderField(m_kind, m_header);
    if (missing.isEmpty())
        return true;
    (void)RequireField(m_window, QString(), missing);
    // The label picks the box: "仓库" leads to the warehouse box, and a label matching none of the
    // three leads to the handler box. The box is used without a null test, so a window must have
    // made the boxes its kind can ask for.
    QWidget *box = missing == QLatin1String("往来单位") ? static_cast<QWidget *>(DBEdit_DW)
        : missing == QLatin1String("部门")               ? DBLookupComboboxEh_BM
        : missing == QLatin1String("仓库")               ? m_warehouseBox
                                                         : DBLookupComboboxEh_JBR;
    box->setFocus();
    return false;
}

bool StockDocumentFrame::storeStockDocument(bool silent)
{
    // The lambda reads m_isNew when StoreDocument runs it, not when it is passed in.
    return StoreDocument([this] { return SaveStockDocument(FormDM->MainConnection, m_kind, m_header, m_lines, m_isNew); }, silent);
}

void StockDocumentFrame::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    // The lines are opened only if the header opened, and are sorted by XH to keep their order.
    // Table names come from the kind, while the number is bound as a parameter.
    if (!m_header.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params)
        || !m_lines.open(QStringLiteral("select * from ") + m_kind.lineTable() + QStringLiteral(" where ID=:ID order by XH"), params)) {
        ui::ShowMsg(m_window, m_header.lastError() + m_lines.lastError());
        return;
    }
    // An empty number never starts a header; a number without a stored row does.
    if (!id.isEmpty() && m_header.isEmpty())
        (void)AppendNewHeader(id);
}

void StockDocumentFrame::tbDeleteClick()
{
    DeleteAsked(approved(), [this](const QString &id) { return DeleteStockDocument(FormDM->MainConnection, m_kind, id); });
}

bool StockDocumentFrame::reversalRefused()
{
    // Kinds without vouchers stop at the first test, so PZH is not read for them. For the others a
    // filled PZH gives the warning and refuses the reversal.
    return m_kind.vouchered
        && WarnIf(m_window, !m_header[QStringLiteral("PZH")].asString().isEmpty(), QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
}

// Uses m_stockDept as fillPlaceLists last left it, so that method must have run since the
// department last changed.
Outcome StockDocumentFrame::postDocument(bool approving)
{
    return PostStockDocument(FormDM->MainConnection, m_kind, m_header, m_lines, m_stockDept, approving);
}
