/*
 * Holds the menus, menu items, tool buttons and shortcuts as constant rows and hands them out as
 * Qt lists. Each list is built once, on the first call of its function, and stays unchanged
 * afterwards, so references and pointers into it remain valid while the program runs. FindMenuItem
 * looks names up through an index built over MainMenuItems. Rows refer to one another by name
 * alone: a parent, a button's item or a shortcut's item has to be spelled exactly like the row it
 * means, and the compiler does not check this.
 */
#include "core/MenuTable.h"

#include <QHash>

namespace {

using enum MenuWay;

// The row types hold plain character pointers so that the tables can be constexpr; the functions
// below turn them into QString.
struct TopRow {
    const char *name;
    const char *caption;
};

// The names here are the parents that ItemRows refers to. They are not part of MainMenuItems, so
// FindMenuItem gives nullptr for "XT".
constexpr TopRow TopRows[] = {
    {"XT", "系统维护(&X)"}, {"ZL", "基础资料(&J)"}, {"YW", "业务管理(&Y)"}, {"BB", "业务报表(&B)"},
    {"FA", "固定资产"},     {"ZW", "帐务管理(&Z)"}, {"FZ", "辅助功能(&F)"}, {"Help", "帮助(&H)"},
};

// Stands as the last value of an item row, where a bare false would not tell what it switches off.
constexpr bool NoRightsTest = false;

// The members are filled by position, so their order has to match the rows of ItemRows. A new
// member belongs at the end with a default, or the existing rows would need changing.
struct ItemRow {
    const char *name;
    const char *caption;
    const char *parent;
    MenuWay way;
    // Rows that give four values keep this default and are tested; opting out takes an explicit
    // NoRightsTest.
    bool rightsTested = true;
};

// The order of the rows is the order of MainMenuItems. A sub-menu row comes directly before its
// own items: XT_QCJZ is followed by the four ZT_ rows that name it as parent, then XT_ZTQY returns
// to "XT". The names are also used by ToolRows, the shortcuts and the command table of the
// navigator, so renaming a row means changing them there too. The navigator shows these captions
// as well, after taking out "(&X)" or a lone "&".
constexpr ItemRow ItemRows[] = {
    // 系统维护
    {"XT_Option", "帐套选项", "XT", Modal},
    {"XT_QCJZ", "期初建帐", "XT", SubMenu},
    {"ZT_Clear", "帐套数据清理", "XT_QCJZ", Modal},
    {"ZT_SPKC", "期初商品库存", "XT_QCJZ", Child},
    {"ZT_WLYE", "期初往来余额", "XT_QCJZ", Child},
    {"ZT_KMYE", "期初科目余额", "XT_QCJZ", Child},
    {"XT_ZTQY", "帐套启用", "XT", Modal},
    {"XT_ChangeZT", "帐套切换", "XT", Modal},
    {"XT_Backup", "数据备份", "XT", Modal},
    {"XT_Restore", "数据恢复", "XT", ModalMain},
    {"XT_JK", "数据接口", "XT", Child},
    {"XT_InOut", "导入导出", "XT", ModalMain},
    {"XT_JZ", "年终结转", "XT", Modal},
    {"XT_ChangePass", "密码修改", "XT", Modal},
    {"XT_ReLogin", "用户切换", "XT", Modal},
    {"XT_QX", "权限设置", "XT", Child},
    {"XT_DJGS", "单据格式", "XT", Child},
    {"XT_BBGS", "报表格式", "XT", Child},
    {"XT_PrinterSetup", "打印设置", "XT", Action, NoRightsTest},
    {"XT_UpdateSoft", "软件升级", "XT", Action},
    {"XT_UpdateDB", "帐套升级", "XT", Modal},
    {"XT_LockScreen", "屏幕锁定", "XT", Modal},
    {"XT_Protect", "屏幕保护", "XT", Action},
    // 基础资料
    {"ZL_BM", "部门资料", "ZL", Child},
    {"ZL_ZW", "职务资料", "ZL", Modal},
    {"ZL_YG", "员工资料", "ZL", Child},
    {"ZL_CK", "仓库资料", "ZL", Child},
    {"ZL_DWLB", "单位类别", "ZL", Child},
    {"ZL_HYJB", "会员级别", "ZL", Modal},
    {"ZL_CZLX", "充值类型", "ZL", Modal},
    {"ZL_WLDW", "往来单位", "ZL", Child},
    {"ZL_SPLB", "商品类别", "ZL", Child},
    {"ZL_SPZL", "商品资料", "ZL", Child},
    {"ZL_KM", "会计科目", "ZL", Child},
    {"ZL_JSFS", "结算方式", "ZL", Child},
    {"ZL_ZY", "凭证摘要", "ZL", Nothing},
    {"ZL_PY", "拼音首字", "ZL", Modal},
    // 业务管理
    {"CG_DHD", "采购订货单", "YW", Child},
    {"CG_RKD", "采购入库单(&R)", "YW", Child},
    {"CG_THD", "采购退货单", "YW", Child},
    {"XS_DHD", "销售订货单", "YW", Child},
    {"XS_XSD", "销售出库单(&C)", "YW", Child},
    {"XS_THD", "销售退货单(&T)", "YW", Child},
    {"KC_DBD", "调拨单(&D)", "YW", Child},
    {"KC_DRQR", "调入确认", "YW", Child},
    {"KC_BSD", "报损单", "YW", Child},
    {"KC_BYD", "报溢单", "YW", Child},
    {"KC_PDD", "盘点单", "YW", Child},
    {"KC_CLD", "拆零单", "YW", Child},
    {"KC_ZZD", "组装单", "YW", Child},
    {"KC_TJD", "调价单", "YW", Child},
    {"KC_ORD", "其它入库单", "YW", Child},
    {"KC_OCD", "其它出库单", "YW", Child},
    {"KC_TZD", "库存差额调整单", "YW", Child},
    {"JS_SKD", "收款单", "YW", Child},
    {"JS_FKD", "付款单", "YW", Child},
    {"JS_HXD", "核销单", "YW", Child},
    {"JS_SRD", "收入单", "YW", Child},
    {"JS_ZCD", "支出单", "YW", Child},
    {"JS_ZZD", "转帐单", "YW", Modal},
    {"JS_FSD", "待摊费用发生单", "YW", Child},
    {"JS_TXD", "待摊费用摊销单", "YW", Child},
    // 业务报表
    {"BB_CG", "进货类报表", "BB", SubMenu},
    {"CG_DD_HZB", "采购订单汇总表", "BB_CG", Child},
    {"CG_DD_MXB", "采购订单明细表", "BB_CG", Child},
    {"CG_KD_HZB", "采购开单汇总表", "BB_CG", Child},
    {"CG_KD_MXB", "采购开单明细表", "BB_CG", Child},
    {"CG_JJFX", "商品进价分析表", "BB_CG", Child},
    {"CX_LSZ_CG", "商品采购流水帐", "BB_CG", Child},
    {"BB_XS", "销售类报表", "BB", SubMenu},
    {"XS_DD_HZB", "销售订单汇总表", "BB_XS", Child},
    {"XS_DD_MXB", "销售订单明细表", "BB_XS", Child},
    {"XS_KD_HZB", "销售开单汇总表", "BB_XS", Child},
    {"XS_KD_MXB", "销售开单明细表", "BB_XS", Child},
    {"XS_KD_RBB", "销售开单日报表", "BB_XS", Child},
    {"XS_SK_MXB", "销售收款明细表", "BB_XS", Child},
    {"XS_KLFXB", "销售客流分析表", "BB_XS", Child},
    {"XS_LXB", "商品销售流向表", "BB_XS", Child},
    {"XS_ZX", "滞销商品明细表", "BB_XS", Child},
    {"XS_TC", "员工提成明细表", "BB_XS", Child},
    {"XS_GHSXSFX", "供货商销售分析", "BB_XS", Child},
    {"CX_LSZ_XS", "商品销售流水帐", "BB_XS", Child},
    {"BB_KC", "库存类报表", "BB", SubMenu},
    {"KC_KCHZB", "商品库存汇总表", "BB_KC", Child},
    {"KC_KCMXB", "商品库存明细表", "BB_KC", Child},
    {"KC_KCFX", "商品库存分析表", "BB_KC", Child},
    {"KC_KCBJ", "商品库存报警表", "BB_KC", Child},
    {"KC_DBMXB", "调拨商品明细表", "BB_KC", Child},
    {"KC_JRMXB", "借入商品明细表", "BB_KC", Child},
    {"KC_JCMXB", "借出商品明细表", "BB_KC", Child},
    {"KC_ZJBDB", "商品增减变动表", "BB_KC", Child},
    {"KC_TZ", "商品进销存台帐", "BB_KC", Child},
    {"BB_JS", "结算类报表", "BB", SubMenu},
    {"JS_SFKHZB", "收款付款情况汇总表", "BB_JS", Child},
    {"JS_SFKMXB", "收款付款情况明细表", "BB_JS", Child},
    {"JS_SFKFXB", "收款付款情况分析表", "BB_JS", Child},
    {"JS_YSYFKMXB", "应收应付账款明细表", "BB_JS", Child},
    {"JS_YSYFKFXB", "应收应付账款分析表", "BB_JS", Child},
    {"CX_FindDJ", "业务单据查找(&F)", "BB", Child},
    {"CX_WJQDJQC", "未结清业务单据清册", "BB", Child},
    // 固定资产
    {"FA_Add", "固定资产增加", "FA", Modal},
    {"FA_Cut", "固定资产减少", "FA", Modal},
    {"FA_Edit", "固定资产修改", "FA", Modal},
    {"FA_InputWork", "月工作量输入", "FA", Modal},
    {"FA_Depreciation", "固定资产折旧", "FA", Child},
    {"FA_List", "固定资产清单", "FA", Child},
    {"FA_Changes", "固定资产变动情况", "FA", Child},
    // 帐务管理
    {"ZW_JZPZ", "登记记帐凭证(&D)", "ZW", Child},
    {"ZW_MakeJzpz", "编制记帐凭证(&B)", "ZW", Modal},
    {"ZW_JZ", "月末结转损益(&J)", "ZW", Modal},
    {"ZW_PZCX", "凭证查询(&Q)", "ZW", Child},
    {"ZW_ZZ", "总账(&Z)", "ZW", Child},
    {"ZW_MXZ", "明细账", "ZW", Child},
    {"ZW_KMYEB", "科目余额表(&Y)", "ZW", Child},
    {"ZW_KMSSPHB", "科目试算平衡表(&K)", "ZW", Child},
    {"ZW_LRB", "利润表(&L)", "ZW", Child},
    {"ZW_ZCFZB", "资产负债表(&F)", "ZW", Child},
    // 辅助功能
    {"FZ_XS", "前台销售(&X)", "FZ", Modal},
    {"FZ_TH", "前台退货(&T)", "FZ", Modal},
    {"FZ_JB", "交(接)班(&B)", "FZ", Modal},
    {"FZ_HY", "会员管理(&H)", "FZ", Child},
    {"FZ_SH", "售后维修(&S)", "FZ", Child},
    {"FZ_PriceManager", "定价管理(&P)", "FZ", Child},
    {"FZ_ZpcxManager", "赠品促销(&C)", "FZ", Child},
    {"FZ_DJQ", "代金券管理", "FZ", Child},
    {"FZ_PrintTM", "条码打印", "FZ", Child},
    {"FZ_PrintJQ", "价签打印", "FZ", Child},
    {"FZ_DZC", "电 子 称", "FZ", Modal, NoRightsTest},
    {"FZ_KQ", "考勤管理(&K)", "FZ", Modal},
    {"FZ_GZ", "工资管理(&G)", "FZ", Child},
    {"FZ_SendSMS", "短信群发(&S)", "FZ", Child},
    {"FZ_MSG", "公告信息(&N)", "FZ", ModalMain},
    {"FZ_SystemLog", "系统日志(&L)", "FZ", Child, NoRightsTest},
    {"FZ_JSQ", "袖珍计算器(&J)", "FZ", Action, NoRightsTest},
    {"FZ_FXQ", "迷你分析器(&F)", "FZ", Child},
    // 帮助
    {"Help_Help", "操作手册(&H)", "Help", Action, NoRightsTest},
    {"Help_OperationGuide", "操作向导(&O)", "Help", Modal, NoRightsTest},
    {"Help_Rjyl", "日积月累(&R)", "Help", Child, NoRightsTest},
    {"Help_About", "关于软件(&A)", "Help", Modal, NoRightsTest},
};

// The caption is the button's own and is not taken from the menu item: TB_XSD says "销售出库" where
// its item XS_XSD says "销售出库单(&C)".
struct ToolRow {
    const char *name;
    const char *caption;
    const char *item;
};

// Apart from the exit button, each third value is the name of an ItemRows row, so that the button
// can be traced to its item through FindMenuItem. The button names have their own TB_ prefix and
// are not found there.
constexpr ToolRow ToolRows[] = {
    {"TB_RKD", "采购入库", "CG_RKD"},  {"TB_XSD", "销售出库", "XS_XSD"},    {"TB_DB", "调拨", "KC_DBD"},
    {"TB_KCCX", "库存查询", "KC_KCMXB"}, {"TB_KMYEB", "科目余额", "ZW_KMYEB"}, {"TB_SPZL", "商品资料", "ZL_SPZL"},
    {"TB_HY", "会员", "FZ_HY"},        {"TB_JK", "数据接口", "XT_JK"},      {"TB_MSG", "公告信息", "FZ_MSG"},
    {"TB_Calculate", "计算器", "FZ_JSQ"}, {"TB_Backup", "数据备份", "XT_Backup"},
    {"TB_PrinterSetup", "打印设置", "XT_PrinterSetup"}, {"TB_Help", "帮助", "Help_Help"},
    {"TB_Exit", "退出", ""},
};

// The captions are Chinese, so the bytes have to be decoded as UTF-8; this relies on the literals
// being compiled in that encoding.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

const QList<TopMenuDef> &TopMenus()
{
    // The lambda runs on the first call only, and C++ makes other threads wait until the list is
    // complete. The same pattern serves the other lists below.
    static const QList<TopMenuDef> menus = [] {
        QList<TopMenuDef> list;
        for (const TopRow &row : TopRows)
            list.append({text(row.name), text(row.caption)});
        return list;
    }();
    return menus;
}

// Copies the rows one to one, so a position in this list equals the position in ItemRows.
// FindMenuItem's index depends on the list not changing later.
const QList<MenuItemDef> &MainMenuItems()
{
    static const QList<MenuItemDef> items = [] {
        QList<MenuItemDef> list;
        for (const ItemRow &row : ItemRows)
            list.append({text(row.name), text(row.caption), text(row.parent), row.way, row.rightsTested});
        return list;
    }();
    return items;
}

// The name must match exactly, upper and lower case included. Sub-menu items such as BB_CG are
// found like any other item. The result points into the list of MainMenuItems, so the caller must
// not delete it.
const MenuItemDef *FindMenuItem(const QString &name)
{
    // Keeps positions instead of copies of the items, so there is a single set of definitions. If
    // two rows had the same name, insert would leave the later one.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byName;
        const QList<MenuItemDef> &items = MainMenuItems();
        for (qsizetype i = 0; i < items.size(); ++i)
            byName.insert(items[i].name, i);
        return byName;
    }();
    const auto it = index.constFind(name);
    // The list is reached through a const reference, so indexing does not detach it and the
    // address belongs to the shared list.
    return it == index.constEnd() ? nullptr : &MainMenuItems()[*it];
}

const QList<ToolButtonDef> &MainToolButtons()
{
    static const QList<ToolButtonDef> buttons = [] {
        QList<ToolButtonDef> list;
        for (const ToolRow &row : ToolRows)
            list.append({text(row.name), text(row.caption), text(row.item)});
        return list;
    }();
    return buttons;
}

// The letters of the first four are the accelerators in their items' captions, such as R in
// "采购入库单(&R)", so changing one calls for a look at the other. XT_LockScreen has no accelerator in
// its caption.
const QList<MenuShortcutDef> &MainMenuShortcuts()
{
    static const QList<MenuShortcutDef> shortcuts = {
        {QStringLiteral("Ctrl+Alt+R"), QStringLiteral("CG_RKD")},
        {QStringLiteral("Ctrl+Alt+C"), QStringLiteral("XS_XSD")},
        {QStringLiteral("Ctrl+Alt+T"), QStringLiteral("XS_THD")},
        {QStringLiteral("Ctrl+Alt+D"), QStringLiteral("KC_DBD")},
        {QStringLiteral("Ctrl+Alt+L"), QStringLiteral("XT_LockScreen")},
    };
    return shortcuts;
}
