/*
 * Settles a goods search: an empty result is reported and closed, any other goes to
 * PickProductFromList(), and both ways of failing meet at the step back for grid input.
 */
#include "core/forms/FoundGoods.h"

#include "core/Pickers.h"
#include "core/forms/DocumentControls.h"
#include "platform/ui/Messages.h"

bool TakeFoundGoods(QWidget *window, db::Dataset &goods, bool typedIntoGrid, const QString &priceField)
{
    if (goods.isEmpty()) {
        ui::ShowMsg(window, QStringLiteral("无符合条件的商品！"), ui::DefaultCaption, ui::IconWarning);
        goods.close();
    } else if (!PickProductFromList(goods, priceField, window)) {
        return true;
    }
    if (typedIntoGrid)
        document_form::StepBackOneField(window);
    return false;
}
