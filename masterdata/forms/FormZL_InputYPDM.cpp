/*
 * Edits the extra barcodes of one goods item in a grid and keeps track of typed barcodes that
 * another item holds. The constructor opens the rows and then installs the field hooks, which
 * collect the agreed moves in m_moved. saveRows hands the rows and the moves to one save and
 * leaves the main barcode in m_result for the caller.
 */
#include "masterdata/forms/FormZL_InputYPDM.h"

#include "core/GridLayout.h"
#include "masterdata/GoodsSubTableRules.h"
#include "platform/ui/Messages.h"

namespace {

const QString BarcodeField = QStringLiteral("SPTM");
const QString MainField = QStringLiteral("MAIN");

QList<grid::GridColumn> barcodeColumns()
{
    return {SubTableColumn(BarcodeField, QStringLiteral("商品条码")),
            SubTableColumn(MainField, QStringLiteral("主条码"), grid::CellKind::CheckBox)};
}

} // namespace

TFormZL_InputYPDM *TFormZL_InputYPDM::CreateForGoods(QWidget *owner, db::Dataset &goods)
{
    return new TFormZL_InputYPDM(owner, goods);
}

TFormZL_InputYPDM::TFormZL_InputYPDM(QWidget *parent, db::Dataset &goods)
    : GoodsSubTableDialog(parent, goods, QStringLiteral("FormZL_InputYPDM"), QStringLiteral("一品多码设置"))
{
    setUpGrid(barcodeColumns());
    ApplyGridLayout(*grid());
    resize(420, 360);
    if (!OpenExtraBarcodes(rows(), goodsCode())) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), rows().lastError());
        return;
    }
    // The hooks hang on the fields, so they wait until the rows are open. An empty list then gets
    // one unmarked row to type into.
    hookFields();
    if (rows().isEmpty() && rows().append()) {
        rows().field(QStringLiteral("SPBM")).setValue(goodsCode());
        rows().field(MainField).setValue(QStringLiteral("F"));
    }
}

void TFormZL_InputYPDM::hookFields()
{
    // Declining the move returns before setValue, so the field keeps its old value. Empty text
    // skips the lookup and simply clears the barcode.
    rows().field(BarcodeField).info().onSetText = [this](db::Field &field, const QString &text) {
        if (!text.isEmpty()) {
            const QString holder = ExtraBarcodeHolder(text, goodsCode());
            if (!holder.isEmpty() && !ui::AskYesNo(this, BarcodeMoveQuestion(holder)))
                return;
            if (!holder.isEmpty())
                m_moved.insert(text);
        }
        field.setValue(text);
    };
    rows().field(MainField).info().onChange = [this](db::Field &field) {
        if (field.asString() != QLatin1String("T"))
            return;
        // recNo counts from 1 while KeepOneMainBarcode is given a row counted from 0, so record 3
        // is passed as 2. The record is set again afterwards so the edited row stays current.
        const int row = rows().recNo();
        KeepOneMainBarcode(rows(), row - 1);
        rows().setRecNo(row);
    };
}

// At the beginning of the list (just loaded, or after the first-row button) a new row goes in
// front as the main barcode; anywhere else it is appended as an extra one.
void TFormZL_InputYPDM::insertRow()
{
    if (!rows().isActive())
        return;
    // Read before the new row goes in, because inserting changes the position.
    const bool atBeginning = rows().bof();
    if (!(atBeginning ? rows().insert() : rows().append()))
        return;
    rows().field(QStringLiteral("SPBM")).setValue(goodsCode());
    rows().field(MainField).setValue(atBeginning ? QStringLiteral("T") : QStringLiteral("F"));
}

bool TFormZL_InputYPDM::saveRows()
{
    const CompanionWrite moves = [this](db::Connection &connection) {
        return MoveBarcodes(connection, m_moved, rows(), goodsCode());
    };
    if (!saveChecked(ExtraBarcodeTable, {BarcodeField, QStringLiteral("商品条码"), QStringLiteral("当前行[商品条码]还没有填呢！")},
                     {{}, {}, moves}))
        return false;
    // Cleared only after a successful save, so a failed one can be repeated with the same agreed
    // moves.
    m_moved.clear();
    m_result.mainBarcode = MainBarcodeOf(rows());
    return true;
}
