#pragma once
// The settings part of the login state: options of "Default.ini" (sections Public and SMS), of
// the account database's option row GG_XTBL and of its small tables GG_SX, BM_YG and GG_TB_XS.
// LoadSettings fills them after a login and again after a restore, a change of options, a
// switch of account set and an upgrade; windows read them when they need them.
#include <QString>
#include <array>

// The program's own data version. A database whose GG_XTBL.SoftVersion is greater (as text) was
// made or upgraded by a newer program: this one starts the updater and ends.
inline const QString ProgramVersion = QStringLiteral("Ver18.0312");

// 1 once LoadSettings asked the program to end (the database is newer than the program); the
// login dialog then cancels and the main window's restore ends the process.
inline int ApplicationTag = 0;

// --- "Default.ini", section Public ------------------------------------------------------------
inline QString InputMethodName;           // SRF: input method of the entry fields
inline QString DefaultSettlement;         // JSFS: BM of BM_JSFS
inline int PictureStorage = 0;            // FS: goods pictures 0 in the database, 1 as files
inline QString DrawerPort;                // QXFS
inline QString DrawerBaud = QStringLiteral("9600"); // QXBTL
inline QString DrawerCommand;             // QXSTR
inline QString DisplayModel;              // GXType; empty when there is no customer display
inline QString DisplayPort;               // GXPort
inline QString CardReaderModel;           // CardType
inline QString CardReaderPort;            // CardPort
inline int SalesAmountDecimals = 2;       // JD: 0 yuan, 1 jiao, 2 fen
inline QString MoneySign = QStringLiteral("￥");
inline QString SeparatorLeft = QStringLiteral("[");
inline QString SeparatorRight = QStringLiteral("]");
inline bool AllowBeep = false;            // Allow_Beep: beep before a picker with several matches

// --- "Default.ini", section SMS ---------------------------------------------------------------
inline QString WxTemplateAccount;         // msgCodeId
inline QString WxTemplateHeader = QStringLiteral("您在本店消费情况如下：");
inline QString WxTemplateRemark = QStringLiteral("欢迎您的再次光临！");
inline bool WxNotifyOnRecharge = false;   // msgCz
inline bool WxNotifyOnSale = false;       // msgXf

// --- GG_XTBL ----------------------------------------------------------------------------------
inline QString CompanyName;               // DWMC
inline QString CompanyShortName;          // DWJC
inline QString CompanyAddress;            // DZ
inline QString CompanyPhone;              // DH
inline QString DefaultSupplier;           // DEFAULT_GHS
inline QString DefaultCustomer;           // DEFAULT_KH, or the operator's own MRKH
inline bool AllowNegativeStock = false;   // ALLOW_FKC
inline bool LimitGoodsBySupplier = false; // LIMIT_GHS
inline bool LimitEmployeesByDept = false; // LIMIT_YG
inline bool WarnBelowCost = false;        // TS_Auto
inline bool AutoSalePrice = false;        // JG_Auto
inline bool TransferNeedsConfirm = false; // QR_DBD
inline bool VoucherEarnsPoints = false;   // DJQ_JF
inline QString CostItemPrefix;            // CostFlag: goods codes of cost items (no stock)
inline QString PurchasePriceRule = QStringLiteral("DJ"); // JJ_GZFS: field driving purchase prices
inline QString SalePriceRule = QStringLiteral("DJ");     // SJ_GZFS: field driving sale prices
inline double DefaultTaxRate = 0;         // RT, percent
inline double PointsPerYuan = 0;          // DX: points worth one yuan; 0 = points cannot pay
inline double YuanPerPoint = 1.0;         // JF: yuan of purchases that earn one point
inline double StoreDiscountRate = 100.0;  // QCDZ_BL when QCDZ_QY, percent
inline bool ForcePaging = false;          // ForcePage
// PageSize1 .. PageSize9 at index 0 .. 8: goods entry, goods picker, partner entry, partner
// picker, members, member cards, SMS, and two spare ones.
inline std::array<int, 9> PageSizes{};
inline bool AccountSetEnabled = false;    // QYBJ
inline int AccountYear = 0;               // QYND
inline int FirstPeriodMonth = 0;          // QYYF
inline int CurrentPeriodMonth = 0;        // DQYF

// --- the other tables -------------------------------------------------------------------------
inline std::array<QString, 4> AttributeCaptions; // GG_SX: captions of SX01 .. SX04
inline int QtyDecimals = 0;               // GG_TB_XS row of ",SL,"
inline int PriceDecimals = 0;             // GG_TB_XS row of ",DJ,"
inline int PointsDecimals = 0;            // GG_TB_XS row of ",BCJF,"
inline bool CostHidden = false;           // the operator may not see costs (other right SEE_CB)

// Reads every setting above. A setting that cannot be read keeps its value and the failure is
// logged. May set ApplicationTag to 1 (after starting the updater) and then reads no options.
void LoadSettings();
