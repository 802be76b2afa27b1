#pragma once
// "代金券信息": a new voucher batch with all its numbers, or the descriptive data of the list's
// batches, moved through with 上移/下移. The caller shows it modally and frees it.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db { class Dataset; }

class TFormDJQ_Add : public QDialog {
    Q_OBJECT
public:
    // No list: an empty new batch; with the batch list: its current batch, then the others.
    static TFormDJQ_Add *CreateForBatch(QWidget *owner, db::Dataset *batches);

    QLineEdit *Edit_PH = nullptr;
    QLineEdit *Edit_MC = nullptr;
    QLineEdit *Edit_SL = nullptr;
    QComboBox *ComboBox_MZ = nullptr;
    QLineEdit *Edit_QH = nullptr;
    QLineEdit *Edit_ZH = nullptr;
    QDateEdit *DateTimePicker_RQ = nullptr;
    QDateEdit *DateTimePicker_QQ = nullptr;
    QDateEdit *DateTimePicker_ZQ = nullptr;
    QLineEdit *Edit_BZ = nullptr;
    QLabel *Label_Hint = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btPrior = nullptr;
    QPushButton *btNext = nullptr;
    QPushButton *btExit = nullptr;

    bool isNewBatch() const { return m_new; }
    bool isModified() const { return m_modified; }

    // The typed-text rules of 批号, 发行数量 and 起始号码, as leaving each box runs them.
    void batchCodeTyped();
    void countTyped();
    void firstNumberTyped();
    bool save(); // 保存(&S)

public slots:
    void reject() override;

private:
    TFormDJQ_Add(QWidget *owner, db::Dataset *batches);
    void loadCurrent();
    void move(const QString &direction);
    void setModified() { m_modified = true; }

    db::Dataset *m_batches = nullptr;
    bool m_new = true;
    bool m_modified = false;
    bool m_loading = false;
};
