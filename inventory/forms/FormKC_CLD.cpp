/*
 * Adapts the pack document to splitting one source goods item, held in the header, into pieces
 * held in the lines. openGoods() clears the old lines and opens the source in SQL_SP, from which
 * takeGoods() fills header and lines, so it has to come first. Both work with m_stockDept and the
 * header's warehouse. Saving checks the whole split before storing it, and postPacked() serves
 * both posting directions through its flag.
 */
#include "inventory/forms/FormKC_CLD.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "inventory/SplitAssembly.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"

#include <QComboBox>
#include <QLineEdit>

TFormKC_CLD::TFormKC_CLD(QWidget *owner)
    : PackDocumentWindow(owner, SplitKind(),
                         {QStringLiteral("拆零商品："), QStringLiteral("拆零数量："), QStringLiteral("拆 零 人："),
                          QStringLiteral("tbCL"), 2, false, GoodsSplitWindow, &SplitPrintGoods, 201, 202})
{
    // Called here and not in the base, so that the virtual calls reach this class's buildGrid()
    // and hookLineFields().
    setUp();
    // A double-click shows the current piece; hot key 403 the source.
    disconnect(DBGridEh1, &QAbstractItemView::doubleClicked, this, nullptr);
    // The base version is named explicitly, because this class's own RunHotKey() answers 403 with
    // the source goods.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { PackDocumentWindow::RunHotKey(403); });
}

void TFormKC_CLD::buildGrid()
{
    BuildStockGrid(SplitLineColumns(), {});
}

void TFormKC_CLD::hookLineFields()
{
    HookSplitLineFields(SQL_ZB, SQL_MX, m_calc, [this](const Outcome &outcome) { refused(outcome, nullptr); },
                        [this] { refreshTotals(); });
}

void TFormKC_CLD::refreshTotals()
{
    ShowSplitFooters(*DBGridEh1, SQL_ZB, SQL_MX);
    showHeader();
}

std::map<QString, QWidget *> TFormKC_CLD::requiredBoxes() const
{
    return {{QStringLiteral("部门"), DBLookupComboboxEh_BM},
            {QStringLiteral("仓库"), DBLookupComboboxEh_CK},
            {QStringLiteral("拆零商品"), DBEdit_BM},
            {QStringLiteral("拆零人"), DBLookupComboboxEh_JBR}};
}

// --- the source and its pieces -----------------------------------------------------------------

QStringList TFormKC_CLD::pickGoods()
{
    QStringList codes;
    // A cancelled choice must yield an empty list, whatever the chooser left in it.
    if (!ChooseStockProducts({m_stockDept, SQL_ZB[QStringLiteral("CKBM")].asString(), {}, {}, true}, codes, this))
        codes.clear();
    return codes;
}

bool TFormKC_CLD::openGoods(const QString &text, bool exact)
{
    removeLines(); // also when nothing is found
    return OpenSplitSourceGoods(SQL_SP, text, exact, m_stockDept, SQL_ZB[QStringLiteral("CKBM")].asString());
}

Outcome TFormKC_CLD::takeGoods()
{
    return TakeSplitGoods(FormDM->MainConnection, SQL_ZB, SQL_MX, SQL_SP, m_stockDept, SQL_ZB[QStringLiteral("CKBM")].asString());
}

void TFormKC_CLD::quantityTyped(const QString &text)
{
    if (!ready() || SQL_ZB[QStringLiteral("SPBM")].asString().isEmpty())
        return showHeader();
    SplitQuantityTyped(this, SQL_ZB, SQL_MX, text, DBEdit_SL);
    refreshTotals(); // the header shown again, as it is
}

// --- save, approval, keys ------------------------------------------------------------------------

bool TFormKC_CLD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    SQL_ZB.post();
    if (!headerComplete())
        return false;
    const Outcome checked = CheckSplitDocument(SQL_ZB, SQL_MX);
    if (!checked) {
        // The box to focus is found by searching the message for the quantity's caption. Rewording
        // that message in CheckSplitDocument() would lose the focus on DBEdit_SL.
        refused(checked, checked.message().contains(QStringLiteral("拆零数量")) ? DBEdit_SL : nullptr);
        return false;
    }
    return StoreStockDocument(silent);
}

bool TFormKC_CLD::postPacked(db::Connection &connection, bool approving)
{
    return PostSplit(connection, SQL_ZB, SQL_MX, m_stockDept, approving);
}

void TFormKC_CLD::RunHotKey(int action)
{
    if (action == 403) { // the source's picture, not the current piece's
        // The header's code is tested first, since a document without a source has no picture to
        // show.
        if (documentOpen() && !SQL_ZB[QStringLiteral("SPBM")].asString().isEmpty())
            ShowGoodsWindow(GoodsPictureWindow, {SQL_ZB[QStringLiteral("SPBM")].asString(), SQL_ZB[QStringLiteral("SPMC")].asString(),
                                                 QStringLiteral("%"), m_stockDept}, this);
        return;
    }
    PackDocumentWindow::RunHotKey(action);
}
