#pragma once
// The windows of other subsystems that the counter program opens modally: the counter screens,
// the shift handover and lists, and the head-office exchange (the member windows are reached by
// the keys of members/MemberWindows.h). Each is registered by its subsystem under its
// class name as a counter window: arguments in, results out, both in a map. A window that is not
// part of the program says "该功能尚未提供。" and gives nothing.
//
// Arguments and results by window:
//   TFormXS_XSD_POS, TFormXS_THD_POS, TFormXS202, TFormXS203, TFormZT_Up_DownData: none
//   TFormXS_XSD_POS.CreateForDoc  in "id" (the number of the stored sale the screen opens on)
//   TFormXS_THD_POS.CreateForDoc  in "id" (the number of the stored return the screen opens on)
//   TFormXS_JBD       in  "role" (the role word "前台")
//                     out "handedOver" true when a handover was confirmed; the login state then
//                         holds the receiving operator
#include "core/Pickers.h"

#include <QVariantMap>
#include <optional>

using CounterWindowKey = PickerKey<QVariantMap, QVariantMap>;

inline const CounterWindowKey CounterSaleWindow{"TFormXS_XSD_POS"};
inline const CounterWindowKey CounterSaleDocument{"TFormXS_XSD_POS.CreateForDoc"};
inline const CounterWindowKey CounterReturnWindow{"TFormXS_THD_POS"};
inline const CounterWindowKey CounterReturnDocument{"TFormXS_THD_POS.CreateForDoc"};
inline const CounterWindowKey ShiftHandoverWindow{"TFormXS_JBD"};
inline const CounterWindowKey ShiftDocumentList{"TFormXS202"};
inline const CounterWindowKey ShiftGoodsList{"TFormXS203"};
inline const CounterWindowKey HeadOfficeExchangeWindow{"TFormZT_Up_DownData"};

// Runs the registered window (nothing, after "该功能尚未提供。", when none is).
inline std::optional<QVariantMap> OpenCounterWindow(const CounterWindowKey &window, QWidget *parent,
                                                    const QVariantMap &arguments = {})
{
    return RunPicker(window, arguments, parent);
}
