#pragma once
// A goods item looked up from a typed text: the matching goods (by LB, BM), "无符合条件的商品！"
// when there are none, the match list when there are several.
#include "platform/db/Dataset.h"

#include <QString>

class QWidget;

enum class GoodsLookupMatch {
    Code,                 // BM equal to the text
    CodeOrInitials,       // or JP containing it
    CodeBarcodeOrInitials, // or TM equal to it, or JP containing it
    CodeBarcodeInitialsOrName // or MC containing it too
};

// Opens the matching goods (enabled ones only when asked); false with the dataset's error.
bool OpenGoodsMatches(db::Dataset &goods, const QString &text, GoodsLookupMatch match, bool enabledOnly);
// The found goods (opened is the open's result): an error says "读取数据失败！", none
// "无符合条件的商品！", several are chosen from the match list. True when goods holds the chosen row.
bool ChooseFoundGoods(db::Dataset &goods, bool opened, QWidget *window);
// Both of the above.
bool LookUpGoods(db::Dataset &goods, const QString &text, GoodsLookupMatch match, bool enabledOnly, QWidget *window);
