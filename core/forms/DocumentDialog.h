#pragma once
// A modal document window on DocumentFrame (a request or split opened from another window): a
// dialog whose header and lines are the kind's two tables (<kind>_ZB, <kind>_MX) opened by
// number, with the footer of maker, approver and the approval buttons; Esc and closing ask as the
// frame does.
#include "core/forms/DocumentFrame.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QHBoxLayout;

class DocumentDialog : public QDialog, public DocumentFrame {
    Q_OBJECT
public:
    DocumentDialog(QWidget *owner, const QString &kindCode, const QString &title);
    ~DocumentDialog() override;

    void Edit_IDChange() override;
    void reject() override; // Esc asks as closing does

    db::Dataset SQL_ZB, SQL_MX, SQL_KEY_HOT, SQL_SP;

protected:
    // The kind's two tables (OpenKindTables).
    void openDocument(const QString &id) override;
    void ShowApprovalState() override;
    void closeEvent(QCloseEvent *event) override;
};
