#pragma once
// What the goods windows do with the goods a typed or scanned text found.
#include "platform/db/Dataset.h"

class QWidget;

// True when the dataset stands on the one goods item to take. None found: "无符合条件的商品！"
// and the dataset closed; several: the match list, whose cancel closes it. Text typed into the
// grid that gave nothing sends the user back one field. The match list shows priceField beside
// the goods when it is given.
bool TakeFoundGoods(QWidget *window, db::Dataset &goods, bool typedIntoGrid, const QString &priceField = QString());
