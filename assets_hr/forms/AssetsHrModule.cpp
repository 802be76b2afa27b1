/*
 * Ties the menu item keys of payroll, attendance and fixed assets to their windows. Child windows
 * are registered as a class under a name, which the menu item then refers to; dialogs need no
 * class name and get a runner that the menu calls with the owner widget.
 */
#include "assets_hr/forms/AssetsHrModule.h"

#include "assets_hr/forms/FormFA_Change.h"
#include "assets_hr/forms/FormFA_Changes.h"
#include "assets_hr/forms/FormFA_Depreciation.h"
#include "assets_hr/forms/FormFA_InputWork.h"
#include "assets_hr/forms/FormFA_List.h"
#include "assets_hr/forms/FormGZ_HZB.h"
#include "assets_hr/forms/FormGZ_Main.h"
#include "assets_hr/forms/FormKQ_Main.h"
#include "core/WindowRegistry.h"

void RegisterAssetsHr()
{
    RegisterChildWindowClass<TFormGZ_Main>(QStringLiteral("TFormGZ_Main"));
    (void)RegisterMenuChild(QStringLiteral("FZ_GZ"), QStringLiteral("TFormGZ_Main"));
    RegisterChildWindowClass<TFormGZ_HZB>(QStringLiteral("TFormGZ_HZB"));
    (void)RegisterMenuDialog(QStringLiteral("FZ_KQ"), DialogRunnerOf<TFormKQ_Main>());
    RegisterChildWindowClass<TFormFA_Depreciation>(QStringLiteral("TFormFA_Depreciation"));
    (void)RegisterMenuChild(QStringLiteral("FA_Depreciation"), QStringLiteral("TFormFA_Depreciation"));
    RegisterChildWindowClass<TFormFA_List>(QStringLiteral("TFormFA_List"));
    (void)RegisterMenuChild(QStringLiteral("FA_List"), QStringLiteral("TFormFA_List"));
    RegisterChildWindowClass<TFormFA_Changes>(QStringLiteral("TFormFA_Changes"));
    (void)RegisterMenuChild(QStringLiteral("FA_Changes"), QStringLiteral("TFormFA_Changes"));
    (void)RegisterMenuDialog(QStringLiteral("FA_InputWork"), DialogRunnerOf<TFormFA_InputWork>());
    // Three menu items share one dialog class and differ in the mode word.
    for (const auto &[item, mode] : {std::pair{"FA_Add", "增加"}, {"FA_Cut", "减少"}, {"FA_Edit", "修改"}}) {
        const QString word = QString::fromUtf8(mode);
        (void)RegisterMenuDialog(QLatin1String(item), [word](QWidget *owner) {
            // The word is captured by value because the runner is called long after the loop
            // variables are gone. The empty code opens the card blank.
            return ExecAndFree(TFormFA_Change::CreateForMode(owner, {}, word));
        });
    }
}
