#pragma once
// The selection dialogs every window picks goods, partners, codes, accounts, departments,
// warehouses and employees with. Callers use only the routines below; the dialogs belong to the
// master-data subsystem, which registers them under the keys below. A routine whose dialog is not
// part of the program says "该功能尚未提供。" and acts as cancelled. Every routine lets pending
// window messages run once before it returns, so the caller's window repaints first.
#include "core/WindowRegistry.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

class QWidget;

// --- what the dialogs are asked and what they answer -------------------------------------------
struct ProductQuery {
    QString supplierFilter; // a supplier code, empty, or AddNewProductsMarker
    bool singleChoice = false;
};
inline const QString AddNewProductsMarker = QStringLiteral("@@AddNewCode@@");

struct StockProductQuery {
    QString department;     // BMBM
    QString warehouse;      // CKBM, empty = every warehouse of the department
    QString priceField;     // the selling-price column shown
    QString docKind;        // "XSD", "XDD", ...
    bool singleChoice = false;
};

struct ProductChoice {
    QStringList codes; // each chosen BM once, in the order chosen
};

// The chosen row of a single-row picker.
struct CodeChoice {
    QString code;
    QString name;
};

struct PartnerQuery {
    QString preselection; // "GHS" or "KH"
};
struct CodeTableQuery {
    QString title;
    QString filter; // initial filter text
    QString table;
};
struct AuxItemQuery {
    QString currentCode;
    QString kind; // "BM", "YG" or "DW"
};
struct SubjectQuery {
    QString classDigit;
    QString initialSubject;
};
struct SubjectChoice {
    QString id;       // ID of BM_KM: the codes of the path, comma- or blank-delimited
    QString fullName; // QC
    QString auxKind;  // "DW", "BM", "YG" or empty
};
struct WarehouseQuery {
    QString department;
};
struct EmployeeQuery {
    QString title;
    QString filter;
    QString department;
};
// A caller's open dataset that the dialog shows and leaves on the chosen row.
struct DatasetQuery {
    db::Dataset *dataset = nullptr;
    QString priceFields; // goods match list: the price fields to show, comma text
    int mode = 0;        // goods search in a document grid: 1 = stocktaking
};
struct MemberCardChoice {
    QString memberCode; // BM of BM_WLDW, empty when no member was identified
    QString cardNumber;
};
// The answer of a dialog that only confirms (a match list, the warehouse by stock).
struct Confirmed {};
struct NoQuery {};

inline const PickerKey<ProductChoice, ProductQuery> ProductPicker{"TFormChoiceSP"};
inline const PickerKey<ProductChoice, StockProductQuery> StockProductPicker{"TFormChoiceSP_KC"};
inline const PickerKey<CodeChoice, PartnerQuery> PartnerPicker{"TFormChoiceWldw"};
inline const PickerKey<CodeChoice, CodeTableQuery> CodeTablePicker{"TFormChoiceCode"};
inline const PickerKey<CodeChoice, AuxItemQuery> AuxItemPicker{"TFormChoiceFzhs"};
inline const PickerKey<SubjectChoice, SubjectQuery> SubjectPicker{"TFormChoiceKM"};
inline const PickerKey<CodeChoice, NoQuery> DepartmentPicker{"TFormChoiceBM"};
inline const PickerKey<CodeChoice, WarehouseQuery> WarehousePicker{"TFormChoiceCK"};
inline const PickerKey<Confirmed, DatasetQuery> StockWarehousePicker{"TFormChoiceCK_KC"};
inline const PickerKey<CodeChoice, EmployeeQuery> EmployeePicker{"TFormChoiceYG"};
inline const PickerKey<Confirmed, DatasetQuery> ProductMatchList{"TFormShowSP"};
inline const PickerKey<Confirmed, DatasetQuery> ProductSearch{"TFormSearchSP"};
inline const PickerKey<Confirmed, DatasetQuery> PartnerMatchList{"TFormShowWLDW"};
inline const PickerKey<MemberCardChoice, NoQuery> MemberCardInput{"TFormInputCard"};

// The per-goods windows the goods pickers open for their current row (modal, nothing chosen).
struct GoodsWindowQuery {
    QString code;
    QString name;
    QString warehouse = QStringLiteral("%");
    QString department = QStringLiteral("%");
};
inline const PickerKey<Confirmed, GoodsWindowQuery> PurchaseHistoryWindow{"TFormCX_RKJL"};
inline const PickerKey<Confirmed, GoodsWindowQuery> SalesHistoryWindow{"TFormCX_XSJL"};
inline const PickerKey<Confirmed, GoodsWindowQuery> BorrowedGoodsWindow{"TFormKc103"};
inline const PickerKey<Confirmed, GoodsWindowQuery> LentGoodsWindow{"TFormKc104"};
inline const PickerKey<Confirmed, GoodsWindowQuery> StockSpreadWindow{"TFormKc006"};

inline const QString NotProvidedText = QStringLiteral("该功能尚未提供。");

// --- the routines callers use --------------------------------------------------------------------
// True when the dialog ended with OK; codes is emptied first and then holds the chosen codes.
bool ChooseProducts(const ProductQuery &query, QStringList &codes, QWidget *parent = nullptr);
bool ChooseStockProducts(const StockProductQuery &query, QStringList &codes, QWidget *parent = nullptr);
// The out arguments are written only when the result is true.
bool ChoosePartner(QString &code, QString &name, const QString &preselection, QWidget *parent = nullptr);
bool ChooseCode(QString &code, QString &name, const CodeTableQuery &query, QWidget *parent = nullptr);
bool ChooseAuxItem(QString &code, QString &name, const AuxItemQuery &query, QWidget *parent = nullptr);
// The code is the last item of the chosen subject's ID.
bool ChooseSubject(const SubjectQuery &query, QString &code, QString &fullName, QWidget *parent = nullptr);
// Every item of the chosen subject's ID, its full name and auxiliary kind (opened without an
// initial subject).
bool ChooseSubjectPath(const QString &classDigit, QStringList &path, QString &fullName, QString &auxKind,
                       QWidget *parent = nullptr);
bool ChooseDepartment(QString &code, QString &name, QWidget *parent = nullptr);
bool ChooseWarehouse(QString &code, QString &name, const QString &department, QWidget *parent = nullptr);
// Always false: the caller reads the warehouse from its own query of stock rows (CKBM, CKMC,
// KYSL), which is left on the row chosen, or on the one current at Esc.
bool ChooseStockWarehouse(db::Dataset &stockRows, QWidget *parent = nullptr);
bool ChooseEmployee(QString &code, QString &name, const EmployeeQuery &query, QWidget *parent = nullptr);
// The match lists for a typed text that found several rows. True when nothing was chosen (the
// goods dataset is then closed); false when the dataset holds the chosen row: at once, without a
// dialog, when it has fewer than two rows.
bool PickProductFromList(db::Dataset &goods, const QString &priceFields, QWidget *parent = nullptr);
bool PickPartnerFromList(db::Dataset &partners, QWidget *parent = nullptr);
// Leaves the line dataset on the last line found.
void ShowProductSearch(db::Dataset &lines, int mode, QWidget *parent = nullptr);
// True when the dialog ended with OK and a member was identified.
bool InputMemberCard(QString &memberCode, QString &cardNumber, QWidget *parent = nullptr);

// Opens a per-goods window for one goods item.
void ShowGoodsWindow(const PickerKey<Confirmed, GoodsWindowQuery> &window, const GoodsWindowQuery &query,
                     QWidget *parent = nullptr);

void ShowNotProvided(QWidget *parent);
void ProcessPendingMessages();

// Runs the registered dialog of the key; nothing, after "该功能尚未提供。", when none is.
template <typename Choice, typename Query>
std::optional<Choice> RunPicker(const PickerKey<Choice, Query> &key, const Query &query, QWidget *parent)
{
    const auto pick = FindPicker(key);
    std::optional<Choice> choice;
    if (pick)
        choice = pick(parent, query);
    else
        ShowNotProvided(parent);
    ProcessPendingMessages();
    return choice;
}
