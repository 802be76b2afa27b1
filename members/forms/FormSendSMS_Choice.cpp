/*
 * Lets an operator browse, edit and pick stored phrases, with one dataset, SQL_ZB, behind both the
 * grid and the text box. Picking a category in the tree reopens SQL_ZB for it; moving to a row
 * copies its NR into the text box, and typing there goes straight back into that row. Edits stay
 * pending until save() writes them as a batch. choose() fixes the text that chosenText() returns,
 * then accepts the dialog.
 */
#include "members/forms/FormSendSMS_Choice.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "members/BulkSms.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormSendSMS_Choice::TFormSendSMS_Choice(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSendSMS_Choice"));
    setWindowTitle(QStringLiteral("常用短语选择"));
    SQL_ZB.setConnection(&FormDM->MainConnection);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_category = new QLineEdit(this);
    m_grid = new grid::DataGrid(this);
    m_grid->setDataset(&SQL_ZB);
    m_grid->setToolTip(QStringLiteral("双击 －选中；"));
    for (const auto &[field, title] : {std::pair{"ID", "序号"}, {"NR", "内容"}, {"ZZ", "作者"}, {"LB", "类别"}})
        m_grid->addColumn(QString::fromLatin1(field), QString::fromUtf8(title));
    m_phrase = new QPlainTextEdit(this);
    m_company = new QCheckBox(QStringLiteral("在短信中加入本公司名称.地址.电话"), this);

    auto *buttons = new QHBoxLayout;
    const auto add = [&](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(caption);
        // Push buttons in a QDialog are auto-default, so without this Enter in a line edit could
        // click one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add(QStringLiteral("增加分类"), [this] { addCategory(); });
    add(QStringLiteral("删除分类"), [this] { deleteCategory(); });
    // The new row gets the selected category at once, since the list is opened by LB and a row
    // without it would not come back here.
    add(QStringLiteral("新增短语"), [this] {
        SQL_ZB.append();
        SQL_ZB[QStringLiteral("LB")].setValue(currentCategory());
        SQL_ZB[QStringLiteral("ZZ")].setValue(CurrentOperatorName);
    });
    add(QStringLiteral("删除短语"), [this] { SQL_ZB.remove(); });
    add(QStringLiteral("保存[&S]"), [this] { (void)save(); });
    add(QStringLiteral("选中[&O]"), [this] { choose(); });
    add(QStringLiteral("退出[&E]"), [this] { reject(); });

    auto *left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(m_category);
    auto *right = new QVBoxLayout;
    right->addWidget(m_grid, 2);
    right->addWidget(m_phrase, 1);
    right->addWidget(m_company);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(760, 480);

    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
    // setPlainText() also fires textChanged; the flag keeps the handler below from writing the
    // shown text back and putting a row into edit mode merely because it was visited.
    connect(&SQL_ZB, &db::Dataset::currentChanged, this, [this] {
        m_showingPhrase = true;
        m_phrase->setPlainText(SQL_ZB.recordCount() > 0 ? SQL_ZB[QStringLiteral("NR")].asString() : QString());
        m_showingPhrase = false;
    });
    connect(m_phrase, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showingPhrase && SQL_ZB.recordCount() > 0 && SQL_ZB.edit())
            SQL_ZB[QStringLiteral("NR")].setValue(m_phrase->toPlainText());
    });
    // Connected before buildTree(), whose setCurrentItem() then loads the first category through
    // this handler.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { selectCategory(node); });
    buildTree();
    InstallEnterToTab(this);
}

// Ends on the first category, not on one just added. With no categories there is nothing to
// select, so selectCategory(nullptr) is called directly to close the dataset.
void TFormSendSMS_Choice::buildTree()
{
    m_tree->clear();
    for (const QString &name : PhraseCategories(FormDM->MainConnection))
        m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    if (!m_tree->topLevelItem(0))
        selectCategory(nullptr);
}

QString TFormSendSMS_Choice::currentCategory() const
{
    return m_tree->currentItem() ? m_tree->currentItem()->text(0) : QString();
}

// A null node leaves the dataset closed, a state that save() and choose() test with isActive().
void TFormSendSMS_Choice::selectCategory(QTreeWidgetItem *node)
{
    if (SQL_ZB.isActive() && HasUnsavedChanges(SQL_ZB)
        && ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), QStringLiteral("提示")))
        (void)save();
    SQL_ZB.close();
    if (!node)
        return;
    if (!SQL_ZB.open(QStringLiteral("select * from SMS_ZB where LB=:lb order by ID"), {{QStringLiteral("lb"), node->text(0)}}))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_ZB.lastError());
    SQL_ZB.setUpdateTable(QStringLiteral("SMS_ZB"), {QStringLiteral("ID")});
}

bool TFormSendSMS_Choice::save()
{
    if (!SQL_ZB.isActive())
        return true;
    // post() completes the row being edited before the batch is written; if it fails,
    // updateBatch() is not tried.
    if (SQL_ZB.post() && SQL_ZB.updateBatch()) {
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
        return true;
    }
    ui::ShowError(this, QStringLiteral("保存失败！"), SQL_ZB.lastError());
    return false;
}

// Takes NR from the current row, which already holds what was typed, saved or not. With the
// company box ticked, phrase P, name N, address A and phone 1 give "P  N 地址：A 电话：1。".
void TFormSendSMS_Choice::choose()
{
    if (!SQL_ZB.isActive() || SQL_ZB.recordCount() == 0)
        return;
    m_chosen = SQL_ZB[QStringLiteral("NR")].asString();
    if (m_company->isChecked()) {
        const CompanyContact company = ReadCompanyContact(FormDM->MainConnection);
        m_chosen += QStringLiteral("  ") + company.shortName + QStringLiteral(" 地址：") + company.address
                  + QStringLiteral(" 电话：") + company.phone + QStringLiteral("。");
    }
    accept();
}

void TFormSendSMS_Choice::addCategory()
{
    const QString name = m_category->text().trimmed();
    if (name.isEmpty())
        return;
    if (const Outcome added = AddPhraseCategory(FormDM->MainConnection, name); !added) {
        ui::ShowError(this, QStringLiteral("保存失败！"), added.message());
        return;
    }
    buildTree();
}

void TFormSendSMS_Choice::deleteCategory()
{
    const QString name = currentCategory();
    if (name.isEmpty() || !ui::AskYesNo(this, QStringLiteral("您确信要删除当前类别及其所属的短信吗?")))
        return;
    // Pending edits are dropped and the dataset closed first, so that the rebuild below finds it
    // inactive and does not offer to save phrases of the deleted category.
    SQL_ZB.cancelBatch();
    SQL_ZB.close();
    if (const Outcome deleted = DeletePhraseCategory(FormDM->MainConnection, name); !deleted)
        ui::ShowError(this, QStringLiteral("删除失败！"), deleted.message());
    buildTree();
}

// Accepting skips the question, so a phrase can be used without being saved. Returning without the
// base call keeps the dialog open.
void TFormSendSMS_Choice::done(int result)
{
    if (result != Accepted && SQL_ZB.isActive() && HasUnsavedChanges(SQL_ZB)
        && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::done(result);
}
