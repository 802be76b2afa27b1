/*
 * Finds goods for a typed text and then the line of a document that holds them. The first function
 * queries the main connection; the second searches loaded lines in memory and leaves their current
 * row alone.
 */
#include "masterdata/LineSearchRules.h"

#include "core/DataModule.h"
#include "core/Paging.h"
#include "platform/db/SqlText.h"

bool FindGoodsByText(db::Dataset &goods, const QString &text, bool codeOnly)
{
    goods.setConnection(&FormDM->MainConnection);
    if (codeOnly)
        return goods.open(QStringLiteral("select * from BM_SP where BM=:text order by LB,BM"), {{"text", text}});
    // One bound :text serves both exact comparisons, while the initials may contain the text
    // anywhere.
    const QString sql = QStringLiteral("select * from BM_SP where BM=:text or TM=:text or JP") +
                        LikeOperator(FormDM->MainConnection) + QStringLiteral(":initials") + db::likeEscapeSql() +
                        QStringLiteral(" order by LB,BM");
    return goods.open(sql, {{"text", text}, {"initials", QString(QLatin1Char('%') + db::likeText(text, true) + QLatin1Char('%'))}});
}

int FindLineOfGoods(const db::Dataset &lines, const QString &code, int fromRow)
{
    const int field = lines.fieldIndex(QStringLiteral("SPBM"));
    // A negative start means the first row, and a missing SPBM column gives -1. The search does
    // not wrap round: after a hit in row 3, pass 4 to find the next.
    for (int row = std::max(fromRow, 0); field >= 0 && row < lines.recordCount(); ++row)
        if (lines.valueAt(row, field).toString() == code)
            return row;
    return -1;
}
