#pragma once
// The print-format chooser of one document kind or report: the format file, preview, rows per
// page and copies. An operator's choice goes to "PrintFormat.ini" on his workstation; the
// administrator's goes to the registry row with the file's contents, for every workstation.
#include "core/PrintFormats.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormPrintFormat_ALL : public QDialog {
    Q_OBJECT
public:
    // area "DJ" documents or "BB" reports; shortName the kind's or report's code.
    TFormPrintFormat_ALL(const QString &area, const QString &shortName, QWidget *parent = nullptr);

    void done(int result) override; // keeps the choice, then closes

private:
    void createControls();
    void showValues();
    void browse();
    void saveForOperator();
    void saveForAdministrator();

    const PrintArea &m_area;
    QString m_shortName;
    QString m_fullName;
    QString m_root;
    bool m_rowsKind = false;
    bool m_copiesKind = false;

    QLineEdit *EditFileName = nullptr;
    QCheckBox *CheckPreview = nullptr;
    QLabel *LabelRows = nullptr;
    QLineEdit *EditRows = nullptr;
    QLabel *LabelCopies = nullptr;
    QLineEdit *EditCopies = nullptr;
    QLabel *LabelRoot = nullptr;
    QPushButton *btBrowse = nullptr;
    QPushButton *btDesign = nullptr;
    QPushButton *btExit = nullptr;
};
