/*
 * Shows how the stock of one goods item is spread over departments and warehouses. A typed text, a
 * picked item or the code given to the constructor all end in lookUp(), which fixes the item in
 * m_goods and then calls loadStock(). Changing the department calls loadStock() directly and keeps
 * the item. The grid stays bound to m_stock, so later loads only refresh that dataset.
 */
#include "masterdata/forms/FormKc006.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "masterdata/GoodsHistoryRules.h"
#include "masterdata/GoodsLookup.h"
#include "platform/db/DatasetModel.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormKc006::TFormKc006(QWidget *parent, const QString &department, const QString &goods)
    : QDialog(parent), m_departments(&FormDM->MainConnection), m_stock(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormKc006"));
    setWindowTitle(QStringLiteral("商品库存分布"));
    ComboBox_BM = new QComboBox(this);
    ComboBox_BM->setObjectName(QStringLiteral("ComboBox_BM"));
    Edit_SPBM = new QLineEdit(this);
    Edit_SPBM->setObjectName(QStringLiteral("Edit_SPBM"));
    QPushButton *btChoose = ui::PushButton("btChoose", QStringLiteral("..."), this);
    btChoose->setAutoDefault(false);
    Label_SPMC = new QLabel(this);
    Label_SPMC->setObjectName(QStringLiteral("Label_SPMC"));
    Memo_SP = new QPlainTextEdit(this);
    Memo_SP->setObjectName(QStringLiteral("Memo_SP"));
    Memo_SP->setReadOnly(true);
    Memo_SP->setMaximumHeight(70);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("部门："), this), 0, 0);
    top->addWidget(ComboBox_BM, 0, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("商品编码："), this), 1, 0);
    top->addWidget(Edit_SPBM, 1, 1);
    top->addWidget(btChoose, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("商品名称："), this), 2, 0);
    top->addWidget(Label_SPMC, 2, 1, 1, 2);
    top->addWidget(Memo_SP, 0, 3, 3, 1);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    m_grid->setFooterVisible(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(560, 420);

    if (!FillDeptList(m_departments, true, true, true))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_departments.lastError());
    for (bool more = m_departments.first(); more && !m_departments.eof(); more = m_departments.next())
        ComboBox_BM->addItem(m_departments.field(QStringLiteral("MC")).asString(), m_departments.field(QStringLiteral("BM")).asString());
    // A department that is not in the list gives -1 from findData, which is raised to 0 so that
    // the first entry is selected.
    ComboBox_BM->setCurrentIndex(std::max(0, ComboBox_BM->findData(department)));

    // Connected after the box has been filled and preset, so those steps do not call loadStock().
    connect(ComboBox_BM, &QComboBox::currentIndexChanged, this, &TFormKc006::loadStock);
    connect(Edit_SPBM, &QLineEdit::editingFinished, this, &TFormKc006::goodsTyped);
    connect(btChoose, &QPushButton::clicked, this, &TFormKc006::chooseGoods);
    InstallEnterToTab(this);
    if (!goods.isEmpty())
        lookUp(goods, true);
}

// Looks up the typed text when the box is left. Only text changed by the user counts, because
// setText() in lookUp() resets the modified flag, so merely passing through the box does not
// repeat the lookup.
void TFormKc006::goodsTyped()
{
    if (!Edit_SPBM->isModified())
        return;
    // Cleared before the lookup: if that opens a window, the box loses the focus and
    // editingFinished may fire again, which the test above then stops.
    Edit_SPBM->setModified(false);
    const QString text = Edit_SPBM->text().trimmed();
    if (!text.isEmpty())
        lookUp(text, false);
}

// Takes only the first of the chosen codes, and looks it up strictly as a code since it comes from
// the picker.
void TFormKc006::chooseGoods()
{
    QStringList codes;
    if (ChooseProducts(ProductQuery{{}, true}, codes, this) && !codes.isEmpty())
        lookUp(codes.first(), true);
}

// Resolves the text to one goods item and shows it. With byCodeOnly the text is matched as a code,
// otherwise also as a barcode or initials. If nothing is found or chosen, m_goods, the labels and
// the grid stay as they were.
void TFormKc006::lookUp(const QString &text, bool byCodeOnly)
{
    db::Dataset goods(&FormDM->MainConnection);
    if (!LookUpGoods(goods, text, byCodeOnly ? GoodsLookupMatch::Code : GoodsLookupMatch::CodeBarcodeOrInitials, false, this))
        return;
    m_goods = goods.field(QStringLiteral("BM")).asString();
    // Replaces whatever was typed, such as a barcode or initials, with the item's code.
    Edit_SPBM->setText(m_goods);
    Label_SPMC->setText(goods.field(QStringLiteral("MC")).asString());
    Memo_SP->setPlainText(AttributeCaptions[0] + QStringLiteral("：") + goods.field(QStringLiteral("SX01")).asString() +
                          QLatin1Char('\n') + AttributeCaptions[1] + QStringLiteral("：") +
                          goods.field(QStringLiteral("SX02")).asString() + QStringLiteral("\n计量单位：") +
                          goods.field(QStringLiteral("JLDW")).asString());
    loadStock();
}

void TFormKc006::loadStock()
{
    // Without an item there is nothing to query, and a code box that has been emptied also stops a
    // department change from loading the earlier item.
    if (m_goods.isEmpty() || Edit_SPBM->text().trimmed().isEmpty())
        return;
    if (!LoadStockSpread(m_stock, ComboBox_BM->currentData().toString(), m_goods)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_stock.lastError());
        return;
    }
    // Columns and footers are set up once, after the first successful load. A second pass would
    // add the three columns again.
    if (m_grid->gridColumnCount() == 0) {
        m_grid->setDataset(&m_stock);
        m_grid->addColumn(QStringLiteral("BMMC"), QStringLiteral("部门"));
        m_grid->addColumn(QStringLiteral("CKMC"), QStringLiteral("仓库"));
        m_grid->addColumn(QStringLiteral("KCSL"), QStringLiteral("数量"));
        m_grid->datasetModel()->setFooter(QStringLiteral("BMMC"), db::FooterKind::Text, QStringLiteral("合 计"));
        m_grid->datasetModel()->setFooter(QStringLiteral("KCSL"), db::FooterKind::Sum);
    }
}

// Accepting and rejecting both pass through here, so the item's texts and the stock rows are
// released however the dialog ends.
void TFormKc006::done(int result)
{
    Label_SPMC->clear();
    Memo_SP->clear();
    m_stock.close();
    QDialog::done(result);
}
