/*
 * Lets the operator type opening partner balances line by line and turns typed codes into partner,
 * department and handler data. Once the lines have fields, hookLineFields attaches the handlers: a
 * typed code is looked up first, and a picker or a message follows when nothing matches, while the
 * cell buttons go straight to the pickers. Typed-text handlers write into the line being edited;
 * the button paths call edit and post themselves. Approval saves first, checks the stored lines
 * for duplicates and then posts, which calls back into ApplyEffects.
 */
#include "settlement/forms/FormQC_WLD.h"

#include "core/EntryChecks.h"
#include "core/Lookups.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "settlement/OpeningBalances.h"
#include "settlement/forms/DocumentNumberList.h"

#include <QDateEdit>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>

namespace {

const QString Dwbm = QStringLiteral("DWBM"), Bmbm = QStringLiteral("BMBM"), Jbrmc = QStringLiteral("JBRMC"),
              Kxlx = QStringLiteral("KXLX");

struct LineColumn {
    const char *field;
    const char *caption;
    bool typed;
    grid::CellKind kind = grid::CellKind::Text;
};

// The grid's columns in their order; the partner, department and handler columns have the pickers.
const QList<LineColumn> &lineColumns()
{
    using K = grid::CellKind;
    static const QList<LineColumn> columns{
        {"XH", "序号", false},          {"DJLX", "单据类型", false},        {"DJID", "单据编号", false},
        {"DJRQ", "单据日期", false},    {"DWBM", "往来单位编码", true, K::Button}, {"DWMC", "往来单位名称", false},
        {"KXLX", "款项类型", true, K::DropDown}, {"YJS", "应结算金额", true}, {"EJS", "已结算金额", true},
        {"WJS", "未结算金额", true},    {"JSQZ", "结算期至", true},         {"BMBM", "部门编码", true, K::Button},
        {"BMMC", "部门名称", false},    {"JBRMC", "经办人", true, K::Button}, {"BZ", "备注", true},
    };
    return columns;
}

const QString &notesText()
{
    static const QString text = QStringLiteral(
        "当[款项类型]为[累计消费]时,[应结算金额]、[已结算金额]及[结算期至]没有意义,[未结算金额]表示[累计消费]。\n"
        "当[款项类型]为[会员充值]时,[应结算金额]表示[累计充值]、[已结算金额]表示[累计消费],[未结算金额]表示[当前余额],[结算期至]没有意义。\n"
        "当[款项类型]为[会员积分]时,[应结算金额]表示[累计积分]、[已结算金额]表示[兑现积分],[未结算金额]表示[剩余积分],[结算期至]没有意义。");
    return text;
}

// operatorLines switches on the insert button and InsertLine; totalsLabelField puts the 合 计 footer
// label under the partner code.
SettlementFrameOptions openingFrame()
{
    SettlementFrameOptions options = OpeningDocumentFrame();
    options.operatorLines = true;
    options.totalsLabelField = Dwbm;
    return options;
}

// Takes the server's day when it is known, so line dates do not depend on the workstation's clock;
// that clock is the fallback.
QDate businessDate()
{
    return ServerToday.isValid() ? ServerToday : QDate::currentDate();
}

} // namespace

TFormQC_WLD::TFormQC_WLD(QWidget *owner) : SettlementDocWindow(owner, OpeningBalancesDocumentKind(), openingFrame())
{
    setObjectName(QStringLiteral("FormQC_WLD"));
    setWindowTitle(QStringLiteral("期初往来余额单"));
    Label_Notes = new QLabel(notesText(), this);
    Label_Notes->setObjectName(QStringLiteral("Label_Notes"));
    Label_Notes->setWordWrap(true);
    addKindWidget(Label_Notes);
    tbRefresh->hide(); // the operator's lines are not listed from elsewhere
    declareColumns();
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        const QString field = DBGridEh1->fieldName(column);
        if (field == Dwbm)
            btTSClick();
        else if (field == Bmbm)
            ChooseLineDepartment();
        else if (field == Jbrmc)
            ChooseLineHandler();
    });
    ComboBox1 = numberList()->box();
    ShowNumberList();
}

// Builds the columns itself instead of through AddLineColumn, which sets neither the cell kind nor
// the pick list that KXLX needs.
void TFormQC_WLD::declareColumns()
{
    QStringList kinds;
    for (const OpeningBalanceKind &kind : OpeningBalanceKinds())
        kinds << kind.name;
    for (const LineColumn &line : lineColumns()) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(line.field);
        column.title = QString::fromUtf8(line.caption);
        column.readOnly = !line.typed;
        column.kind = line.kind;
        if (line.kind == grid::CellKind::DropDown)
            column.pickList = kinds;
        if (line.typed)
            column.titleColor = grid::DataGrid::editableTitleColor();
        DBGridEh1->addColumn(column);
    }
}

// The lines' labels, formats and typed-text handlers, once they have their fields; reopening
// keeps them.
void TFormQC_WLD::hookLineFields()
{
    db::Dataset &lines = document.lines;
    // The field indexes below are used untested, so the method leaves while the lines are closed
    // or lack their fields, as after Edit_IDChange has closed the document.
    if (!lines.isActive() || !lines.hasField(Dwbm))
        return;
    for (const LineColumn &line : lineColumns())
        lines.fieldInfo(lines.fieldIndex(QLatin1String(line.field))).displayLabel = QString::fromUtf8(line.caption);
    for (const char *amount : {"YJS", "EJS", "WJS"})
        lines.fieldInfo(lines.fieldIndex(QLatin1String(amount))).displayFormat = QStringLiteral("0.00");
    lines.fieldInfo(lines.fieldIndex(Dwbm)).onSetText = [this](db::Field &field, const QString &text) { partnerTyped(field, text); };
    lines.fieldInfo(lines.fieldIndex(Bmbm)).onSetText = [this](db::Field &field, const QString &text) { departmentTyped(field, text); };
    lines.fieldInfo(lines.fieldIndex(Jbrmc)).onSetText = [this](db::Field &field, const QString &text) { handlerTyped(field, text); };
    // A change of kind renews the due date. This also happens when putLinePartner sets the kind,
    // not just when the operator picks it.
    lines.fieldInfo(lines.fieldIndex(Kxlx)).onChange = [this](db::Field &kind) {
        document.lines[QStringLiteral("JSQZ")].setValue(OpeningDueDate(kind.asString(), businessDate()));
    };
    // The open amount follows the other two: 1000.00 due and 250.50 settled give 749.50. WJS has
    // no such hook itself, so a typed WJS stays until YJS or EJS changes.
    const auto openAmount = [this](db::Field &) {
        db::Dataset &changed = document.lines;
        changed[QStringLiteral("WJS")].setValue(RoundStored(changed[QStringLiteral("YJS")].asFloat() - changed[QStringLiteral("EJS")].asFloat()));
    };
    for (const char *amount : {"YJS", "EJS"})
        lines.fieldInfo(lines.fieldIndex(QLatin1String(amount))).onChange = openAmount;
}

void TFormQC_WLD::ShowKindApprovalState(bool)
{
    hookLineFields();
}

void TFormQC_WLD::NewDocumentStarted()
{
    InsertLine();
}

// InsertLine calls this between appending the line and posting it, so the fields can be set
// without edit or post here. DJID takes the number of this document itself.
void TFormQC_WLD::LineAdded()
{
    db::Dataset &lines = document.lines;
    lines[QStringLiteral("DJLX")].setValue(TypedOpeningLine);
    lines[QStringLiteral("DJID")].setValue(document.storedId());
    lines[QStringLiteral("DJRQ")].setValue(businessDate().startOfDay());
}

void TFormQC_WLD::focusLineColumn(const QString &field)
{
    DBGridEh1->setFocus();
    if (const int column = DBGridEh1->columnOf(field); column >= 0)
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(qMax(0, document.lines.recNo() - 1), column));
}

// --- partner, department and handler of a line ----------------------------------------------

// The partner rows are looked up in the document's partner query, closed again afterwards: the
// header has no partner for the posting to write.
void TFormQC_WLD::partnerTyped(db::Field &field, const QString &typed)
{
    const QString text = typed.trimmed();
    // Empty input is stored as null, not as an empty string; text typed while the document is not
    // ready is stored without a lookup.
    if (!ready() || text.isEmpty()) {
        field.setValue(text.isEmpty() ? QVariant() : QVariant(text));
        return;
    }
    // The guard closes the partner query on every way out below, early returns included.
    const auto closed = qScopeGuard([this] { document.partner.close(); });
    if (const Outcome found = document.findPartners(text, true); !found) {
        ui::ShowMsg(this, found.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (document.partner.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
        db::Dataset &lines = document.lines;
        // Without a match the former partner's name and handler must not stay on the line, so they
        // are cleared with the code, and the kind falls back to that of partner type 0. The
        // department and the amounts are kept.
        for (const char *emptied : {"DWBM", "DWMC", "JBRMC"})
            lines[QLatin1String(emptied)].clear();
        lines[Kxlx].setValue(OpeningKindForPartner(0));
        focusLineColumn(Dwbm);
        return;
    }
    // With several matches the list decides; when it returns true the method ends without filling
    // the line.
    if (document.partner.recordCount() > 1 && PickPartnerFromList(document.partner, this))
        return;
    putLinePartner();
}

// Serves the cell button and the hot key, where no line need exist or be in edit, so it inserts a
// missing line and opens and posts the edit itself. The partner fields are not touched until the
// chosen code has been found; cancelling or a failed lookup leaves them as they were.
void TFormQC_WLD::btTSClick()
{
    if (!ready())
        return;
    if (document.lines.isEmpty())
        InsertLine();
    focusLineColumn(Dwbm);
    QString code, name;
    if (!ChoosePartner(code, name, QStringLiteral("GHS"), this))
        return;
    const auto closed = qScopeGuard([this] { document.partner.close(); });
    if (const Outcome found = document.findPartners(code, false); !found) {
        ui::ShowMsg(this, found.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (document.partner.isEmpty())
        return; // a code not found changes nothing
    document.lines.edit();
    putLinePartner();
    document.lines.post();
}

// The partner row found into the current line: its kind by the partner's type, its handler the
// partner's liaison.
void TFormQC_WLD::putLinePartner()
{
    // Needs a current row in document.partner and a line in edit. The partner holds a code in LLR
    // while the line stores a name, hence the lookup in BM_YG.
    db::Dataset &partner = document.partner;
    db::Dataset &lines = document.lines;
    lines[Dwbm].setValue(partner[QStringLiteral("BM")].value());
    lines[QStringLiteral("DWMC")].setValue(partner[QStringLiteral("MC")].value());
    lines[Kxlx].setValue(OpeningKindForPartner(partner[QStringLiteral("DWLX")].asInteger()));
    lines[Jbrmc].setValue(LookupName(QStringLiteral("BM_YG"), partner[QStringLiteral("LLR")].value()));
}

// Accepts a code that names a BM_BM row with QY_FLAG 'T' and writes code and name together so that
// they match; an empty code clears both. An unknown code opens the picker, and cancelling that
// leaves the former department.
void TFormQC_WLD::departmentTyped(db::Field &field, const QString &typed)
{
    const QString code = typed.trimmed();
    if (!ready())
        return;
    const QString name = code.isEmpty() ? QString()
        : document.connection()
              .scalar(QStringLiteral("select MC from BM_BM where BM=:BM and QY_FLAG='T'"), {{QStringLiteral("BM"), code}})
              .toString();
    if (!code.isEmpty() && name.isEmpty()) {
        (void)pickLineDepartment();
        return;
    }
    field.setValue(code.isEmpty() ? QVariant() : QVariant(code));
    document.lines[QStringLiteral("BMMC")].setValue(code.isEmpty() ? QVariant() : QVariant(name));
}

bool TFormQC_WLD::pickLineDepartment()
{
    QString code, name;
    if (!ChooseDepartment(code, name, this))
        return false;
    document.lines[Bmbm].setValue(code);
    document.lines[QStringLiteral("BMMC")].setValue(name);
    return true;
}

void TFormQC_WLD::ChooseLineDepartment()
{
    if (!ready() || document.lines.isEmpty())
        return;
    // The picker writes into the line, so edit comes first; post follows even after a cancel, so
    // the line does not stay in edit.
    document.lines.edit();
    (void)pickLineDepartment();
    document.lines.post();
}

// Employees are looked up within the line's department, so the handler paths stop when there is
// none and send the operator to that column.
bool TFormQC_WLD::departmentMissing()
{
    if (!RequireField(this, document.lines[Bmbm].asString(), QStringLiteral("部门")))
        return false;
    focusLineColumn(Bmbm);
    return true;
}

// The typed text is an employee code, but the column stores the name. The query matches code and
// department together, so a code from another department finds nothing and opens the picker with
// that code as its filter.
void TFormQC_WLD::handlerTyped(db::Field &field, const QString &typed)
{
    const QString code = typed.trimmed();
    if (!ready())
        return;
    if (code.isEmpty()) {
        field.clear();
        return;
    }
    if (departmentMissing())
        return;
    const QString name = document.connection()
                             .scalar(QStringLiteral("select MC from BM_YG where BMBM=:BMBM and BM=:BM and QY_FLAG='T'"),
                                     {{QStringLiteral("BMBM"), document.lines[Bmbm].asString()}, {QStringLiteral("BM"), code}})
                             .toString();
    if (name.isEmpty())
        (void)pickLineHandler(code);
    else
        field.setValue(name);
}

bool TFormQC_WLD::pickLineHandler(const QString &filter)
{
    QString code, name;
    if (!ChooseEmployee(code, name, {QStringLiteral("员工"), filter, document.lines[Bmbm].asString()}, this))
        return false;
    document.lines[Jbrmc].setValue(name);
    return true;
}

void TFormQC_WLD::ChooseLineHandler()
{
    if (!ready() || document.lines.isEmpty() || departmentMissing())
        return;
    document.lines.edit();
    (void)pickLineHandler({});
    document.lines.post();
}

// --- saving and approval ---------------------------------------------------------------------

bool TFormQC_WLD::CheckLines()
{
    // SaveDocument stops when this method returns false. fault.line is a record number counted
    // from 1; without a positive number the current line stays.
    const OpeningLinesFault fault = CheckOpeningLines(document.header, document.lines, document.storedId());
    if (fault.message.isEmpty())
        return true;
    ui::ShowMsg(this, fault.message, ui::DefaultCaption, ui::IconWarning);
    if (fault.line > 0)
        document.lines.setRecNo(fault.line);
    return false;
}

// There is no header partner to name, so the summary takes the partner name of the current line.
QString TFormQC_WLD::SummaryText()
{
    return document.lines.isEmpty() ? QString() : document.lines[QStringLiteral("DWMC")].asString();
}

void TFormQC_WLD::ApproveDocument()
{
    if (!documentOpen() || DocRightDenied(document.kind().code, QStringLiteral("OK")) || !SaveDocument(true))
        return;
    // The check gets just the connection and the stored number, not the lines in the window, so
    // the save has to come before it.
    const QString duplicates = DuplicateOpeningLinesText(document.connection(), document.storedId());
    if (!duplicates.isEmpty()) {
        ui::ShowMsg(this, duplicates);
        return;
    }
    // An empty text alone does not prove that the check ran, so the connection's error is tested
    // before posting.
    if (!document.connection().lastError().isEmpty()) {
        ui::ShowError(this, QStringLiteral("审核通过失败！"), document.connection().lastError());
        return;
    }
    RunPosting(true);
}

bool TFormQC_WLD::ApplyEffects(bool approving)
{
    return ApplyOpeningBalances(document, approving);
}

// 361 and 401 go to the line's partner column (401 then its picker); the rest as the frame's.
void TFormQC_WLD::RunHotKey(int action)
{
    // When the document is not ready both actions fall through to the frame, whose 361 looks for
    // the kind's amount column instead.
    if (ready() && action == 361) {
        focusLineColumn(Dwbm);
        return;
    }
    if (ready() && action == 401) {
        btTSClick();
        return;
    }
    SettlementDocWindow::RunHotKey(action);
}
