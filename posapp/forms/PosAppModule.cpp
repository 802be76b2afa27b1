#include "posapp/forms/PosAppModule.h"
#include "core/CounterWindows.h"
#include "posapp/forms/FormZT_Up_DownData.h"

// The front desk opens its own windows directly; the windows it reaches in other subsystems are
// registered by those subsystems (core/CounterWindows.h). The head-office exchange is this
// subsystem's own.
void RegisterPosApp()
{
    RegisterPicker(HeadOfficeExchangeWindow, CounterWindowKey::Function([](QWidget *parent, const QVariantMap &) {
                       TFormZT_Up_DownData window(parent);
                       window.exec();
                       return std::optional<QVariantMap>(QVariantMap{});
                   }));
}
