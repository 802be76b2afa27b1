/*
 * Maps a document kind to its numbering series; the two kinds that share serials get copies of one
 * static definition.
 */
#include "core/DocSeries.h"

const DocSeries &CashTransferSeries()
{
    static const DocSeries series{QStringLiteral("ZZD"), {QStringLiteral("ZZD_ZB"), QStringLiteral("ASS_ZB")}};
    return series;
}

DocSeries DocSeriesOf(const QString &kind)
{
    if (kind == QLatin1String("ZZD") || kind == QLatin1String("ASS"))
        return CashTransferSeries();
    return {kind, {kind + QStringLiteral("_ZB")}};
}
