#pragma once
// The rules of the goods picker's list of BM_SP: which rows a page holds, the labels, what typed
// values do, the defaults of a new row and the save.
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"

#include <QString>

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

// Labels and display formats of the list's fields.
void LabelProductFields(db::Dataset &list);
// The handlers of typed values: an existing code refused, the barcode checked, the initials
// following the name, the tracked price following the purchase price, attribute 2 and 3 and the
// unit looked up in their code tables, decimal text checked.
void HookProductFieldRules(db::Dataset &list, QWidget *window);
// A new row of the category: the next free code after the proposal, the unit of the row last
// visited and the default flags.
void SetNewProductDefaults(db::Dataset &list, const QString &proposal, const QString &category, const QString &lastUnit);

// Saves the list's pending rows (other right "SPTZ"; 商品编码 and 类别 required).
bool SaveProducts(QWidget *window, db::Dataset &list, bool silent);
