#pragma once
// What the paged pickers share: the page size kept per picker and the paging state.
#include "core/Paging.h"
#include "core/Pickers.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

class QWidget;

// Indexes into PageSizes of the pickers' option page sizes (PageSize2, PageSize4).
inline constexpr int ProductPickerPageSizeOption = 1;
inline constexpr int PartnerPickerPageSizeOption = 3;

// Rows per page of a paged list that neither its window nor the account set's options set.
inline constexpr int DefaultPageSize = 100;

// "Default.ini" [formName] PageSize; without one the option's size (DefaultPageSize when the
// option is 0), so a long list pages from its first opening; a stored 0 shows every row. Under
// ForcePaging a stored 0 or a size above the option's becomes the option's size.
int PickerPageSize(const QString &formName, int optionPageSize);
void StorePickerPageSize(const QString &formName, int pageSize);

// Names (or another column) of a code table's rows (BM, MC, JP) whose code is the text or whose
// name or initials contain it, in code order.
QStringList CodeNameMatches(const QString &table, const QString &text, const QString &column = QStringLiteral("MC"));

// A typed code the table already has is refused ("该编码已存在!"); an empty one changes nothing.
void HookCodeRule(db::Dataset &list, const QString &table, QWidget *window);
// The two edit rules of every master list with BM, MC and JP: a typed code the table already
// has is refused ("该编码已存在!", an empty one changes nothing), and every change of the name
// refills the initials, cut to the width of the table's JP column.
void HookCodeAndInitialsRules(db::Dataset &list, const QString &table, QWidget *window);

// The kinds of auxiliary-accounting items: "BM" departments, "YG" employees, "DW" partners.
struct AuxItemKind {
    QString word;  // "部门", "员工", "往来单位"
    QString table; // BM_BM, BM_YG, BM_WLDW
};
// The kind of the code; partners for any other code.
AuxItemKind AuxItemKindOf(const QString &kind);
// The item's code and name; both empty when the table has no such code.
CodeChoice FindAuxItem(const AuxItemKind &kind, const QString &code);
