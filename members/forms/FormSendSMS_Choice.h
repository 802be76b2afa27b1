#pragma once
// "常用短语选择": the phrase library by category (SMS_LB, SMS_ZB). The phrases of the chosen
// category are edited in place and saved together; "选中" closes with the current phrase.
#include "platform/db/Dataset.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
namespace grid { class DataGrid; }

class TFormSendSMS_Choice : public QDialog {
    Q_OBJECT
public:
    explicit TFormSendSMS_Choice(QWidget *parent = nullptr);

    db::Dataset SQL_ZB;
    QString chosenText() const { return m_chosen; }

    QTreeWidget *tree() const { return m_tree; }
    grid::DataGrid *grid() const { return m_grid; }
    QPlainTextEdit *phraseEdit() const { return m_phrase; }
    QLineEdit *categoryEdit() const { return m_category; }
    QCheckBox *companyBox() const { return m_company; }

    bool save();            // 保存[&S]
    void choose();          // 选中[&O]
    void addCategory();     // 增加分类
    void deleteCategory();  // 删除分类
    void done(int result) override;

private:
    void buildTree();
    void selectCategory(QTreeWidgetItem *node);
    QString currentCategory() const;

    QTreeWidget *m_tree;
    grid::DataGrid *m_grid;
    QPlainTextEdit *m_phrase;
    QLineEdit *m_category;
    QCheckBox *m_company;
    QString m_chosen;
    bool m_showingPhrase = false;
};
