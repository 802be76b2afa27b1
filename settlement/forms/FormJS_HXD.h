#pragma once
// The write-off (TFormJS_HXD) on the settlement document frame with two lists: the kind box
// decides what each list shows (settlement/WriteOff.h), the operator types this-time amounts into
// both, "自动分配" under a list fills it from the other's total, and approval settles every line and
// moves the kind's two partner balances. "分部门核销" (a window setting) lists only the header
// department's items.
#include "settlement/WriteOff.h"
#include "settlement/forms/SettlementDocWindow.h"

class QCheckBox;

class TFormJS_HXD : public SettlementDocWindow {
    Q_OBJECT
public:
    explicit TFormJS_HXD(QWidget *owner = nullptr);

    void ComboBox1Change(); // the operator's choice of kind: both lists rebuilt
    void AutoAllocate(int list);
    // The checks of the lists (their message, the list focused), then the quiet save and the posting.
    void ApproveDocument() override;
    void RunHotKey(int action) override;

    QComboBox *ComboBox1 = nullptr; // 核销类型
    QCheckBox *CheckBox1 = nullptr; // 分部门核销
    QToolButton *tbAuto1 = nullptr, *tbAuto2 = nullptr;
    double total(int list) const { return m_totals[list == 2 ? 1 : 0]; }

protected:
    QString SummaryText() override;
    bool ApplyEffects(bool approving) override;
    void LoadLines() override;
    void RefreshList(int list) override;
    void RecomputeTotals() override;
    void WriteKindFlags() override;
    void ShowKindFlags() override;
    void ShowKindApprovalState(bool approved) override;
    void WriteSettings() override;
    QString PartnerPreselection() override { return QStringLiteral("GHS"); }

private:
    const WriteOffKind &kind() const;
    db::Dataset &list(int number) { return number == 2 ? document.secondLines : document.lines; }
    grid::DataGrid *grid(int number) const { return number == 2 ? DBGridEh2 : DBGridEh1; }
    void loadList(int number);
    void hookTypedAmount(int number);
    void showFooters();

    double m_totals[2] = {0, 0};
};
