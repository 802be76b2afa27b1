#pragma once
// A goods item looked up from a typed text: the matching goods (by LB, BM), "无符合条件的商品！"
// when there are none, the match list when there are several.
#include "platform/db/Dataset.h"

#include <QString>

class QWidget;

enum class GoodsMatch {
    Code,                 // BM equal to the text
    CodeOrInitials,       // or JP containing it
    CodeBarcodeOrInitials // or TM equal to it, or JP containing it
};

// True when goods holds the chosen row; false after the message, or when the match list was
// cancelled.
bool LookUpGoods(db::Dataset &goods, const QString &text, GoodsMatch match, bool enabledOnly, QWidget *window);
