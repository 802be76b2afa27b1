/*
 * Connects the member forms to the window registry, so that callers reach them by menu target,
 * class name or picker key without including a form's header. Each picker is a lambda that builds
 * its form on the caller's parent when it is asked for, and the two document kinds are keyed by
 * their header table. Apart from the card input, the pickers report Confirmed however the dialog
 * ended.
 */
#include "members/forms/MembersModule.h"

#include "core/WindowRegistry.h"
#include "members/forms/FormDJQ_Main.h"
#include "members/MemberWindows.h"
#include "members/forms/FormCX_XFJL.h"
#include "members/forms/FormHY.h"
#include "members/forms/FormHY_DFD.h"
#include "members/forms/FormJS_CZD.h"
#include "members/forms/FormHY_Card_List.h"
#include "members/forms/FormHY_Card_Sale.h"
#include "members/forms/FormInputCard.h"
#include "members/forms/FormZL_HYJB.h"
#include "members/forms/FormSendSMS.h"
#include "members/forms/FormSendSMS_Option.h"
#include "members/messaging/SmsGateway.h"

namespace {

// A member window built for a member code, shown modally and freed.
template <typename Window>
void registerForMember(const PickerKey<Confirmed, MemberWindowQuery> &key, Window *(*create)(QWidget *, const QString &))
{
    // The lambda holds only a copy of the create pointer, so it stays usable after this call
    // returns. What ExecAndFree reports is not used: Confirmed means the window was shown, not
    // that anything was changed in it.
    RegisterPicker(key, PickerKey<Confirmed, MemberWindowQuery>::Function([create](QWidget *parent, const MemberWindowQuery &query) {
        ExecAndFree(create(parent, query.memberCode));
        return std::optional<Confirmed>(Confirmed{});
    }));
}

void RegisterMemberDocumentWindows()
{
    registerForMember(RechargeWindow, &TFormJS_CZD::CreateForMember);
    registerForMember(PointsRedemptionWindow, &TFormHY_DFD::CreateForMember);
    registerForMember(ConsumptionHistoryWindow, &TFormCX_XFJL::CreateForCustomer);
    RegisterDocumentKind(RechargeKind.headerTable(), DocumentDialogOpener<TFormJS_CZD>());
    RegisterDocumentKind(RedemptionKind.headerTable(), DocumentDialogOpener<TFormHY_DFD>());
}

} // namespace

void RegisterMembers()
{
    RegisterMenuDialog(QStringLiteral("ZL_HYJB"), DialogRunnerOf<TFormZL_HYJB>());
    RegisterMenuDialog(QStringLiteral("ZL_CZLX"), DialogRunnerOf<TFormZL_CZLX>());
    RegisterChildWindowClass<TFormHY>(QStringLiteral("TFormHY"));
    // The class name is the link between the two calls: this string must match the one registered
    // above exactly.
    RegisterMenuChild(QStringLiteral("FZ_HY"), QStringLiteral("TFormHY"));
    // While this hook is empty, OpenSmsAccountSettings only tells the operator that the function
    // is not provided.
    SmsAccountDialog = [](QWidget *parent) { ExecAndFree(new TFormSendSMS_Option(parent)); };
    RegisterChildWindowClass<TFormSendSMS>(QStringLiteral("TFormSendSMS"));
    RegisterMenuChild(QStringLiteral("FZ_SendSMS"), QStringLiteral("TFormSendSMS"));
    RegisterChildWindowClass<TFormDJQ_Main>(QStringLiteral("TFormDJQ_Main"));
    RegisterMenuChild(QStringLiteral("FZ_DJQ"), QStringLiteral("TFormDJQ_Main"));
    RegisterMemberDocumentWindows();
    registerForMember(CardIssueWindow, &TFormHY_Card_Sale::CreateForMember);
    RegisterPicker(CardListWindow, PickerKey<Confirmed, CardListQuery>::Function([](QWidget *owner, const CardListQuery &query) {
        ExecAndFree(TFormHY_Card_List::CreateWithFilter(owner, query));
        return std::optional<Confirmed>(Confirmed{});
    }));
    RegisterPicker(MemberCardInput, PickerKey<MemberCardChoice, NoQuery>::Function([](QWidget *owner, const NoQuery &) {
        TFormInputCard dialog(owner);
        // The dialog lives on the stack, so its choice is taken into the result before it is
        // destroyed. A cancelled input gives nullopt, which the caller can tell from a choice.
        return dialog.exec() == QDialog::Accepted ? std::optional<MemberCardChoice>(dialog.choice()) : std::nullopt;
    }));
}
