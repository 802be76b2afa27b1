#pragma once
// 登记记帐凭证(单): the voucher entry child window (TFormZW_Jzpz) and its modal twin
// (TFormZW_JzpzShow), which the fixed-asset windows open on a voucher they just wrote.
#include "accounting/forms/VoucherFrame.h"

#include <QDialog>
#include <QWidget>

class QCloseEvent;
class QTreeWidget;
class QTreeWidgetItem;

class TFormZW_Jzpz : public QWidget, public VoucherFrame {
    Q_OBJECT
public:
    explicit TFormZW_Jzpz(QWidget *owner);
    // The window (created, or the open one brought forward) showing the voucher of that number.
    static TFormZW_Jzpz *CreateForDoc(QWidget *owner, const QString &id);

    // The template tree: "凭证模版" over the enabled templates, then "新增模板" (the template
    // window) and "刷新列表" (the tree built again).
    void LoadTemplateTree();
    void tv_MBClick(QTreeWidgetItem *node);
    QTreeWidget *tv_MB = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QList<TemplateName> m_templates; // the tree's, in its order
};

class TFormZW_JzpzShow : public QDialog, public VoucherFrame {
    Q_OBJECT
public:
    TFormZW_JzpzShow(QWidget *owner, const QString &id);
    // The dialog on the voucher of that number, loaded; the caller shows it modally.
    static TFormZW_JzpzShow *CreateForDoc(QWidget *owner, const QString &id);
    // Esc asks as closing does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};
