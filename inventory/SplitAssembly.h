#pragma once
// Pack splits (拆零单, CLD_ZB/CLD_MX): a quantity of one packed goods item, the source, broken into
// its parts within one warehouse at cost. The parts, their quantities per source unit and their
// shares of the cost come from the source's split definition SP_SPLIT; the parts' amounts always
// add up to the header amount JE (the balancing rule). Approval takes the source out at JE and
// puts the parts in; reversal does the opposite. Both the stock window and the counter's split
// window work through these rules.
// Assemblies (组装单, ASS_ZB/ASS_MX): a quantity of one product built from its components, the
// recipe SP_ASS, at the components' cost plus the product's assembly fee. Approval puts the
// product in at the header amount JE and takes the components out at their lines' amounts.
// None shows a box: refusals come back as their texts.
#include "core/StockPosting.h"
#include "inventory/StockDocuments.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>

// CLD: not vouchered; 部门, 仓库, 拆零商品 and 拆零人 required at save, the split quantity checked.
const StockDocKind &SplitKind();

// The enabled goods the text names with their available quantity SL in the stock department (and
// warehouse, when given): exact, the code; else barcode TM or code BM equal to the text, or initials
// JP containing it (taken literally). Without AllowNegativeStock only goods with KYSL above 0 are
// found. By category LB, then code. False on a database error.
bool OpenSplitSourceGoods(db::Dataset &goods, const QString &text, bool exact, const QString &stockDept,
                          const QString &warehouse = {});

// Where the source's cost comes from: a stock row of the goods with KYSL above 0.
struct SplitSource {
    QString warehouse, warehouseName; // CKBM, CKMC of the row
    double cost = 0;                  // its CBJJ; the purchase price JJ when 0 and AllowNegativeStock
};
// The first such row of the stock department (and warehouse, when given), whether or not negative
// stock is allowed; "该商品可用库存数量为零！" when there is none.
Result<SplitSource> SplitSourceStock(db::Connection &connection, const QString &stockDept, const QString &warehouse,
                                     const QString &goods, double purchasePrice);

// The goods row's code, name, attributes and unit into the header (SPBM ... JLDW).
void CopySourceGoods(db::Dataset &header, db::Dataset &goods);
// The source valued: header SL 1, DJ and JE the cost, the warehouse of the stock row.
void TakeSplitSource(db::Dataset &header, const SplitSource &source);

// The source chosen from the goods row: its goods fields into the header (CopySourceGoods), its
// stock row of the stock department (and warehouse, when given) valuing it (SplitSourceStock,
// TakeSplitSource), then the lines (FillSplitLines). Without such a row the header keeps the goods
// fields and the document has no lines.
Outcome TakeSplitGoods(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &goods,
                       const QString &stockDept, const QString &warehouse = {});

// Every line removed, then one line per definition row of the header's source in the order read
// (XH 1, 2, ...): the part's goods fields, SPLIT_NUM and CBBL copied, SL = SPLIT_NUM × header SL,
// JE = CBBL × header JE / 100 in cents, DJ = JE / SL at PriceDecimals; then the balancing rule on
// the first line. No definition: "该商品无拆零信息！" and no lines; a definition row with SPLIT_NUM
// not above 0: "拆零定义中[" + name + "]的拆零数量必须大于零！" and no lines.
Outcome FillSplitLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines);

// A typed split quantity: the number, or "拆零数量必须大于零！" when it is not above 0.
Result<double> SplitQuantityOf(double typed);
// A new split quantity: header SL and JE = SL × DJ in cents ("拆零金额"), each line (last to first)
// SL = header SL × SPLIT_NUM, JE by its share and DJ = JE / SL; then the balancing rule on the
// first line. A value out of range is refused with the rounding's text and changes nothing.
Outcome ApplySplitQuantity(db::Dataset &header, db::Dataset &lines, double quantity);
// A line's unit cost typed: its JE = SL × DJ in cents, then the balancing rule on it.
Outcome ApplySplitLinePrice(db::Dataset &header, db::Dataset &lines, double price);
// The balancing rule: when the lines' JE do not add up to the header JE, the difference is taken
// off the current line's JE (its DJ stays). The lines' quantity sum, for the footer.
double BalanceSplitLines(db::Dataset &header, db::Dataset &lines);

// Before a save: the source ("请先填写[拆零商品]！"), the split quantity ("[拆零数量]不正确！"), the
// summary ZY from the source name, at least one line ("还没有填写拆零商品明细呢！") and the lines'
// JE adding up to the header JE ("拆零明细金额合计不等于拆零金额！", a line deleted).
Outcome CheckSplitDocument(db::Dataset &header, db::Dataset &lines);
// Header and lines in one transaction (SaveStockDocument of SplitKind); the number stored.
Result<QString> SaveSplitDocument(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew);
Outcome DeleteSplitDocument(db::Connection &connection, const QString &id);

// The stock moves of an approval (or its reversal) in the header's warehouse of the stock
// department at the document's own amounts: the source first (out on approval, refusal text
// naming "拆零商品"), then the parts from the last line to the first (in on approval).
QList<StockMove> SplitMoves(db::Dataset &header, db::Dataset &lines, const QString &stockDept, bool approving);
// Inside the caller's posting transaction (RunPosting, RunApproval): the stored state moved on
// exactly this row (MoveApprovalState, SHR stamped), then the moves; false with the reason in the
// connection's lastError(), nothing written.
bool PostSplit(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept,
               bool approving);
// The template variable "SP": "商品编码：" code "；商品名称：" name "；" caption1 "：" SX01 "；"
// caption2 "：" SX02 "；拆零数量：" quantity in its shortest decimal text.
QString SplitPrintGoods(db::Dataset &header, const QString &caption1, const QString &caption2);

// ASS: vouchered, numbered in the cash transfer document's series (DocSeriesOf); 部门, 仓库,
// 经办人 and 组装商品 required at save, each component line with SL above 0.
const StockDocKind &AssemblyKind();

// The product chosen from the goods row: its code, name, attributes and unit into the header,
// ASS_FY its fee per unit FY, then the quantity 1 (ApplyAssemblyQuantity).
Outcome TakeAssemblyProduct(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &goods,
                            const QString &stockDept);
// A new assembly quantity (0 accepted, refused at save): header SL, FY = SL × ASS_FY in cents
// ("组装费用"), then the lines rebuilt from the recipe (FillAssemblyLines).
Outcome ApplyAssemblyQuantity(db::Connection &connection, db::Dataset &header, db::Dataset &lines,
                              const QString &stockDept, double quantity);
// Every line removed, then one per recipe row of the header's product in the order read (XH 1, 2,
// ...): the component's goods fields, SL = header SL × ASS_NUM, DJ the CBJJ of its stock row in the
// header's warehouse whatever its quantities (its purchase price JJ when that is 0 or there is no
// row), JE = SL × DJ in cents; then the header totals on the first line. No recipe: "该商品无组装信息！",
// no lines and the header totals as they were.
Outcome FillAssemblyLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept);
// The header totals: JE = FY + the lines' JE in cents ("组装商品成本(组装费用+组装金额)"; out of range:
// 0 and the rounding's text), DJ = JE / SL at PriceDecimals ("组装单价") when SL is not 0. The sum of
// the lines' JE, for the footer.
Result<double> AssemblyTotals(db::Dataset &header, db::Dataset &lines);
// A typed assembly fee: FY, then the header totals.
Result<double> ApplyAssemblyFee(db::Dataset &header, db::Dataset &lines, double fee);
// The current line's SL or DJ changed: its JE = SL × DJ in cents ("金额"), then the header totals.
Result<double> ApplyAssemblyLineValue(db::Dataset &header, db::Dataset &lines);

// Before a save: the header totals first (a line deleted since leaves them stale), the quantity
// ("[组装数量]不正确！"), then the stock documents' line walk (CheckStockLines of AssemblyKind: the
// summary ZY from the first component, "还没有填写组装商品明细呢！" without lines).
Outcome CheckAssemblyDocument(db::Dataset &header, db::Dataset &lines);
// Header and lines in one transaction (SaveStockDocument of AssemblyKind); the number stored.
Result<QString> SaveAssemblyDocument(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew);
Outcome DeleteAssemblyDocument(db::Connection &connection, const QString &id);

// The stock moves of an approval (or its reversal) at the document's own amounts: the product
// first (in on approval at the header JE, refusal text naming "组装商品"), then the components from
// the last line to the first (out on approval at their lines' JE).
QList<StockMove> AssemblyMoves(db::Dataset &header, db::Dataset &lines, const QString &stockDept, bool approving);
// As PostSplit; a reversal of a document with a voucher (PZH) is refused
// "该单已记帐，取消审核前，请先反记帐(编制)！".
bool PostAssembly(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &stockDept,
                  bool approving);
// The template variable "SP" as SplitPrintGoods, ending "；组装数量：" quantity.
QString AssemblyPrintGoods(db::Dataset &header, const QString &caption1, const QString &caption2);
