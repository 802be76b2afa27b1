#pragma once
// The code-table picker "<<title>>选择": one entry of a code table (BM, MC, JP, QY_FLAG) chosen
// from the whole table, filtered locally; entries are added, edited and deleted in place and
// written by 保存.
#include "masterdata/forms/LocalFilterPicker.h"

class QCheckBox;
class QToolButton;

class TFormChoiceCode : public LocalFilterPicker {
    Q_OBJECT
public:
    TFormChoiceCode(QWidget *parent, const CodeTableQuery &query);

    QToolButton *button(const QString &objectName) const;
    bool save();

protected:
    db::Dataset::RowFilter filterFor(const QString &choice, const QString &text) const override;
    bool enterPressed(QObject *watched) override;
    void done(int result) override;

private:
    void insertRow();
    void rebuildInitials();

    QString m_table;
    QCheckBox *m_doubleClickChooses;
};
