/*
 * Builds a dialog with two independent halves: a paged list of weighed goods that can be written
 * to a PLU file, and an editor for the positions inside weighed barcodes. Loading fixes the
 * category in m_category, and both paging and export work from that value rather than from the
 * combo box. The barcode half reads its stored layout when the dialog is built and writes it back
 * on save. Its prefix passes through prefixEdited(), which keeps the last accepted value in
 * m_prefix, and that value is what gets saved.
 */
#include "masterdata/forms/FormDZC.h"

#include "masterdata/PickerRules.h"
#include "masterdata/ProductRules.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("DZC");

const QString HelpText = QStringLiteral(
    "常用的称重条码为13位：2位条码标志、5位商品条码、5位金额和1位校验位。\n"
    "条码标志不能是其它商品条码的前一位或前两位。\n"
    "各位置按“起始位,长度”填写，如“3,5”表示从第3位起的5位商品条码，“8,5”表示其后的5位。\n"
    "数量含3位小数，单价与金额含2位小数；条码中没有的项目不填。");

// The object name matters beyond styling: layoutEdit() finds these boxes again by it, so a renamed
// box can no longer be reached by its column name.
QLineEdit *LayoutEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(10);
    return edit;
}

} // namespace

TFormDZC::TFormDZC(QWidget *parent)
    : QDialog(parent), m_goods(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormDZC"));
    setWindowTitle(QStringLiteral("电子秤"));
    auto *layout = new QVBoxLayout(this);

    auto *exportGroup = new QGroupBox(QStringLiteral("称重商品导出(PLU)"), this);
    auto *exportLayout = new QVBoxLayout(exportGroup);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("称重商品类别："), exportGroup));
    DBLookupComboBox_LB = new QComboBox(exportGroup);
    DBLookupComboBox_LB->setObjectName(QStringLiteral("DBLookupComboBox_LB"));
    top->addWidget(DBLookupComboBox_LB, 1);
    QPushButton *btLoad = ui::PushButton("btLoad", QStringLiteral("提取[&T]"), exportGroup);
    QPushButton *btExport = ui::PushButton("btExport", QStringLiteral("导出[&D]"), exportGroup);
    top->addWidget(btLoad);
    top->addWidget(btExport);
    exportLayout->addLayout(top);
    m_grid = new grid::DataGrid(exportGroup);
    m_grid->setReadOnly(true);
    exportLayout->addWidget(m_grid, 1);
    Panel_Page = new PagingBar(exportGroup);
    Panel_Page->setObjectName(QStringLiteral("Panel_Page"));
    exportLayout->addWidget(Panel_Page);
    // The page size has to be in place before the first loadPage(), which passes m_paging to the
    // query.
    m_paging.pageSize = PickerPageSize(objectName(), PageSizes[GoodsMasterPageSizeOption]);
    // Paging reloads with the category already in m_category, so changing the combo box without
    // pressing the load button does not mix two categories across pages.
    connect(Panel_Page, &PagingBar::pageRequested, this, [this](int page) {
        m_paging.page = page;
        loadPage();
    });
    auto *families = new QGroupBox(QStringLiteral("电子秤类型"), exportGroup);
    auto *familyLayout = new QVBoxLayout(families);
    rgType = new QButtonGroup(this);
    const QStringList captions = ScaleFamilyCaptions();
    // Each button's id is its position in ScaleFamilyCaptions(). That same number is stored in the
    // settings and handed to WritePluFile as the family, so reordering the captions would change
    // what a stored number means.
    for (int index = 0; index < captions.size(); ++index) {
        auto *choice = new QRadioButton(captions[index], families);
        rgType->addButton(choice, index);
        familyLayout->addWidget(choice);
    }
    const int family = DefaultIni->readInteger(Section, QStringLiteral("type"), 0);
    // A stored number outside the caption list falls back to the first family: with three
    // captions, 3 or -1 would select button 0.
    if (QAbstractButton *chosen = rgType->button(family >= 0 && family < captions.size() ? family : 0))
        chosen->setChecked(true);
    exportLayout->addWidget(families);
    layout->addWidget(exportGroup, 1);

    auto *layoutGroup = new QGroupBox(QStringLiteral("称重商品条码构成定义"), this);
    auto *layoutRow = new QHBoxLayout(layoutGroup);
    auto *form = new QFormLayout;
    Edit_CZTMBZ = LayoutEdit("Edit_CZTMBZ", layoutGroup);
    Edit_BMW = LayoutEdit("Edit_BMW", layoutGroup);
    Edit_SLW = LayoutEdit("Edit_SLW", layoutGroup);
    Edit_DJW = LayoutEdit("Edit_DJW", layoutGroup);
    Edit_HJW = LayoutEdit("Edit_HJW", layoutGroup);
    form->addRow(QStringLiteral("条码[标志]："), Edit_CZTMBZ);
    form->addRow(QStringLiteral("商品条码位："), Edit_BMW);
    form->addRow(QStringLiteral("商品数量位："), Edit_SLW);
    form->addRow(QStringLiteral("商品单价位："), Edit_DJW);
    form->addRow(QStringLiteral("商品金额位："), Edit_HJW);
    layoutRow->addLayout(form);
    Memo_Help = new QPlainTextEdit(HelpText, layoutGroup);
    Memo_Help->setObjectName(QStringLiteral("Memo_Help"));
    Memo_Help->setReadOnly(true);
    layoutRow->addWidget(Memo_Help, 1);
    layout->addWidget(layoutGroup);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *btSave = ui::PushButton("btSave", QStringLiteral("保存[&S]"), this);
    QPushButton *btExit = ui::PushButton("btExit", QStringLiteral("退出[&E]"), this);
    buttons->addWidget(btSave);
    buttons->addWidget(btExit);
    layout->addLayout(buttons);
    resize(720, 640);

    connect(btLoad, &QPushButton::clicked, this, &TFormDZC::btLoadClick);
    connect(btExport, &QPushButton::clicked, this, &TFormDZC::btExportClick);
    connect(btSave, &QPushButton::clicked, this, &TFormDZC::btSaveClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the prefix when the box is left or Enter is pressed, not on each keystroke, so a
    // half-typed prefix is not refused.
    connect(Edit_CZTMBZ, &QLineEdit::editingFinished, this, &TFormDZC::prefixEdited);
    InstallEnterToTab(this);
    fillCategories();
    loadLayout();
}

// Prepends "Edit_" to the column, so "BMW" finds Edit_BMW. An unknown column gives a null pointer.
QLineEdit *TFormDZC::layoutEdit(const QString &column) const
{
    return findChild<QLineEdit *>(QStringLiteral("Edit_") + column);
}

QPushButton *TFormDZC::button(const QString &objectName) const { return findChild<QPushButton *>(objectName); }

// Fills the combo box with category names as text and category codes as item data. If the read or
// the indenting fails, the box stays empty and the error is shown.
void TFormDZC::fillCategories()
{
    db::Dataset categories(&FormDM->MainConnection);
    categories.setSql(QStringLiteral("select BM,MC,CC from BM_SPLB where QY_FLAG='T' order by BM"));
    if (!IndentTreeList(categories, true)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), categories.lastError());
        return;
    }
    for (int row = 0; row < categories.recordCount(); ++row)
        DBLookupComboBox_LB->addItem(categories.valueAt(row, categories.fieldIndex(QStringLiteral("MC"))).toString(),
                                     categories.valueAt(row, categories.fieldIndex(QStringLiteral("BM"))));
    // findData returns -1 when there is no entry for all categories, and qMax turns that into 0,
    // the first entry.
    DBLookupComboBox_LB->setCurrentIndex(qMax(0, DBLookupComboBox_LB->findData(AllCode)));
}

// Copies the stored layout into the boxes and makes the stored prefix the accepted one, so leaving
// the prefix box untouched later compares equal in prefixEdited() and triggers no check.
void TFormDZC::loadLayout()
{
    const WeighedBarcodeLayout stored = LoadWeighedBarcodeLayout(FormDM->MainConnection);
    m_prefix = stored.prefix;
    Edit_CZTMBZ->setText(stored.prefix);
    Edit_BMW->setText(stored.codePos);
    Edit_SLW->setText(stored.quantityPos);
    Edit_DJW->setText(stored.pricePos);
    Edit_HJW->setText(stored.amountPos);
}

// Accepts or refuses the typed prefix. An unchanged prefix returns at once without a database
// query, while a refused one is replaced in the box by m_prefix and the focus goes back there.
void TFormDZC::prefixEdited()
{
    const QString prefix = Edit_CZTMBZ->text().trimmed();
    if (prefix == m_prefix)
        return;
    if (ScalePrefixInUse(FormDM->MainConnection, prefix)) {
        ui::ShowMsg(this, ScalePrefixInUseMessage);
        Edit_CZTMBZ->setText(m_prefix);
        Edit_CZTMBZ->setFocus();
        return;
    }
    m_prefix = prefix;
}

// Takes over the chosen category and starts again at page 1, since the page number of the previous
// category means nothing in the new one.
void TFormDZC::btLoadClick()
{
    m_category = DBLookupComboBox_LB->currentData().toString();
    m_paging.page = 1;
    loadPage();
}

// Reads the page described by m_paging and m_category into m_goods and shows it. It serves both
// the load button and the paging bar.
void TFormDZC::loadPage()
{
    const bool read = LoadWeighedGoodsPage(m_goods, m_paging, m_category);
    // The bar is updated before the result is tested, so it follows m_paging after a failed read
    // too.
    Panel_Page->setPageInfo(m_paging);
    if (!read) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_goods.lastError());
        return;
    }
    m_goods.field(QStringLiteral("DJ")).info().displayFormat = QStringLiteral("0.00");
    // The columns are added anew on each load, so the old ones must go first or every page change
    // would append four more.
    m_grid->clearColumns();
    m_grid->setDataset(&m_goods);
    m_grid->addColumn(QStringLiteral("BM"), QStringLiteral("商品编码"), 100);
    m_grid->addColumn(QStringLiteral("TM"), QStringLiteral("商品条码"), 100);
    m_grid->addColumn(QStringLiteral("MC"), QStringLiteral("商品名称"), 220);
    m_grid->addColumn(QStringLiteral("DJ"), QStringLiteral("单价"), 80);
}

// Writes the goods of the loaded category to a file. The active dataset serves as the sign that a
// category has been loaded, and cancelling the file dialog ends the export without touching the
// settings.
void TFormDZC::btExportClick()
{
    if (!m_goods.isActive()) {
        ui::ShowMsg(this, QStringLiteral("请先提取商品!"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    const QString remembered = DefaultIni->readString(Section, QStringLiteral("fileName"));
    const QString path = ui::SaveFileName(this, QStringLiteral("导出文件名"),
                                          remembered.isEmpty() ? QString() : remembered,
                                          QStringLiteral("plu files (*.plu);;txt files (*.txt)"));
    if (path.isEmpty())
        return;
    // checkedId() is -1 when no button is checked, which becomes family 0.
    const int family = qMax(0, rgType->checkedId());
    // The goods are read again by category without m_paging, so the export is not tied to the page
    // shown in the grid.
    const Result<QList<WeighedGoods>> goods = WeighedGoodsIn(FormDM->MainConnection, m_category);
    // The file is written only if the read succeeded. Otherwise the read's own outcome is carried
    // on, so one message below reports either failure.
    const Outcome written = goods ? WritePluFile(path, family, goods.value()) : goods.outcome();
    // File name and family are remembered whether or not the export succeeded, so a retry starts
    // from the same choices.
    DefaultIni->writeString(Section, QStringLiteral("fileName"), path);
    DefaultIni->writeInteger(Section, QStringLiteral("type"), family);
    if (written)
        ui::ShowMsg(this, QStringLiteral("导出成功！"));
    else
        ui::ShowError(this, QStringLiteral("导出失败！"), written.message(), ui::IconWarning);
}

void TFormDZC::btSaveClick()
{
    if (ScaleLayoutSaveDenied())
        return;
    // The save can be triggered while the prefix box still has the focus, before editingFinished
    // has fired, so the check runs here as well. After a refusal m_prefix still holds the earlier
    // prefix, and the save goes on with that one.
    prefixEdited();
    const WeighedBarcodeLayout layout{m_prefix, Edit_BMW->text().trimmed(), Edit_SLW->text().trimmed(),
                                      Edit_DJW->text().trimmed(), Edit_HJW->text().trimmed()};
    if (const Outcome saved = SaveWeighedBarcodeLayout(FormDM->MainConnection, layout); !saved)
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message(), ui::IconWarning);
    else
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
}
