#pragma once
// The two asset lists: the register (FA_Info) by category, use state, department and register
// state, and the change records (FA_Change) of a date range. Values are bound; nothing here shows
// anything.
#include "assets_hr/AssetCards.h"

#include <QDate>

inline const QString AllItems = QStringLiteral("全部");
inline const QString AnyCategory = QStringLiteral("%");

// The enabled categories in code order behind "全部" (code "%").
Result<QList<AssetCategory>> LoadCategoryChoices(db::Connection &connection);

struct AssetListConditions {
    QString category = AnyCategory;
    QString useState = AllItems;
    QString department = AllItems;
    bool inRegister = false, retired = false; // both or neither: every asset
};
bool OpenAssetList(db::Dataset &rows, const AssetListConditions &conditions);

struct ChangeListConditions {
    QDate from, to; // whole days, both included
    QString category = AnyCategory;
    bool unbooked = false; // only records without a voucher number
};
bool OpenChangeList(db::Dataset &rows, const ChangeListConditions &conditions);

// The filter of a listed row: one of the fields contains the text; an empty text shows all.
void FilterRows(db::Dataset &rows, const QStringList &fields, const QString &text);
