#pragma once
// "短信群发": partners and members picked from ready-made groups, narrowed by a filter and by
// amount or date rows, their mobile numbers gathered into a recipient list, and one text sent to
// all of them now or at a given time. The account buttons of the gateway sit on its toolbar.
#include "masterdata/PickerRules.h"
#include "members/BulkSms.h"
#include "platform/db/Dataset.h"

#include <QWidget>

class PagingBar;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
namespace grid { class DataGrid; }

class TFormSendSMS : public QWidget {
    Q_OBJECT
public:
    explicit TFormSendSMS(QWidget *parent = nullptr);
    ~TFormSendSMS() override;

    db::Dataset SQL_SMS;

    QTreeWidget *tree() const { return m_tree; }
    grid::DataGrid *grid() const { return m_grid; }         // the partner list
    grid::DataGrid *cardGrid() const { return m_cardGrid; } // the card list of kind 7
    QLabel *title() const { return m_title; }
    QComboBox *filterField() const { return m_filterField; }
    QLineEdit *filterText() const { return m_filterText; }
    QComboBox *conditionField(int row) const { return m_conditionFields[row]; }
    QLineEdit *conditionValue(int row) const { return m_conditionValues[row]; }
    QLineEdit *pageSizeEdit() const { return m_pageSize; }
    PagingBar *pagingBar() const { return m_pages; }
    QLineEdit *numberEdit() const { return m_number; }
    QListWidget *recipients() const { return m_recipients; }
    QGroupBox *recipientGroup() const { return m_recipientGroup; }
    QPlainTextEdit *textEdit() const { return m_text; }
    QCheckBox *timedBox() const { return m_timed; }
    QDateEdit *dateEdit() const { return m_date; }
    QTimeEdit *timeEdit() const { return m_time; }
    QPushButton *button(const QString &caption) const;
    const PageState &paging() const { return m_paging; }

    void selectGroup(QTreeWidgetItem *node);
    void applyConditions();              // 汇总
    void tickAll(bool ticked);           // 全选, 全撤
    void addTickedNumbers();             // 添加电话到[接收短信号码列表]中
    void addTypedNumber();               // 添加
    void send();                         // 发送短信[&S]
    void savePhrase();                   // 保存短语
    void choosePhrase();                 // 选择短语
    void insertCompany(int part);        // 0 name, 1 address, 2 phone

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createToolBar();
    QWidget *createListPanel();
    QWidget *createMessagePanel();
    void buildTree();
    void expandGroup(QTreeWidgetItem *node);
    void list(int page);
    void showRecipientCount();
    grid::DataGrid *addGrid(QWidget *panel, const QList<std::pair<const char *, const char *>> &columns);

    QTreeWidget *m_tree = nullptr;
    grid::DataGrid *m_grid = nullptr;
    grid::DataGrid *m_cardGrid = nullptr;
    QLabel *m_title = nullptr;
    QComboBox *m_filterField = nullptr;
    QLineEdit *m_filterText = nullptr;
    QComboBox *m_conditionFields[3] = {};
    QLineEdit *m_conditionValues[3] = {};
    QLineEdit *m_pageSize = nullptr;
    PagingBar *m_pages = nullptr;
    QGroupBox *m_recipientGroup = nullptr;
    QLineEdit *m_number = nullptr;
    QListWidget *m_recipients = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QCheckBox *m_timed = nullptr;
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_time = nullptr;

    SmsGroup m_group;
    QString m_groupCaption;
    SmsCondition m_base;
    SmsCondition m_extra;
    PageState m_paging;
    bool m_suppliersDenied = false;
    bool m_membersDenied = false;
};
