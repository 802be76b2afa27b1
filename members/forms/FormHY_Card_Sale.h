#pragma once
// "发放会员卡": one member with the member's cards. The member may be created here (a category
// chosen for a new member numbers it), new cards are issued, a card is written through the card
// reader, the cards are printed through the "HYK" format and a recharge is started.
#include "members/MemberWindows.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

class TFormHY_Card_Sale : public QDialog {
    Q_OBJECT
public:
    // An empty code starts with an empty new member.
    static TFormHY_Card_Sale *CreateForMember(QWidget *owner, const QString &memberCode);
    TFormHY_Card_Sale(QWidget *owner, const QString &memberCode);

    db::Dataset SQL_HY;   // the member row
    db::Dataset SQL_CARD; // the member's cards
    report::ReportEngine frReport1;

    grid::DataGrid *cardGrid() const { return DBGridEh1; }
    QLineEdit *memberCodeEdit() const { return DBEdit_BM; }
    QWidget *memberControl(const QString &field) const { return m_controls.value(field); }
    QComboBox *categoryBox() const { return DBComboBox_LB; }
    QComboBox *levelBox() const { return DBComboBox_HYJB; }
    QToolButton *button(const QString &objectName) const;
    int validityDays() const { return m_validityDays; }
    bool isNewMember() const { return m_newMember; }

    // 保存: true when member and cards are stored.
    bool save(bool silent);
    // The member of the code (a new one when there is none) and the member's cards.
    void loadMember(const QString &code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    QWidget *createToolBar();
    QWidget *createMemberPanel();
    void setUpCardGrid();
    void hookCardFields();
    void loadLevels();
    void loadCategories();
    void loadCards();
    void showMember();
    void setMemberValue(const QString &field, const QVariant &value);
    void categoryChosen(int index);
    void levelChosen(int index);
    void choosePartner();
    void writeCard();
    void recharge();
    void print();
    void loadPrintFormat();
    QString currentCardValue(const QString &field);

    int m_validityDays = 365;
    QString m_defaultCategory;
    QString m_defaultLevel;
    bool m_newMember = false;
    bool m_showing = false;
    bool m_preview = false;
    QString m_printFile;
    db::Dataset m_levels;

    QHash<QString, QWidget *> m_controls; // member field -> its box
    QLineEdit *DBEdit_BM = nullptr;
    QComboBox *DBComboBox_HYJB = nullptr;
    QComboBox *DBComboBox_LB = nullptr;
    QCheckBox *DBCheckBox_SJ = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
};
