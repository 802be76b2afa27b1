#pragma once
// "搜索商品": names a goods item by code, barcode or initials (or picks it) and moves the caller's
// line dataset to its first line, then to the next ones. In stocktaking mode (1) the count box
// takes the counted quantity SPSL of the line found.
#include <QDialog>

namespace db { class Dataset; }
class QLabel;
class QLineEdit;
class QPushButton;

class TFormSearchSP : public QDialog {
    Q_OBJECT
public:
    TFormSearchSP(QWidget *parent, int mode, db::Dataset &lines);

    QLineEdit *codeBox() const { return Edit_SPBM; }
    QLabel *nameLabel() const { return stSPMC; }
    QPushButton *searchButton() const { return BitBtn1; }
    QLineEdit *countBox() const { return DBEdit_SPSL; }
    QPushButton *codeButton() const { return btCode; }
    bool countBoxBound() const { return m_countBound; }
    void search();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lookUp(bool codeOnly);
    void restartSearch();
    void bindCountBox(bool bound);
    void clearCode();

    db::Dataset &m_lines;
    int m_mode;
    bool m_searchFromStart = true;
    bool m_countBound = false;
    QLineEdit *Edit_SPBM;
    QPushButton *btCode;
    QLabel *stSPMC;
    QPushButton *BitBtn1;
    QLineEdit *DBEdit_SPSL = nullptr;
};
