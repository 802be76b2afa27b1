/*
 * Provides voucher entry in two shells around the same VoucherFrame: a child window with a
 * template tree, and a modal dialog opened on one voucher. In the child window, a click on a tree
 * node applies a template, opens the template dialog or rebuilds the tree. Both shells load a
 * voucher through showDocumentNumber and route closing through the frame, which can therefore ask
 * about it in the same way.
 */
#include "accounting/forms/FormZW_Jzpz.h"

#include "accounting/forms/FormZW_JzpzMB.h"
#include "core/DataModule.h"
#include "core/WindowRegistry.h"
#include "platform/ui/Messages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("登记记帐凭证(单)");

// What a tree node does: its template's index, or one of the commands.
constexpr int RootNode = -1, NewTemplateNode = -2, RefreshNode = -3;

} // namespace

TFormZW_Jzpz::TFormZW_Jzpz(QWidget *owner) : QWidget(owner), VoucherFrame(this, false)
{
    setObjectName(QStringLiteral("FormZW_Jzpz"));
    setWindowTitle(Caption);
    auto *layout = new QHBoxLayout(this);
    tv_MB = new QTreeWidget(this);
    tv_MB->setObjectName(QStringLiteral("tv_MB"));
    tv_MB->setHeaderHidden(true);
    tv_MB->setFixedWidth(160);
    layout->addWidget(tv_MB);
    auto *voucher = new QVBoxLayout;
    layout->addLayout(voucher, 1);
    BuildVoucherControls(voucher, QStringLiteral("双击 = > 选择科目"));
    connect(tv_MB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { tv_MBClick(node); });
    LoadTemplateTree();
}

// The tree and m_templates are cleared and filled together, because nodes refer to templates by
// position. If the read fails, the list stays empty but the root and the two command nodes are
// still built, so the user can refresh again.
void TFormZW_Jzpz::LoadTemplateTree()
{
    tv_MB->clear();
    m_templates.clear();
    const Result<QList<TemplateName>> templates = EnabledTemplates(FormDM->MainConnection);
    if (!templates)
        ui::ShowMsg(this, templates.message(), ui::DefaultCaption, ui::IconError);
    else
        m_templates = templates.value();
    auto *root = new QTreeWidgetItem(tv_MB, {QStringLiteral("凭证模版")});
    root->setData(0, Qt::UserRole, RootNode);
    // The node keeps the list index, so the third template stores 2. Indexes start at 0 and cannot
    // collide with the negative command values.
    for (int i = 0; i < m_templates.size(); ++i)
        (new QTreeWidgetItem(root, {m_templates.at(i).name}))->setData(0, Qt::UserRole, i);
    (new QTreeWidgetItem(tv_MB, {QStringLiteral("新增模板")}))->setData(0, Qt::UserRole, NewTemplateNode);
    (new QTreeWidgetItem(tv_MB, {QStringLiteral("刷新列表")}))->setData(0, Qt::UserRole, RefreshNode);
    root->setExpanded(true);
    tv_MB->setCurrentItem(root);
}

void TFormZW_Jzpz::tv_MBClick(QTreeWidgetItem *node)
{
    // The root's -1 matches no branch below, so clicking it does nothing. After the template
    // dialog closes the tree is left as it was until it is refreshed.
    const int index = node->data(0, Qt::UserRole).toInt();
    if (index == NewTemplateNode)
        (void)ExecAndFree(new TFormZW_JzpzMB(this));
    else if (index == RefreshNode)
        LoadTemplateTree();
    else if (index >= 0 && index < m_templates.size())
        applyTemplate(m_templates.at(index));
}

TFormZW_Jzpz *TFormZW_Jzpz::CreateForDoc(QWidget *, const QString &id)
{
    // The cast gives null when no window came back or it is of another class. The null is
    // returned, and the registered picker turns it into an empty result.
    auto *window = qobject_cast<TFormZW_Jzpz *>(ShowChildWindow(QStringLiteral("TFormZW_Jzpz")));
    if (window)
        window->showDocumentNumber(id);
    return window;
}

void TFormZW_Jzpz::closeEvent(QCloseEvent *event)
{
    (void)AcceptClose(event);
}

TFormZW_JzpzShow::TFormZW_JzpzShow(QWidget *owner, const QString &id) : QDialog(owner), VoucherFrame(this, true)
{
    setObjectName(QStringLiteral("FormZW_JzpzShow"));
    setWindowTitle(Caption);
    BuildVoucherControls(new QVBoxLayout(this), QStringLiteral("双击 => 选择科目"));
    resize(800, 480);
    showDocumentNumber(id);
}

TFormZW_JzpzShow *TFormZW_JzpzShow::CreateForDoc(QWidget *owner, const QString &id)
{
    // The dialog is returned already loaded but not shown; the caller runs it and disposes of it.
    return new TFormZW_JzpzShow(owner, id);
}

void TFormZW_JzpzShow::closeEvent(QCloseEvent *event)
{
    (void)AcceptClose(event);
}

void TFormZW_JzpzShow::reject()
{
    // Esc reaches reject() without a close event, so closeEvent alone would not catch it. If the
    // query refuses, the dialog stays open.
    if (FormCloseQuery(approved()))
        QDialog::reject();
}
