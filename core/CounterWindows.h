#pragma once
// The windows of other subsystems that the counter program opens modally: the counter screens,
// the member windows and the head-office exchange. Each is registered by its subsystem under its
// class name as a counter window: arguments in, results out, both in a map. A window that is not
// part of the program says "该功能尚未提供。" and gives nothing.
//
// Arguments and results by window:
//   TFormXS_XSD_POS, TFormXS_THD_POS, TFormXS202, TFormXS203, TFormZT_Up_DownData: none
//   TFormXS_XSD_POS.CreateForDoc  in "id" (the number of the stored sale the screen opens on)
//   TFormXS_JBD       in  "role" (the role word "前台")
//                     out "handedOver" true when a handover was confirmed; the login state then
//                         holds the receiving operator
//   TFormHY_Card_Sale, TFormJS_CZD, TFormHY_DFD, TFormCX_XFJL
//                     in  "member" (BM of the member, may be empty for the card issue)
//   TFormHY_Card_List in  "condition" (SQL condition on BM_WLDW, empty for every card) and
//                         "params" (its named values, a QVariantMap)
#include "core/Pickers.h"

#include <QVariantMap>
#include <optional>

using CounterWindowKey = PickerKey<QVariantMap, QVariantMap>;

inline const CounterWindowKey CounterSaleWindow{"TFormXS_XSD_POS"};
inline const CounterWindowKey CounterSaleDocument{"TFormXS_XSD_POS.CreateForDoc"};
inline const CounterWindowKey CounterReturnWindow{"TFormXS_THD_POS"};
inline const CounterWindowKey ShiftHandoverWindow{"TFormXS_JBD"};
inline const CounterWindowKey ShiftDocumentList{"TFormXS202"};
inline const CounterWindowKey ShiftGoodsList{"TFormXS203"};
inline const CounterWindowKey HeadOfficeExchangeWindow{"TFormZT_Up_DownData"};
inline const CounterWindowKey MemberCardIssueWindow{"TFormHY_Card_Sale"};
inline const CounterWindowKey MemberTopUpWindow{"TFormJS_CZD"};
inline const CounterWindowKey MemberPointsWindow{"TFormHY_DFD"};
inline const CounterWindowKey MemberCardListWindow{"TFormHY_Card_List"};
inline const CounterWindowKey MemberHistoryWindow{"TFormCX_XFJL"};

// Runs the registered window (nothing, after "该功能尚未提供。", when none is).
inline std::optional<QVariantMap> OpenCounterWindow(const CounterWindowKey &window, QWidget *parent,
                                                    const QVariantMap &arguments = {})
{
    return RunPicker(window, arguments, parent);
}
