#pragma once
// How one unit of a goods item splits into parts (SP_SPLIT, each part carrying a share of the
// pack's cost) and which components make one unit of an assembled item (SP_ASS, with the item's
// assembly fee FY on BM_SP). The pack-split and assembly documents read these rows.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <optional>

class QWidget;

struct PackDefinitionKind {
    QString table;      // SP_SPLIT or SP_ASS
    QString partField;  // the part or component code
    QString qtyField;   // its quantity per unit of the item
    QString shareField; // the cost share (%), empty for assemblies
};
inline const PackDefinitionKind SplitDefinition{QStringLiteral("SP_SPLIT"), QStringLiteral("SPLIT_SPBM"),
                                                QStringLiteral("SPLIT_NUM"), QStringLiteral("CBBL")};
inline const PackDefinitionKind AssemblyDefinition{QStringLiteral("SP_ASS"), QStringLiteral("ASS_SPBM"),
                                                   QStringLiteral("ASS_NUM"), {}};

// The item's definition rows, in table order.
bool OpenDefinitionRows(db::Dataset &rows, const PackDefinitionKind &kind, const QString &goods);

// Before a save, over the shown rows in order: a row without code or quantity above 0 fails
// ("当前行的[商品编码]还没有填写呢！", the code named first) and becomes current; every valid row
// gets SPBM = goods. Split definitions: an empty or 0 share, while the shares before it are below
// 100, becomes 100 / rows (two decimals), on the last row 100 minus the shares before it; shares
// are summed in hundredths of a percent and must give exactly 100.
Outcome CheckDefinitionRows(db::Dataset &rows, const PackDefinitionKind &kind, const QString &goods);

// The pending rows and, for assemblies, the item's fee, written in one transaction; on failure
// nothing is written and the rows keep their pending changes.
Outcome SaveDefinitionRows(db::Connection &connection, db::Dataset &rows, const QString &goods,
                           std::optional<double> fee = std::nullopt);

// The enabled goods whose code or barcode is the text or whose initials contain it; none says
// "无符合条件的商品！", several are chosen from the match list. The current row takes the chosen
// code, name, attributes and unit with quantity 1. False when nothing was filled.
bool FillDefinitionPart(db::Dataset &rows, const PackDefinitionKind &kind, const QString &text, QWidget *window);
