/*
 * Connects the master data windows to the keys and menu codes by which the rest of the program
 * opens them. Small runner functions build a dialog from a query, show it modally and turn its
 * outcome into an optional result, where an empty optional means that nothing was chosen.
 * registerMasterData() stores these runners under their picker keys and enters the child windows
 * and menu dialogs. Runners given a DatasetQuery work on the caller's own dataset, so the caller
 * finds the outcome in that dataset and not only in the return value.
 */
#include "masterdata/forms/MasterDataModule.h"

#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/FormChoiceCode.h"
#include "masterdata/forms/FormChoiceOrg.h"
#include "masterdata/forms/FormChoiceSP.h"
#include "masterdata/forms/FormChoiceSP_KC.h"
#include "masterdata/forms/FormChoiceWldw.h"
#include "masterdata/forms/FormMatchList.h"
#include "masterdata/forms/FormSearchSP.h"
#include "masterdata/forms/FormZL_BM.h"
#include "masterdata/forms/FormZL_CK.h"
#include "masterdata/forms/FormZL_YG.h"
#include "masterdata/forms/FormZL_WLDW.h"
#include "masterdata/forms/FormZL_ZW.h"
#include "masterdata/forms/FormZL_SP.h"
#include "masterdata/forms/FormZL_DWLB.h"
#include "masterdata/forms/FormZL_InputHWBH.h"
#include "masterdata/forms/FormZL_InputKbxs.h"
#include "masterdata/forms/FormZL_InputPrice.h"
#include "masterdata/forms/FormZL_InputYPDM.h"
#include "masterdata/forms/FormZL_PY.h"
#include "masterdata/forms/FormZL_SPLB.h"
#include "masterdata/forms/FormZL_KM.h"
#include "masterdata/forms/FormZL_JSFS.h"
#include "masterdata/forms/FormCheckError.h"
#include "masterdata/forms/FormSPDefinition.h"
#include "masterdata/forms/FormSetDisplayStyle.h"
#include "masterdata/forms/FormCX_CKDJ.h"
#include "masterdata/forms/FormPriceManager.h"
#include "masterdata/forms/FormPrintList.h"
#include "masterdata/forms/FormDZC.h"
#include "masterdata/forms/FormShowPicture.h"
#include "masterdata/forms/FormCX_GHS.h"
#include "masterdata/forms/FormCX_RKJL.h"
#include "masterdata/forms/FormKc006.h"
#include "masterdata/forms/FormKc103.h"
#include "masterdata/forms/FormZpcxManager.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"

#include <QApplication>
#include <memory>

namespace {

// The picker lives on the stack, so its codes are copied into the result before it is destroyed.
// After a cancel the result is empty, which the caller can tell from a list of codes.
std::optional<ProductChoice> chooseProducts(QWidget *parent, const ProductQuery &query)
{
    TFormChoiceSP picker(parent, query);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return ProductChoice{picker.chosenCodes()};
}

// A single-row picker built from its query; its choice when it ended with OK.
template <typename Dialog, typename Query>
std::optional<CodeChoice> chooseRow(QWidget *parent, const Query &query)
{
    // Dialog needs a constructor taking parent and query, and a choice() that still holds the row
    // after exec() has returned.
    Dialog picker(parent, query);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.choice();
}

// The counterpart of chooseProducts() for a StockProductQuery; it hands back a list of codes in
// the same way.
std::optional<ProductChoice> chooseStockProducts(QWidget *parent, const StockProductQuery &query)
{
    TFormChoiceSP_KC picker(parent, query);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return ProductChoice{picker.chosenCodes()};
}

std::optional<CodeChoice> choosePartner(QWidget *parent, const PartnerQuery &query)
{
    // Only the preselection of the query reaches this picker, so it does not fit chooseRow(),
    // which passes the whole query.
    TFormChoiceWldw picker(parent, query.preselection);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.choice();
}

std::optional<Confirmed> searchProduct(QWidget *parent, const DatasetQuery &query)
{
    // The search works directly on the caller's dataset, which must be set, since the pointer is
    // dereferenced without a test.
    TFormSearchSP search(parent, query.mode, *query.dataset);
    search.exec();
    // The way the search window was closed is ignored: the caller gets a confirmation even when
    // the operator left with Esc.
    return Confirmed{};
}

std::optional<Confirmed> pickProduct(QWidget *parent, const DatasetQuery &query)
{
    // The dataset must be prepared before the list is built on it. The caller's dataset is changed
    // by this even if the operator then cancels.
    PrepareProductMatchList(*query.dataset, query.priceFields);
    if (AllowBeep)
        QApplication::beep();
    TFormMatchList list(parent, QStringLiteral("<<商品资料>>选择"), *query.dataset);
    if (list.exec() != QDialog::Accepted)
        return std::nullopt;
    // The chosen product is not returned: it is the row on which the list leaves the caller's
    // dataset.
    return Confirmed{};
}

// The rows the operator may not see are left out first; a list left with one row is that
// partner, with none nothing is chosen. The query is reopened on the chosen partner alone.
std::optional<Confirmed> pickPartner(QWidget *parent, const DatasetQuery &query)
{
    db::Dataset &partners = *query.dataset;
    // The count after hiding decides what follows: 0 gives no choice, 1 is confirmed without a
    // window, and 2 or more open the match list.
    const int shown = HidePartnersWithoutRight(partners);
    bool confirmed = shown == 1;
    if (shown > 1) {
        PreparePartnerMatchList(partners);
        TFormMatchList list(parent, QStringLiteral("<<往来单位>>选择"), partners);
        confirmed = list.exec() == QDialog::Accepted;
    }
    // Read after the match list has closed, so that it is the row the operator stopped on. Without
    // visible rows there is no row to read and the code stays empty.
    const QString code = shown > 0 ? partners.field(QStringLiteral("BM")).asString() : QString();
    // Runs after a cancel too, with the code of the row that was current then. Callers therefore
    // have to look at the result, not at the dataset, to learn whether a partner was chosen.
    ReopenOnPartner(partners, code);
    if (!confirmed || shown == 0)
        return std::nullopt;
    return Confirmed{};
}

// A goods sub-table dialog on the goods master's row, shown modally; what it hands back.
template <typename Dialog>
std::optional<GoodsSubTableResult> runGoodsSubTable(QWidget *parent, const DatasetQuery &query)
{
    // CreateForGoods hands over a dialog that the unique_ptr deletes after its result has been
    // read. The dataset has to stand on the goods row whose sub-table is wanted.
    std::unique_ptr<Dialog> dialog(Dialog::CreateForGoods(parent, *query.dataset));
    dialog->exec();
    // Read whatever exec() returned, so the dialog itself decides what a cancelled run hands back.
    return dialog->result();
}

// Has the shape of chooseRow(), but returns a SubjectChoice instead of a CodeChoice.
std::optional<SubjectChoice> chooseSubject(QWidget *parent, const SubjectQuery &query)
{
    TFormChoiceKM picker(parent, query);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.choice();
}

std::optional<Confirmed> checkGoodsData(QWidget *parent, const NoQuery &)
{
    // The temporary dialog lives until the end of the statement, thus for the whole modal run.
    // There is nothing to choose, so the result is a plain confirmation.
    TFormCheckError(parent).exec();
    return Confirmed{};
}

std::optional<ReferenceDocChoice> chooseReference(QWidget *parent, const ReferenceDocQuery &query)
{
    TFormCX_CKDJ chooser(parent, query);
    chooser.exec();
    // Returned after a cancel as well. A caller has to judge by the document id, because this
    // optional is never empty.
    return ReferenceDocChoice{chooser.chosenDocId()};
}

// A history window's department and warehouse with their names ("%": "全部").
GoodsHistoryPlace historyPlace(const GoodsWindowQuery &query)
{
    // The code for all places is no row of the code tables, so it is given its fixed name without
    // a lookup.
    const auto nameOf = [](const QString &table, const QString &code) {
        return code == AllCode ? AllName : LookupName(table, code);
    };
    // An empty code means no restriction and becomes AllCode before the names are formed. With an
    // empty department and warehouse "03" the window gets "%" with "全部" for the department, and
    // "03" with its name from BM_CK for the warehouse.
    const QString department = query.department.isEmpty() ? AllCode : query.department;
    const QString warehouse = query.warehouse.isEmpty() ? AllCode : query.warehouse;
    // The order has to follow the members of GoodsHistoryPlace: each code comes directly before
    // its name, and the goods come last. All six values are strings, so swapped ones would still
    // compile.
    return {department, nameOf(QStringLiteral("BM_BM"), department), warehouse, nameOf(QStringLiteral("BM_CK"), warehouse),
            query.code, query.name};
}

template <typename Window>
std::optional<Confirmed> showGoodsHistory(QWidget *parent, const GoodsWindowQuery &query)
{
    // Serves every history window that can be built from a GoodsHistoryPlace. The window is modal
    // and only shows data, so closing it in any way counts as confirmed.
    Window(parent, historyPlace(query)).exec();
    return Confirmed{};
}

std::optional<Confirmed> showStockSpread(QWidget *parent, const GoodsWindowQuery &query)
{
    // The warehouse of the query is not used here; an empty department is widened to AllCode as in
    // historyPlace().
    TFormKc006(parent, query.department.isEmpty() ? AllCode : query.department, query.code).exec();
    return Confirmed{};
}

std::optional<Confirmed> showSuppliers(QWidget *parent, const GoodsWindowQuery &query)
{
    // Suppliers are looked up by goods alone, so department and warehouse of the query have no
    // effect.
    TFormCX_GHS::ShowForGoods(parent, query.code, query.name);
    return Confirmed{};
}

} // namespace

// Enters each window under the key or name by which other code asks for it, without opening any. A
// runner that is not registered here cannot be reached, because the functions above are local to
// this unit.
void registerMasterData()
{
    // The Function type of the PickerKey fixes result and query, so a runner with the wrong
    // signature fails to compile instead of failing when the picker is opened.
    RegisterPicker(ProductPicker, PickerKey<ProductChoice, ProductQuery>::Function(chooseProducts));
    RegisterPicker(StockProductPicker, PickerKey<ProductChoice, StockProductQuery>::Function(chooseStockProducts));
    RegisterPicker(PartnerPicker, PickerKey<CodeChoice, PartnerQuery>::Function(choosePartner));
    // One template serves the pickers that yield a single code and name; the dialog class and the
    // query type select the instance.
    RegisterPicker(CodeTablePicker, PickerKey<CodeChoice, CodeTableQuery>::Function(chooseRow<TFormChoiceCode, CodeTableQuery>));
    RegisterPicker(DepartmentPicker, PickerKey<CodeChoice, NoQuery>::Function(RunDepartmentPicker));
    RegisterPicker(WarehousePicker, PickerKey<CodeChoice, WarehouseQuery>::Function(RunWarehousePicker));
    RegisterPicker(StockWarehousePicker, PickerKey<Confirmed, DatasetQuery>::Function(RunStockWarehousePicker));
    RegisterPicker(EmployeePicker, PickerKey<CodeChoice, EmployeeQuery>::Function(chooseRow<TFormChoiceYG, EmployeeQuery>));
    RegisterPicker(AuxItemPicker, PickerKey<CodeChoice, AuxItemQuery>::Function(chooseRow<TFormChoiceFzhs, AuxItemQuery>));
    RegisterPicker(ProductMatchList, PickerKey<Confirmed, DatasetQuery>::Function(pickProduct));
    RegisterPicker(ProductSearch, PickerKey<Confirmed, DatasetQuery>::Function(searchProduct));
    RegisterPicker(PartnerMatchList, PickerKey<Confirmed, DatasetQuery>::Function(pickPartner));

    // A child window takes two steps: the class is registered under a name, then a menu code is
    // tied to that same name. Both strings have to be changed together, or the menu code points to
    // a name that is not registered.
    RegisterChildWindowClass<TFormZL_BM>(QStringLiteral("TFormZL_BM"));
    RegisterMenuChild(QStringLiteral("ZL_BM"), QStringLiteral("TFormZL_BM"));
    RegisterChildWindowClass<TFormZL_CK>(QStringLiteral("TFormZL_CK"));
    RegisterMenuChild(QStringLiteral("ZL_CK"), QStringLiteral("TFormZL_CK"));
    RegisterChildWindowClass<TFormZL_YG>(QStringLiteral("TFormZL_YG"));
    RegisterMenuChild(QStringLiteral("ZL_YG"), QStringLiteral("TFormZL_YG"));
    // Registered as a dialog with a runner, so it needs no window class name.
    RegisterMenuDialog(QStringLiteral("ZL_ZW"), DialogRunnerOf<TFormZL_ZW>());
    RegisterChildWindowClass<TFormZL_WLDW>(QStringLiteral("TFormZL_WLDW"));
    RegisterMenuChild(QStringLiteral("ZL_WLDW"), QStringLiteral("TFormZL_WLDW"));
    RegisterChildWindowClass<TFormZL_SP>(QStringLiteral("TFormZL_SP"));
    // The menu code is ZL_SPZL while the class name ends in SP; the two need not match.
    RegisterMenuChild(QStringLiteral("ZL_SPZL"), QStringLiteral("TFormZL_SP"));
    // The name comes from a shared constant, which has to be used in both calls.
    RegisterChildWindowClass<TFormZL_SPLB>(GoodsCategoriesWindow);
    RegisterMenuChild(QStringLiteral("ZL_SPLB"), GoodsCategoriesWindow);
    RegisterChildWindowClass<TFormZL_DWLB>(QStringLiteral("TFormZL_DWLB"));
    RegisterMenuChild(QStringLiteral("ZL_DWLB"), QStringLiteral("TFormZL_DWLB"));
    RegisterMenuDialog(QStringLiteral("ZL_PY"), DialogRunnerOf<TFormZL_PY>());
    // The goods sub-tables share runGoodsSubTable(); a further one needs a dialog class with
    // CreateForGoods(), exec() and result(), and a key of its own.
    RegisterPicker(GoodsPriceDialog, PickerKey<GoodsSubTableResult, DatasetQuery>::Function(runGoodsSubTable<TFormZL_InputPrice>));
    RegisterPicker(GoodsShelfDialog, PickerKey<GoodsSubTableResult, DatasetQuery>::Function(runGoodsSubTable<TFormZL_InputHWBH>));
    RegisterPicker(GoodsBarcodeDialog, PickerKey<GoodsSubTableResult, DatasetQuery>::Function(runGoodsSubTable<TFormZL_InputYPDM>));
    RegisterPicker(GoodsBundleDialog, PickerKey<GoodsSubTableResult, DatasetQuery>::Function(runGoodsSubTable<TFormZL_InputKbxs>));
    RegisterPicker(GoodsStockLimitDialog, PickerKey<GoodsSubTableResult, DatasetQuery>::Function(runGoodsSubTable<TFormZL_InputKCYJ>));
    RegisterPicker(SubjectPicker, PickerKey<SubjectChoice, SubjectQuery>::Function(chooseSubject));
    RegisterPicker(GoodsDataCheck, PickerKey<Confirmed, NoQuery>::Function(checkGoodsData));
    RegisterPicker(ReferenceDocChooser, PickerKey<ReferenceDocChoice, ReferenceDocQuery>::Function(chooseReference));
    RegisterChildWindowClass<TFormZL_KM>(QStringLiteral("TFormZL_KM"));
    RegisterMenuChild(QStringLiteral("ZL_KM"), QStringLiteral("TFormZL_KM"));
    RegisterChildWindowClass<TFormZL_JSFS>(QStringLiteral("TFormZL_JSFS"));
    RegisterMenuChild(QStringLiteral("ZL_JSFS"), QStringLiteral("TFormZL_JSFS"));
    RegisterChildWindowClass<TFormPrintTM>(QStringLiteral("TFormPrintTM"));
    RegisterMenuChild(QStringLiteral("FZ_PrintTM"), QStringLiteral("TFormPrintTM"));
    RegisterChildWindowClass<TFormPrintJQ>(QStringLiteral("TFormPrintJQ"));
    RegisterMenuChild(QStringLiteral("FZ_PrintJQ"), QStringLiteral("TFormPrintJQ"));
    RegisterChildWindowClass<TFormPriceManager>(QStringLiteral("TFormPriceManager"));
    RegisterMenuChild(QStringLiteral("FZ_PriceManager"), QStringLiteral("TFormPriceManager"));
    RegisterMenuDialog(QStringLiteral("FZ_DZC"), DialogRunnerOf<TFormDZC>());
    // These four windows take the same query and differ only in the window class given to
    // showGoodsHistory().
    RegisterPicker(PurchaseHistoryWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(showGoodsHistory<TFormCX_RKJL>));
    RegisterPicker(SalesHistoryWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(showGoodsHistory<TFormCX_XSJL>));
    RegisterPicker(BorrowedGoodsWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(showGoodsHistory<TFormKc103>));
    RegisterPicker(LentGoodsWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(showGoodsHistory<TFormKc104>));
    RegisterPicker(StockSpreadWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(showStockSpread));
    RegisterPicker(GoodsSuppliersWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function(showSuppliers));
    RegisterChildWindowClass<TFormZpcxManager>(QStringLiteral("TFormZpcxManager"));
    RegisterMenuChild(QStringLiteral("FZ_ZpcxManager"), QStringLiteral("TFormZpcxManager"));
    RegisterPackDefinitionWindows();
    RegisterDisplayStyleWindow();
    RegisterPictureWindows();
}
