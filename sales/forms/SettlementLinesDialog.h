#pragma once
// What the split dialog TFormAssignJE1 and the multi-tender dialog TFormAssignJE2 share: both edit
// the caller's header, settlement lines and method list in place. On show the lines are made from
// the methods when there are none and carry the locked mark; the dialog's text hooks and formats
// sit on the line fields until it closes. An approved document is only shown. Keys are previewed:
// Esc closes, F1 and "+" (swallowed) confirm, F2 resets while the reset button shows, Enter in the
// grid moves to the next line (from behind the last back to the first). Closing without OK drops
// every line unless the dialog refuses it (closeRefusal).
#include "platform/db/Dataset.h"
#include "sales/Payment.h"

#include <QDialog>
#include <optional>
#include <vector>

class QKeyEvent;
class QPushButton;
class QVBoxLayout;
namespace grid {
class DataGrid;
}

class SettlementLinesDialog : public QDialog {
    Q_OBJECT
public:
    ~SettlementLinesDialog() override;

    bool confirmed() const { return m_confirmed; }
    // Before showing: only show the lines, as for an approved document.
    void setShowOnly(bool showOnly) { m_showOnly = showOnly; }

    grid::DataGrid *DBGridEh1 = nullptr;
    QPushButton *btOK = nullptr, *btReset = nullptr;

protected:
    SettlementLinesDialog(QWidget *owner, db::Dataset &header, db::Dataset &lines, db::Dataset &methods);

    // --- what each dialog adds ------------------------------------------------------------------
    virtual void createLines() = 0;
    virtual void computeTotals() = 0; // header totals from the lines, footers, display
    // The refusal of OK after the line being edited was posted; empty when the lines may go.
    virtual QString okRefusal() const = 0;
    // OK sets the header's method from the lines (the counter).
    virtual bool setsHeaderMethod() const = 0;
    virtual QString amountField() const = 0; // the column the operator types into
    // Enter in the grid on the amount column goes to OK instead of the next line.
    virtual bool enterGoesToOk() const { return false; }
    virtual bool previewKey(QKeyEvent *key) { return false; }
    virtual void showApproved() {}
    virtual void showEditable() {}
    // Reset's new lines: by default all lines deleted and made again.
    virtual void remakeLines();
    // The refusal of closing without OK; empty when the dialog may drop the lines.
    virtual QString closeRefusal() const { return {}; }

    // --- shared steps ---------------------------------------------------------------------------
    void recompute();
    void btOKClick();
    void btResetClick();
    // A hook on a line field's typed text until the dialog closes.
    void hookText(const QString &field, std::function<void(db::Field &, const QString &)> handler);
    void commitGridEdit(); // an open cell editor's text into its field, totals recomputed
    // A typed value's recompute, after the grid's editor has closed: walking the lines moves the
    // current row, which would post the editor a second time.
    void scheduleRecompute();
    void focusAmount();
    void addLineColumn(const QString &field, const QString &title, int width, bool editable);
    void setFooterTexts(const QList<std::pair<QString, QString>> &texts);
    bool approved() const { return m_approved; }
    void warn(const QString &text);

    db::Dataset &m_header, &m_lines, &m_methods;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_buttons = nullptr; // the bottom row; dialogs add their own buttons to it
    QString m_id, m_headerMethod;
    double m_due = 0;
    CodeChoice m_multi;

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLines();
    void releaseLines();
    void enterInGrid();
    QWidget *openEditor() const;

    bool m_approved = false;
    bool m_showOnly = false;
    bool m_confirmed = false;
    bool m_shown = false;
    bool m_released = false;
    bool m_recomputeDue = false;
    struct SavedField {
        int field;
        std::function<void(db::Field &, const QString &)> onSetText;
        QString displayFormat;
    };
    std::vector<SavedField> m_saved;
};

// Shows the dialog modally: Confirmed after OK.
std::optional<Confirmed> RunModal(SettlementLinesDialog &dialog);
