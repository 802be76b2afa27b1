#pragma once
// The rules of the goods picker's list of BM_SP: which rows a page holds, the labels, what typed
// values do, the defaults of a new row and the save.
#include "core/Pickers.h"
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QVariantList>

class QWidget;

inline const QString ProductPickerForm = QStringLiteral("FormChoiceSP");
inline const QString ChoiceMarkField = QStringLiteral("XZ");

// The condition of the list: the category's enabled goods, the supplier's only when
// LimitGoodsBySupplier is on, and the filter row's condition.
QString ProductListCondition(const QString &category, const QString &supplierFilter, const QString &filterChoice,
                             const QString &filterText);
// Opens the page of the condition on the list, with the choice mark XZ ("F") first. In add-new
// mode the list is opened empty, ready for new rows.
bool LoadProductPage(db::Dataset &list, PageState &paging, const QString &condition, bool addNewMode);

// The goods master's window (layout name and "Default.ini" section) and its option page size
// under ForcePaging (PageSize1).
inline const QString GoodsMasterForm = QStringLiteral("FormZL_SP");
inline constexpr int GoodsMasterPageSizeOption = 0;

// The goods' own dialogs and windows, opened on the current goods row; their subsystems register
// them, and until then the commands say "该功能尚未提供。".
struct GoodsSubTableResult {
    QString mainBarcode; // the extra-barcode dialog's main barcode, empty when it gives none
};
inline const PickerKey<GoodsSubTableResult, DatasetQuery> GoodsPriceDialog{"TFormZL_InputPrice"};
inline const PickerKey<GoodsSubTableResult, DatasetQuery> GoodsShelfDialog{"TFormZL_InputHWBH"};
inline const PickerKey<GoodsSubTableResult, DatasetQuery> GoodsBarcodeDialog{"TFormZL_InputYPDM"};
inline const PickerKey<GoodsSubTableResult, DatasetQuery> GoodsBundleDialog{"TFormZL_InputKbxs"};
inline const PickerKey<GoodsSubTableResult, DatasetQuery> GoodsStockLimitDialog{"TFormZL_InputKCYJ"};
inline const PickerKey<Confirmed, GoodsWindowQuery> GoodsPictureWindow{"ShowPicture"};
inline const PickerKey<Confirmed, GoodsWindowQuery> GoodsSplitWindow{"TFormSPSplit"};
inline const PickerKey<Confirmed, GoodsWindowQuery> GoodsAssemblyWindow{"TFormSPAssemble"};
inline const PickerKey<Confirmed, GoodsWindowQuery> GoodsSuppliersWindow{"TFormCX_GHS"};
inline const PickerKey<Confirmed, NoQuery> GoodsDataCheck{"TFormCheckError"};
// The goods categories' child window.
inline const QString GoodsCategoriesWindow = QStringLiteral("TFormZL_SPLB");

// The goods master's condition: by the category value ("??" goods without a category, "@@"
// goods whose category is "%", "%" every goods item, otherwise the category with its
// sub-categories), enabled goods only when hideDisabled, and the search condition.
QString GoodsListCondition(const QString &category, bool hideDisabled, const QString &filterChoice,
                           const QString &filterText);
// Opens the page of the condition with every column of BM_SP.
bool LoadGoodsPage(db::Dataset &list, PageState &paging, const QString &condition);

// Labels and display formats of the list's fields.
void LabelProductFields(db::Dataset &list);
// The handlers of typed values: an existing code refused, the barcode checked, the initials
// following the name, the tracked price following the purchase price, attribute 2 and 3, the
// unit and the storage condition looked up in their code tables, the promotion plan and the
// latest supplier found by code or initials, decimal text checked.
void HookProductFieldRules(db::Dataset &list, QWidget *window);
// A new row of the category: the next free code after the proposal, the unit of the row last
// visited and the default flags.
void SetNewProductDefaults(db::Dataset &list, const QString &proposal, const QString &category, const QString &lastUnit);

// A row appended by an import: the category (unless the root "%") and enabled; the import
// fills the rest.
void SetImportedProductDefaults(db::Dataset &list, const QString &category);
// Pending new rows without initials get them from the name, so pickers find them.
void FillMissingInitials(db::Dataset &list);

// The code-table name of a unit (JLDW), attribute 2 or 3 or storage condition (CCTJ) chosen in
// the code-table picker without a filter, stored in the current row. False when cancelled.
bool ChooseProductCodeName(db::Dataset &list, const QString &field, QWidget *window);

// 整行复制: the values of every column of the current row; 整行粘贴 writes them back into the
// current row except the code and the choice mark. Typed-text rules do not run on them, but a
// barcode another goods item has is asked about as when typed, and No keeps the row's own.
QVariantList CopyProductRow(db::Dataset &list);
void PasteProductRow(db::Dataset &list, const QVariantList &values, QWidget *window);

// The delete check of a goods code ("该[商品]在[table]中已使用，不能删除！"): a table with a SPBM
// column that holds the code refuses it, except the label and price-tag print lists, whose rows
// go with the goods item in the same save.
bool ProductDeleteRefused(const QString &code, QWidget *window);

// Saves the list's pending rows (other right "SPTZ"; 商品编码 and 类别 required); the print-list
// rows of deleted goods are removed in the same transaction.
bool SaveProducts(QWidget *window, db::Dataset &list, bool silent);
