/*
 * Wraps the registered dialogs in plain calls that return a bool and fill out arguments. A routine
 * packs its arguments into a query struct, RunPicker finds and runs the dialog, and the optional
 * answer is copied out. An unregistered dialog and a cancelled one both come back as an empty
 * optional, so the routines treat them alike. Routines given a dataset pass a pointer to it, and
 * the row left current is the real answer.
 */
#include "core/Pickers.h"

#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QRegularExpression>

void ShowNotProvided(QWidget *parent)
{
    ui::ShowMsg(parent, NotProvidedText);
}

void ProcessPendingMessages()
{
    // Runs the handlers of queued events before returning, so a window's own slots may run while
    // it is still inside a picker call.
    QCoreApplication::processEvents();
}

namespace {

bool takeCodes(const std::optional<ProductChoice> &choice, QStringList &codes)
{
    if (!choice)
        return false;
    codes = choice->codes;
    return true;
}

bool takeCodeChoice(const std::optional<CodeChoice> &choice, QString &code, QString &name)
{
    // Neither argument is touched on cancel, so a caller may pass variables that hold its present
    // choice.
    if (!choice)
        return false;
    code = choice->code;
    name = choice->name;
    return true;
}

// The codes of a subject's path as its ID holds them: separated by commas or blanks.
QStringList subjectPath(const QString &id)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // SkipEmptyParts drops the empty items that outer separators would give: ",1001, 100101,"
    // becomes 1001 and 100101.
    return id.split(separators, Qt::SkipEmptyParts);
}

} // namespace

bool ChooseProducts(const ProductQuery &query, QStringList &codes, QWidget *parent)
{
    // Emptied before the dialog runs, so a cancelled pick leaves no codes from an earlier one.
    codes.clear();
    return takeCodes(RunPicker(ProductPicker, query, parent), codes);
}

bool ChooseStockProducts(const StockProductQuery &query, QStringList &codes, QWidget *parent)
{
    codes.clear();
    return takeCodes(RunPicker(StockProductPicker, query, parent), codes);
}

bool ChoosePartner(QString &code, QString &name, const QString &preselection, QWidget *parent)
{
    return takeCodeChoice(RunPicker(PartnerPicker, PartnerQuery{preselection}, parent), code, name);
}

bool ChooseCode(QString &code, QString &name, const CodeTableQuery &query, QWidget *parent)
{
    return takeCodeChoice(RunPicker(CodeTablePicker, query, parent), code, name);
}

bool ChooseAuxItem(QString &code, QString &name, const AuxItemQuery &query, QWidget *parent)
{
    return takeCodeChoice(RunPicker(AuxItemPicker, query, parent), code, name);
}

bool ChooseSubject(const SubjectQuery &query, QString &code, QString &fullName, QWidget *parent)
{
    const auto choice = RunPicker(SubjectPicker, query, parent);
    if (!choice)
        return false;
    const QStringList path = subjectPath(choice->id);
    // An ID without codes gives an empty code but still true, because the dialog was confirmed.
    code = path.isEmpty() ? QString() : path.last();
    fullName = choice->fullName;
    return true;
}

bool ChooseSubjectPath(const QString &classDigit, QStringList &path, QString &fullName, QString &auxKind, QWidget *parent)
{
    const auto choice = RunPicker(SubjectPicker, SubjectQuery{classDigit, {}}, parent);
    if (!choice)
        return false;
    path = subjectPath(choice->id);
    fullName = choice->fullName;
    auxKind = choice->auxKind;
    return true;
}

bool ChooseDepartment(QString &code, QString &name, QWidget *parent)
{
    return takeCodeChoice(RunPicker(DepartmentPicker, NoQuery{}, parent), code, name);
}

bool ChooseWarehouse(QString &code, QString &name, const QString &department, QWidget *parent)
{
    return takeCodeChoice(RunPicker(WarehousePicker, WarehouseQuery{department}, parent), code, name);
}

bool ChooseStockWarehouse(db::Dataset &stockRows, QWidget *parent)
{
    RunPicker(StockWarehousePicker, DatasetQuery{&stockRows, {}, 0}, parent);
    return false;
}

bool ChooseEmployee(QString &code, QString &name, const EmployeeQuery &query, QWidget *parent)
{
    return takeCodeChoice(RunPicker(EmployeePicker, query, parent), code, name);
}

bool PickProductFromList(db::Dataset &goods, const QString &priceFields, QWidget *parent)
{
    // No rows give false just as one row does, so false alone does not prove that there is a row
    // to read.
    if (goods.recordCount() < 2)
        return false;
    // A filled optional means a row was confirmed, hence the reversed result: false keeps goods
    // open on that row, while a cancelled or unregistered dialog closes it and gives true.
    if (RunPicker(ProductMatchList, DatasetQuery{&goods, priceFields, 0}, parent))
        return false;
    goods.close();
    return true;
}

bool PickPartnerFromList(db::Dataset &partners, QWidget *parent)
{
    if (partners.recordCount() < 2)
        return false;
    // On cancel the partners dataset stays open, unlike goods in PickProductFromList.
    return !RunPicker(PartnerMatchList, DatasetQuery{&partners, {}, 0}, parent);
}

void ShowProductSearch(db::Dataset &lines, int mode, QWidget *parent)
{
    RunPicker(ProductSearch, DatasetQuery{&lines, {}, mode}, parent);
}

bool InputMemberCard(QString &memberCode, QString &cardNumber, QWidget *parent)
{
    const auto choice = RunPicker(MemberCardInput, NoQuery{}, parent);
    // OK without an identified member counts as cancelled and leaves both arguments as they were,
    // the card number included.
    if (!choice || choice->memberCode.isEmpty())
        return false;
    memberCode = choice->memberCode;
    cardNumber = choice->cardNumber;
    return true;
}

void ShowGoodsWindow(const PickerKey<Confirmed, GoodsWindowQuery> &window, const GoodsWindowQuery &query, QWidget *parent)
{
    RunPicker(window, query, parent);
}
