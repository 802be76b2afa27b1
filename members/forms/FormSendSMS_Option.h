#pragma once
// "短信帐户设置": the workstation's SMS account, gateway protocol and the two member templates
// with their send ways ([SMS] of Default.ini). Closing in any way stores what is shown.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

class TFormSendSMS_Option : public QDialog {
    Q_OBJECT
public:
    explicit TFormSendSMS_Option(QWidget *parent = nullptr);
    void done(int result) override;

    QLineEdit *userIdEdit() const { return m_userId; }
    QLineEdit *userNameEdit() const { return m_userName; }
    QLineEdit *passwordEdit() const { return m_password; }
    QRadioButton *protocolButton(int index) const { return index == 0 ? m_protocolA : m_protocolB; }
    QPlainTextEdit *rechargeTemplateEdit() const { return m_rechargeTemplate; }
    QPlainTextEdit *consumeTemplateEdit() const { return m_consumeTemplate; }
    QComboBox *rechargeWayCombo() const { return m_rechargeWay; }
    QComboBox *consumeWayCombo() const { return m_consumeWay; }
    QListWidget *placeholderList() const { return m_placeholders; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void store();
    void insertPlaceholder(const QString &entry);

    QLineEdit *m_userId, *m_userName, *m_password;
    QRadioButton *m_protocolA, *m_protocolB;
    QPlainTextEdit *m_rechargeTemplate, *m_consumeTemplate;
    QPlainTextEdit *m_target; // the template box a placeholder goes into
    QComboBox *m_rechargeWay, *m_consumeWay;
    QListWidget *m_placeholders;
    bool m_passwordUnreadable = false; // the stored password did not open: kept unless retyped
};
