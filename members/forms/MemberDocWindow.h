#pragma once
// The frame of the member document dialogs (recharge, points redemption): number box and date,
// the toolbar, the member with its picker, department, handler, remark, maker and approver, the
// approval buttons, hot keys, printing and the unsaved-data question (the document frame's). A kind derives from it, adds
// its own fields (addKindRow) and overrides the hooks below; its constructor ends with start().
#include "core/forms/DocumentControls.h"
#include "core/forms/DocumentFrame.h"
#include "members/MemberDocument.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QToolButton;

class MemberDocWindow : public QDialog, public DocumentFrame {
    Q_OBJECT
public:
    MemberDocWindow(QWidget *owner, const MemberDocKind &kind);
    ~MemberDocWindow() override;

    bool SaveDocument(bool quiet);
    void tbDeleteClick();
    void tbPrintClick();
    void btTSClick() override;
    void RunHotKey(int action);

    MemberDocument document;
    db::Dataset SQL_BM_BM, SQL_BM_YG, SQL_KEY_HOT;

    QLineEdit *DBEdit_BZ = nullptr;

protected:
    // --- what a kind overrides ---------------------------------------------------------------
    virtual void NewDocument() {}                 // the kind's defaults of a new header
    virtual bool CheckKind() { return true; }     // after the frame's checks, before the save
    virtual void ShowKind() {}                    // the kind's fields from the header
    virtual void MemberChanged() {}               // after the member was set or read
    virtual void DepartmentChanged(const QString &) {}
    virtual double PrintAmount() { return 0; }
    virtual bool RunKindHotKey(int /*action*/) { return false; } // while the document is editable
    virtual MemberDocument::Effects Effects() const = 0;

    // Opens the document (a number) or starts a new one, then puts the given member in.
    void start(const QString &number, const QString &memberCode);
    void addKindRow(const QString &label, QWidget *field, QWidget *second = nullptr);
    void addKindButton(QPushButton *button);
    QLineEdit *addLineEdit(const QString &name, bool readOnly = false);
    bool editable(); // an open document that is not approved
    void showHeader();
    void ShowApprovalState();
    // The frame's number box: a changed number closes the document; on leaving the box the number
    // is opened, a new one started with the kind's defaults, a stored one shown with its member.
    void Edit_IDChange() override;
    void openDocument(const QString &id) override;
    void startNewDocument(const QString &id) override;
    void showLoadedDocument() override;
    void refreshTotals() override {} // no line totals
    Outcome postDocument(bool approving) override;
    void postingShown() override; // the member row as the posting left it

    void reject() override;

private:
    void buildControls();
    void applyMember(const QString &text, bool typed);
    void departmentChosen();
    void handlerChosen();

    QGridLayout *m_fields = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    bool m_showing = false;
    document_form::HandlerList m_handlers{this, SQL_BM_YG, {}};
};
